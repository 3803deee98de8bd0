// Small helpers the widget sprites share.
#pragma once

#include <cmath>
#include <cstdint>

#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/paint/mgl_paint_context_interface.h"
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
  return static_cast<int32_t>(std::round(value));
}

// Truncation toward zero, held to the 32-bit range (NaN gives 0).
inline int32_t WidgetSaturatedTrunc(double value) {
  if (!(value == value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// Whether an image the widgets compose (or a buffer a saved list asks for) stays within the
// sizes a skin or a save may ask for: each side at most 16,384 pixels and at most 16 Mi
// pixels (64 MiB of 32-bit pixels) in all.
inline bool WidgetImageSizeFits(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width <= 16384 && height <= 16384 && width * height <= (int64_t{1} << 24);
}

// A 64-bit value held to the 32-bit range.
inline int32_t WidgetClamp32(int64_t value) {
  return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value);
}

}  // namespace MovenaGL

namespace SSystem {
class SXMLDocument;
}

namespace MovenaGL {

// The scroll position and range the scroll and progress bars keep. Each change is made under
// the bar's lock (tagged with the caller's source and line) and redraws a visible bar; the
// position is held to 0 ... range, and setting the one it has redraws nothing.
void WidgetSetBarPosition(MGLSprite *bar, const char *source, int32_t line, int32_t *position, const int32_t *range,
                          int32_t value);
void WidgetSetBarValue(MGLSprite *bar, const char *source, int32_t line, int32_t *field, int32_t value);
// Reads the pos and range attributes of a "bar" element into them; false, reading nothing, for
// any other element.
bool WidgetReadBarElement(MGLSprite *bar, const char *source, int32_t line, const SSystem::SXMLDocument *element,
                          int32_t *position, int32_t *range);

// Draws the source rectangle (x, y, w, h) of an image (null rect: all of it) with its top-left
// corner at (dx, dy), scaled by (sx, sy), inside the context's current transformation.
void WidgetDrawImagePiece(MGLPaintContextInterface *context, MGLImageObject *image, const MGLRect *source,
                          double dx, double dy, double sx, double sy);

// An image object's size, 0 x 0 when it cannot be read.
void WidgetImageSize(MGLImageObject *image, int64_t *width, int64_t *height);

// The draw position of a sprite's draw parameters (16.16 positions shifted down).
void WidgetDrawPosition(const MGLPaintParam &param, int64_t *x, int64_t *y);

}  // namespace MovenaGL
