// Stand-in for the processor core's segment descriptor until the core's headers are merged.
#pragma once

#include <cstdint>

namespace BVSMovena2Processor {

struct SegmentDescriptor {
  uint32_t selector = 0;
  uint32_t base = 0;
  uint32_t length = 0;
  uint8_t *host = nullptr;
};

class Context;

}  // namespace BVSMovena2Processor
