// The two small companions of a sprite: the drawer, through which it draws its image,
// measures it and tests hits on it, and the timer, called on every tick until it says it is
// finished.
#pragma once

#include <cstdint>

#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/object/mgl_object.h"
#include "common/movenagl/paint/mgl_paint_types.h"

namespace MovenaGL {

class MGLPaintContextInterface;
class MGLSprite;
struct MGLSpriteRect;

class MGLSpriteDrawer : public MGLObject {
  BSL_DECLARE_RUNTIME_CLASS(MGLSpriteDrawer)

 public:
  MGLSpriteDrawer() = default;
  MGLObject *Duplicate() override;
  // Told which sprite it serves (after attachment and after loading).
  virtual void BindSprite(MGLSprite *sprite);
  // The whole image through the context with these parameters; nothing for a null image.
  virtual void DrawImage(MGLPaintContextInterface *context, const MGLPaintParam &param, MGLImageObject *image);
  // {0, 0, width, height} of the image (x, y, width, height); false, rectangle untouched,
  // without an image or its description.
  virtual bool GetDrawSize(int32_t *x, int32_t *y, int32_t *width, int32_t *height, MGLImageObject *image);
  // Pixel hit test at a point of the image.
  virtual bool IsHitAt(double x, double y, MGLImageObject *image);
};

class MGLSpriteTimer : public MGLObject {
  BSL_DECLARE_RUNTIME_CLASS(MGLSpriteTimer)

 public:
  MGLSpriteTimer() = default;
  // True when the timer is finished and leaves the sprite's list; the plain timer runs once.
  virtual bool OnTimer(MGLSprite *sprite, uint32_t elapsed);
};

}  // namespace MovenaGL
