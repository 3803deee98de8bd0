// The link from a Window's bridge to its script Window, through which the platform window's
// dispatch holds the bridge while an event runs on it. A handler of that event may let go of
// the Window: the Window ends at once, and the bridge, which the dispatch still runs on, ends
// when the last hold is given back.
#pragma once

#include <cstdint>
#include <mutex>

#include "common/movenagl/object/mgl_object_hold.h"

namespace MovenaGL {
class MGLSprite;
}

namespace BVSWindowObjects {

class WindowBridgeOwner final : public MovenaGL::MGLObjectOwner {
 public:
  // Links bridge (not null) to a new owner, which lives until the bridge is deleted.
  static WindowBridgeOwner *Link(MovenaGL::MGLSprite *bridge);

  // The Window lets go: the bridge is deleted now, or when the last hold is given back. The
  // owner may be gone on return.
  void Release();

  bool HoldOwner() override;
  void DropOwner() override;

 private:
  explicit WindowBridgeOwner(MovenaGL::MGLSprite *bridge) : bridge_(bridge) {}
  ~WindowBridgeOwner() = default;
  // Deletes the bridge, then this link.
  void End();

  std::mutex mutex_;
  MovenaGL::MGLSprite *const bridge_;
  uint32_t holds_ = 0;
  bool released_ = false;
  bool ending_ = false;
};

}  // namespace BVSWindowObjects
