// A sprite that shows a solid rectangle of one colour (a fade curtain, a window background).
// It draws through a drawer of its own that fills the rectangle after the sprite's image and
// hit-tests the rectangle where the colour is at least half opaque.
#pragma once

#include <cstdint>

#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "common/movenaglx/sprite/core/mglx_sprite_drawer.h"

namespace MovenaGL {

class MGLSpriteRectangle : public MGLSprite {
  BSL_DECLARE_RUNTIME_CLASS(MGLSpriteRectangle)

 public:
  class MGLRectDrawer : public MGLSpriteDrawer {
    BSL_DECLARE_RUNTIME_CLASS(MGLRectDrawer)

   public:
    MGLRectDrawer() = default;
    MGLRectDrawer(uint32_t colour, int32_t width, int32_t height) : colour(colour), width(width), height(height) {}

    // The image (when given), then the rectangle at the parameters' position.
    void DrawImage(MGLPaintContextInterface *context, const MGLPaintParam &param, MGLImageObject *image) override;
    bool GetDrawSize(int32_t *x, int32_t *y, int32_t *w, int32_t *h, MGLImageObject *image) override;
    bool IsHitAt(double x, double y, MGLImageObject *image) override;

    uint32_t colour = 0;
    int32_t width = 0;
    int32_t height = 0;
  };

  MGLSpriteRectangle() = default;
  MGLSpriteRectangle(const MGLSpriteRectangle &source);
  MGLSpriteRectangle &operator=(const MGLSpriteRectangle &) = delete;
  ~MGLSpriteRectangle() override;

  MGLObject *Duplicate() override;
  // The base state, then width, height and colour; 1 on a short write.
  int32_t SaveObject(SSystem::SFileInterface *stream) override;
  int32_t LoadObject(SSystem::SFileInterface *stream) override;
  const wchar_t *GetSerialClassName() override;

  void SetRectangleSize(int32_t width, int32_t height);
  void SetRectangleColor(uint32_t colour);
  int32_t GetRectangleWidth() const { return width_; }
  int32_t GetRectangleHeight() const { return height_; }
  uint32_t GetRectangleColor() const { return colour_; }

 private:
  // The rectangle drawer in place (a new one replaces any other drawer), holding the values.
  MGLRectDrawer *EnsureRectDrawer();

  int32_t width_ = 0;
  int32_t height_ = 0;
  uint32_t colour_ = 0;
};

}  // namespace MovenaGL
