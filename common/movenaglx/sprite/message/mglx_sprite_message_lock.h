// The sprite lock held for one scope by the message sprite's operations.
#pragma once

#include "common/movenaglx/sprite/message/mglx_sprite_message.h"

namespace MovenaGL {

class MessageLockGuard {
 public:
  static constexpr const char *kSource = "common/movenaglx/sprite/mglx_sprite_message";
  MessageLockGuard(MGLSprite *sprite, int32_t line) : sprite_(sprite) { locked_ = sprite_->LockAt(kSource, line, -1) == 0; }
  ~MessageLockGuard() {
    if (locked_) sprite_->Unlock();
  }
  MessageLockGuard(const MessageLockGuard &) = delete;
  MessageLockGuard &operator=(const MessageLockGuard &) = delete;

 private:
  MGLSprite *sprite_;
  bool locked_ = false;
};

}  // namespace MovenaGL
