// A skinned, display-only gauge: a frame (first cap, repeated tile, last cap) composed at the
// bar's length and shown as the sprite's image, and a bar composed the same way and revealed
// over it in proportion to position / range.
#pragma once

#include <cstdint>

#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "common/movenaglx/sprite/widget/mglx_skin_image_slot.h"

namespace MovenaGL {

class MGLImage;

class MGLSpriteProgressBar : public MGLSprite {
  BSL_DECLARE_RUNTIME_CLASS(MGLSpriteProgressBar)

 public:
  // Note: 0 is horizontal here, unlike the scroll bar.
  enum BarArrange : int32_t { arrangeHorizontal = 0, arrangeVertical = 1 };

  struct Skin {
    int32_t arrange = arrangeHorizontal;
    int32_t barX = 0;
    int32_t barY = 0;
    MGLSkinImageSlot frameLeft, frameWay, frameRight;  // left is the top piece when vertical
    MGLSkinImageSlot barLeft, barWay, barRight;
  };

  MGLSpriteProgressBar() = default;
  MGLSpriteProgressBar(const MGLSpriteProgressBar &source);
  MGLSpriteProgressBar &operator=(const MGLSpriteProgressBar &) = delete;
  ~MGLSpriteProgressBar() override;

  MGLObject *Duplicate() override;

  void ApplySkin(const Skin &skin);
  void SetBarLength(int32_t length);
  // Composes the frame and the bar at the length of the bar's direction.
  void RebuildImages();

  int32_t GetScrollPos(int32_t direction) override;
  void SetScrollPos(int32_t position, int32_t direction) override;
  int32_t GetScrollRange(int32_t direction) override;
  void SetScrollRange(int32_t range, int32_t direction) override;
  int32_t LoadXMLAttributes(const SSystem::SXMLDocument *element, SSystem::SXMLDocument *reply) override;
  void DrawSpriteImage(MGLPaintContextInterface *context, const MGLPaintParam &param, MGLImageObject *image) override;
  bool GetRectangle(MGLSpriteRect *rect) override;

  const Skin &GetSkin() const { return skin_; }
  MGLImage *GetFrameImage() const { return frameImage_; }
  MGLImage *GetBarImage() const { return barImage_; }

  static constexpr const char *kLockSource = "common/movenaglx/sprite/mglx_sprite_progress_bar";

 private:
  // One composed strip of three pieces, K tiles counted against the given caps; null when the
  // length cannot hold the caps or the buffer cannot be made.
  MGLImage *ComposeStrip(const MGLSkinImageSlot &first, const MGLSkinImageSlot &way, const MGLSkinImageSlot &last,
                         int64_t countCapFirst, int64_t countCapLast) const;

  MGLImage *frameImage_ = nullptr;
  uint32_t frameImageSet_ = 0;
  MGLImage *barImage_ = nullptr;
  uint32_t barImageSet_ = 0;
  Skin skin_;
  int32_t horizontalLength_ = 0;
  int32_t verticalLength_ = 0;
  int32_t range_ = 256;
  int32_t position_ = 0;
};

}  // namespace MovenaGL
