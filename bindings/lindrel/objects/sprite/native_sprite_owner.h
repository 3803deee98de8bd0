// The link from a native sprite to its script Sprite, through which the engine holds the native
// while one of its own passes runs on it. A script Sprite is its native's single owner, with no
// count a hold could add to: the link counts the holds itself, and a Sprite that ends while one
// is out leaves the native's deletion to the last hold.
#pragma once

#include <cstdint>
#include <mutex>

#include "common/movenagl/object/mgl_object_hold.h"

namespace MovenaGL {
class MGLSprite;
}

namespace BVSSpriteObjects {

class NativeSpriteOwner final : public MovenaGL::MGLObjectOwner {
 public:
  // Links native (not null) to a new owner, which lives until the native is deleted.
  static NativeSpriteOwner *Link(MovenaGL::MGLSprite *native);

  // The script Sprite lets go: the native is deleted now, or when the last hold is given back.
  // The caller holds the system lock; the owner may be gone on return.
  void Release();

  bool HoldOwner() override;
  void DropOwner() override;

 private:
  explicit NativeSpriteOwner(MovenaGL::MGLSprite *native) : native_(native) {}
  ~NativeSpriteOwner() = default;
  // Deletes the native, then this link.
  void End();

  std::mutex mutex_;
  MovenaGL::MGLSprite *const native_;
  uint32_t holds_ = 0;
  bool released_ = false;
  bool ending_ = false;
};

}  // namespace BVSSpriteObjects
