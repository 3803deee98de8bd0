// Small helpers the widget sprites share.
#pragma once

#include <cstdint>

#include "common/movenaglx/sprite/core/mglx_sprite.h"

namespace MovenaGL {

// What every widget's destructor does first: leave the parent's child list (waiting at most
// 100 ms for the lock, as the base sprite does).
inline void DetachWidgetFromParent(MGLSprite *sprite) {
  MGLSprite *parent = sprite->GetParent();
  if (parent == nullptr) return;
  if (sprite->Lock(100) == 0) {
    parent->DetachChild(sprite);
    sprite->Unlock();
  }
}

// Holds a sprite's lock for a scope.
class WidgetLockScope {
 public:
  WidgetLockScope(MGLSprite *sprite, const char *source, int32_t line) : sprite_(sprite) {
    sprite_->LockAt(source, line, -1);
  }
  ~WidgetLockScope() { sprite_->Unlock(); }
  WidgetLockScope(const WidgetLockScope &) = delete;
  WidgetLockScope &operator=(const WidgetLockScope &) = delete;

 private:
  MGLSprite *sprite_;
};

// A double taken to the nearest 32-bit integer, halves away from zero, held to the range
// (NaN gives 0).
inline int32_t WidgetSaturatedRound(double value) {
  if (!(value == value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value < 0 ? value - 0.5 : value + 0.5);
}

// Truncation toward zero, held to the 32-bit range (NaN gives 0).
inline int32_t WidgetSaturatedTrunc(double value) {
  if (!(value == value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// A 64-bit value held to the 32-bit range.
inline int32_t WidgetClamp32(int64_t value) {
  return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value);
}

}  // namespace MovenaGL
