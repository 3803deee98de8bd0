// A cyclic value: runs through its segments (from, to, length) and starts again.
#pragma once

#include <cstdint>
#include <vector>

namespace motion {

struct MimicLoopController {
  struct Segment {
    float from;
    float to;
    float length;
  };
  int32_t index = 0;
  float time = 0.0f;
  std::vector<Segment> segments;
};

}  // namespace motion
