#include "common/movenagl/object/mgl_release_owner.h"

namespace MovenaGL {

void MGLReleaseOwner::Release() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    if (holds_ != 0) return;
    ending_ = true;
  }
  End();
}

bool MGLReleaseOwner::HoldOwner() {
  std::lock_guard<std::mutex> lock(mutex_);
  // The object's own end runs: nothing is left to hold.
  if (ending_) return false;
  ++holds_;
  return true;
}

void MGLReleaseOwner::DropOwner() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (holds_ == 0 || --holds_ != 0 || !released_) return;
    ending_ = true;
  }
  End();
}

}  // namespace MovenaGL
