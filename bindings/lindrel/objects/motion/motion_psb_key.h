// The host's key for encrypted PSB data, shared process-wide: the launcher sets it from the
// game's settings; the motion service keeps a copy of the reference for its runtime's life.
#pragma once

#include <cstdint>
#include <memory>

namespace BVSMotionObjects {

struct MotionPsbKey {
  uint32_t value = 0;
};

// Null clears it.
void SetMotionPsbKey(std::shared_ptr<const MotionPsbKey> key);
std::shared_ptr<const MotionPsbKey> CurrentMotionPsbKey();

}  // namespace BVSMotionObjects
