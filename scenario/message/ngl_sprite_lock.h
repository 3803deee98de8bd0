// Holds a sprite's lock (the tree's one recursive lock) for a scope; nothing for no sprite.
#pragma once

#include <cstdint>

#include "common/movenaglx/sprite/core/mglx_sprite.h"

namespace SellundraGL {

class NGLSpriteLock {
 public:
  static constexpr const char *kSource = "scenario/message/ngl_std_message";
  NGLSpriteLock(MovenaGL::MGLSprite *sprite, int32_t line) : sprite_(sprite) {
    if (sprite_ != nullptr && sprite_->LockAt(kSource, line, -1) != 0) sprite_ = nullptr;
  }
  ~NGLSpriteLock() {
    if (sprite_ != nullptr) sprite_->Unlock();
  }
  NGLSpriteLock(const NGLSpriteLock &) = delete;
  NGLSpriteLock &operator=(const NGLSpriteLock &) = delete;

 private:
  MovenaGL::MGLSprite *sprite_;
};

}  // namespace SellundraGL
