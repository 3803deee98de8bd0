#include "bindings/lindrel/objects/window/window_bridge_owner.h"

#include "common/movenaglx/sprite/core/mglx_sprite.h"

namespace BVSWindowObjects {

WindowBridgeOwner *WindowBridgeOwner::Link(MovenaGL::MGLSprite *bridge) {
  auto *owner = new WindowBridgeOwner(bridge);
  bridge->SetHoldOwner(owner);
  return owner;
}

void WindowBridgeOwner::End() {
  // Not under the system lock: the bridge's end stops its window's workers, which may need it.
  bridge_->SetHoldOwner(nullptr);
  delete bridge_;
  delete this;
}

}  // namespace BVSWindowObjects
