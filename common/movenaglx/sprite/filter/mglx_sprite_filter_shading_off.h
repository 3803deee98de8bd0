// A filter that blurs a sprite's buffer image with a strength following the first effective
// parameter and can wash the result with a colour following the second. On a device with the
// "GAUSSIAN_BLUR_1X9" effect shader the blur runs as separable shader passes; otherwise in
// software on a quarter-size copy stretched back. With the transition option it also draws the
// sprite's image, faded by the second parameter.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenaglx/sprite/filter/mglx_sprite_filter.h"

namespace MovenaGL {

class MGLSpriteFilterShadingOff : public MGLSpriteFilter {
  BSL_DECLARE_RUNTIME_CLASS(MGLSpriteFilterShadingOff)

 public:
  static constexpr uint32_t kStretchPaintFlags = 0x88000000u;

  MGLSpriteFilterShadingOff() = default;
  MGLSpriteFilterShadingOff(const MGLSpriteFilterShadingOff &source);
  MGLSpriteFilterShadingOff &operator=(const MGLSpriteFilterShadingOff &) = delete;
  ~MGLSpriteFilterShadingOff() override;

  MGLObject *Duplicate() override;
  // The base fields, then strength scale, wash colour and option; 1 on a short write.
  int32_t SaveObject(SSystem::SFileInterface *stream) override;
  // 1 when a field of its own is cut short.
  int32_t LoadObject(SSystem::SFileInterface *stream) override;
  void DrawImage(MGLPaintContextInterface *context, const MGLPaintParam &param, MGLImageObject *image) override;
  bool IsDrawingFilter() override;
  void ApplyFilter(S3DRenderContextInterface *context, MGLImageObject *image) override;

  void SetTransitionOption(bool option, uint32_t washColour);
  bool GetTransitionOption() const { return option_; }
  uint32_t GetWashColour() const { return wash_; }
  int32_t GetStrengthScale() const { return strengthScale_; }
  // The wash colour with all four bytes scaled by a / 256 (a limited to 256), cut down.
  static uint32_t ScaleWashColour(uint32_t colour, uint32_t a);
  uint64_t GetReductionLevelCount() const { return levels_.size(); }
  MGLImage *GetReductionLevel(uint64_t index) const { return index < levels_.size() ? levels_[index].get() : nullptr; }

 private:
  // The software path; false when it did nothing.
  void ApplySoftware(S3DRenderContextInterface *context, MGLImageObject *image, double d);
  // The shader path; false when the device offers no Gaussian blur effect.
  bool ApplyShader(S3DRenderContextInterface *context, MGLImageObject *image, double d);
  void ApplyWash(S3DRenderContextInterface *context, uint32_t width, uint32_t height);

  std::vector<std::unique_ptr<MGLImage>> levels_;
  MGLImage firstPass_;
  MGLImage secondPass_;
  int32_t strengthScale_ = 32;
  bool option_ = false;
  uint32_t wash_ = 0;
};

}  // namespace MovenaGL
