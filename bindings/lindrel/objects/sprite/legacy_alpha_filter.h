// The filter that gives a script sprite its alpha mask (SetAlphaImage) and its colour tone
// (AttachToneFilter). It is the native sprite's last filter and draws a 32-bit work image made
// from the sprite's image: tone tables applied, then the mask blended with a degree and a
// transparency, so one number fades the sprite along the mask's grey levels. With nothing to
// do it draws the source unchanged and does no image work.
#pragma once

#include <cstdint>
#include <memory>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "common/movenaglx/sprite/filter/mglx_sprite_filter.h"
#include "system/object/s_smart_reference.h"

namespace BVSSpriteObjects {

struct LegacyToneState;

class LegacyAlphaFilter : public MovenaGL::MGLSpriteFilter {
  BSL_DECLARE_RUNTIME_CLASS(LegacyAlphaFilter)

 public:
  // Takes the mask (owned from now on, may be null) and the tone state (may be empty).
  LegacyAlphaFilter(MovenaGL::MGLSprite *owner, MovenaGL::MGLImageObject *alphaMask, int32_t alphaDegree,
                    int32_t blendDegree, std::shared_ptr<LegacyToneState> toneState);
  LegacyAlphaFilter(const LegacyAlphaFilter &) = delete;
  LegacyAlphaFilter &operator=(const LegacyAlphaFilter &) = delete;
  ~LegacyAlphaFilter() override;

  bool IsDrawingFilter() override { return true; }
  // Rebuilds the work image from the source (the buffer's rendering and GetAlphaFilteredImage).
  void ApplyFilter(MovenaGL::S3DRenderContextInterface *context, MovenaGL::MGLImageObject *source) override;
  void DrawImage(MovenaGL::MGLPaintContextInterface *context, const MovenaGL::MGLPaintParam &param,
                 MovenaGL::MGLImageObject *source) override;
  // Redraws the sprite once when the tone state was rewritten since the last tick.
  void OnTimer(MovenaGL::MGLSprite *sprite, uint32_t elapsed) override;

  bool IsMaskActive() const;
  bool IsToneActive() const;
  bool IsActive() const { return IsMaskActive() || IsToneActive(); }
  // The tone to apply from now on; the sprite is redrawn.
  void SetToneState(std::shared_ptr<LegacyToneState> toneState);

  MovenaGL::MGLImageObject *GetAlphaMask() const { return alphaMask_.get(); }
  int32_t GetAlphaDegree() const { return alphaDegree_; }
  int32_t GetBlendDegree() const { return blendDegree_; }
  void SetBlendDegree(int32_t degree) { blendDegree_ = degree; }
  // The native sprite the filter was made for, while it lives.
  MovenaGL::MGLSprite *GetOwner() const { return owner_.Get(); }
  const std::shared_ptr<LegacyToneState> &GetToneState() const { return toneState_; }
  // The finished work image, or null.
  MovenaGL::MGLImageObject *GetFilteredImage() { return workImageReady_ ? &workImage_ : nullptr; }

 private:
  int32_t Rebuild(MovenaGL::MGLImageObject *source);

  std::unique_ptr<MovenaGL::MGLImageObject> alphaMask_;
  // The source widened to 32 bits in its own alpha model (unless it is such an image), then the
  // image that is drawn.
  MovenaGL::MGLImage convertedImage_;
  MovenaGL::MGLImage workImage_;
  SSystem::SSmartReference<MovenaGL::MGLSprite> owner_;
  bool workImageReady_ = false;
  std::shared_ptr<LegacyToneState> toneState_;
  uint64_t toneVersionSeen_ = UINT64_MAX;
  int32_t alphaDegree_ = 256;
  int32_t blendDegree_ = 0;
};

}  // namespace BVSSpriteObjects
