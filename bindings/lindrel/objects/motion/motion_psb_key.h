// The host's key for encrypted PSB data, shared process-wide: a session sets it from the host's
// configuration when its game starts and clears it when the game ends; the motion service keeps
// a copy of the reference for its runtime's life.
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
