// The link from a Window's bridge to its script Window, through which the platform window's
// dispatch holds the bridge while an event runs on it. A handler of that event may let go of
// the Window: the Window ends at once, and the bridge, which the dispatch still runs on, ends
// when the last hold is given back.
#pragma once

#include "common/movenagl/object/mgl_release_owner.h"

namespace MovenaGL {
class MGLSprite;
}

namespace BVSWindowObjects {

class WindowBridgeOwner final : public MovenaGL::MGLReleaseOwner {
 public:
  // Links bridge (not null) to a new owner, which lives until the bridge is deleted. The
  // Window lets go through Release.
  static WindowBridgeOwner *Link(MovenaGL::MGLSprite *bridge);

 private:
  explicit WindowBridgeOwner(MovenaGL::MGLSprite *bridge) : bridge_(bridge) {}
  ~WindowBridgeOwner() = default;
  // Deletes the bridge, then this link.
  void End() override;

  MovenaGL::MGLSprite *const bridge_;
};

}  // namespace BVSWindowObjects
