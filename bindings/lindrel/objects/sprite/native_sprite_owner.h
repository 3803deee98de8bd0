// The link from a native sprite to its script Sprite, through which the engine holds the native
// while one of its own passes runs on it. A script Sprite is its native's single owner, with no
// count a hold could add to: the link counts the holds itself, and a Sprite that ends while one
// is out leaves the native's deletion to the last hold.
#pragma once

#include "common/movenagl/object/mgl_release_owner.h"

namespace MovenaGL {
class MGLSprite;
}

namespace BVSSpriteObjects {

class NativeSpriteOwner final : public MovenaGL::MGLReleaseOwner {
 public:
  // Links native (not null) to a new owner, which lives until the native is deleted. The
  // script Sprite lets go through Release, holding the system lock.
  static NativeSpriteOwner *Link(MovenaGL::MGLSprite *native);

 private:
  explicit NativeSpriteOwner(MovenaGL::MGLSprite *native) : native_(native) {}
  ~NativeSpriteOwner() = default;
  // Deletes the native, then this link.
  void End() override;

  MovenaGL::MGLSprite *const native_;
};

}  // namespace BVSSpriteObjects
