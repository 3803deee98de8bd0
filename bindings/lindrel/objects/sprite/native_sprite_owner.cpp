#include "bindings/lindrel/objects/sprite/native_sprite_owner.h"

#include "bindings/lindrel/objects/sprite/sprite_system_lock.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"

namespace BVSSpriteObjects {

NativeSpriteOwner *NativeSpriteOwner::Link(MovenaGL::MGLSprite *native) {
  auto *owner = new NativeSpriteOwner(native);
  native->SetHoldOwner(owner);
  return owner;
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
