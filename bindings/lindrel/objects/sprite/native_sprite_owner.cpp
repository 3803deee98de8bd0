#include "bindings/lindrel/objects/sprite/native_sprite_owner.h"

#include "bindings/lindrel/objects/sprite/sprite_system_lock.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"

namespace BVSSpriteObjects {

NativeSpriteOwner *NativeSpriteOwner::Link(MovenaGL::MGLSprite *native) {
  auto *owner = new NativeSpriteOwner(native);
  native->SetHoldOwner(owner);
  return owner;
}

void NativeSpriteOwner::Release() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    if (holds_ != 0) return;
    ending_ = true;
  }
  End();
}

bool NativeSpriteOwner::HoldOwner() {
  std::lock_guard<std::mutex> lock(mutex_);
  // The native's own destructor runs: nothing is left to hold.
  if (ending_) return false;
  ++holds_;
  return true;
}

void NativeSpriteOwner::DropOwner() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (holds_ == 0 || --holds_ != 0 || !released_) return;
    ending_ = true;
  }
  End();
}

void NativeSpriteOwner::End() {
  {
    // The native goes under the lock its script owner would have deleted it under.
    SpriteSystemLockHold hold;
    native_->SetHoldOwner(nullptr);
    delete native_;
  }
  delete this;
}

}  // namespace BVSSpriteObjects
