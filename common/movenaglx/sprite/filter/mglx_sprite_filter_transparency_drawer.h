// A drawing filter that draws the sprite's image with the first effective parameter added to
// its transparency (0 opaque ... 256 invisible).
#pragma once

#include "common/movenaglx/sprite/filter/mglx_sprite_filter.h"

namespace MovenaGL {

class MGLSpriteFilterTransparencyDrawer : public MGLSpriteFilter {
  BSL_DECLARE_RUNTIME_CLASS(MGLSpriteFilterTransparencyDrawer)

 public:
  MGLSpriteFilterTransparencyDrawer() = default;
  MGLSpriteFilterTransparencyDrawer(const MGLSpriteFilterTransparencyDrawer &source) = default;
  MGLSpriteFilterTransparencyDrawer &operator=(const MGLSpriteFilterTransparencyDrawer &) = delete;

  MGLObject *Duplicate() override;
  // Nothing for a null image or a P1 above 255; otherwise the caller's transparency combined
  // with P1 when P1 is positive.
  void DrawImage(MGLPaintContextInterface *context, const MGLPaintParam &param, MGLImageObject *image) override;
  bool IsDrawingFilter() override;
};

}  // namespace MovenaGL
