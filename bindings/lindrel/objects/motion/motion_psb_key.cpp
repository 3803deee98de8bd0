#include "bindings/lindrel/objects/motion/motion_psb_key.h"

#include <mutex>

namespace BVSMotionObjects {

namespace {
std::mutex g_key_lock;
std::shared_ptr<const MotionPsbKey> g_key;
}  // namespace

void SetMotionPsbKey(std::shared_ptr<const MotionPsbKey> key) {
  std::lock_guard hold(g_key_lock);
  g_key = std::move(key);
}

std::shared_ptr<const MotionPsbKey> CurrentMotionPsbKey() {
  std::lock_guard hold(g_key_lock);
  return g_key;
}

}  // namespace BVSMotionObjects
