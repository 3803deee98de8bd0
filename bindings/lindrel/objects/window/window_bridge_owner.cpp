#include "bindings/lindrel/objects/window/window_bridge_owner.h"

#include "common/movenaglx/sprite/core/mglx_sprite.h"

namespace BVSWindowObjects {

WindowBridgeOwner *WindowBridgeOwner::Link(MovenaGL::MGLSprite *bridge) {
  auto *owner = new WindowBridgeOwner(bridge);
  bridge->SetHoldOwner(owner);
  return owner;
}

void WindowBridgeOwner::Release() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    if (holds_ != 0) return;
    ending_ = true;
  }
  End();
}

bool WindowBridgeOwner::HoldOwner() {
  std::lock_guard<std::mutex> lock(mutex_);
  // The bridge's own destructor runs: nothing is left to hold.
  if (ending_) return false;
  ++holds_;
  return true;
}

void WindowBridgeOwner::DropOwner() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (holds_ == 0 || --holds_ != 0 || !released_) return;
    ending_ = true;
  }
  End();
}

void WindowBridgeOwner::End() {
  // Not under the system lock: the bridge's end stops its window's workers, which may need it.
  bridge_->SetHoldOwner(nullptr);
  delete bridge_;
  delete this;
}

}  // namespace BVSWindowObjects
