// The alpha-mask transition: a grey mask decides, pixel by pixel, how early the sprite's
// pixels fade out as the first effective parameter grows; the coefficient sets how sharp the
// edge between shown and hidden pixels is.
#pragma once

#include <cstdint>

#include "common/movenaglx/sprite/filter/mglx_sprite_filter.h"
#include "system/object/s_smart_reference.h"
#include "system/string/s_string.h"

namespace MovenaGL {

class MGLSpriteFilterBlendAlpha : public MGLSpriteFilter {
  BSL_DECLARE_RUNTIME_CLASS(MGLSpriteFilterBlendAlpha)

 public:
  MGLSpriteFilterBlendAlpha() = default;
  MGLSpriteFilterBlendAlpha &operator=(const MGLSpriteFilterBlendAlpha &) = delete;
  ~MGLSpriteFilterBlendAlpha() override;

  MGLObject *Duplicate() override;
  // Fields of the base, the coefficient and the mask's path; 1 on a short write.
  int32_t SaveObject(SSystem::SFileInterface *stream) override;
  // 1 when the path is short or absent or the mask cannot be loaded again.
  int32_t LoadObject(SSystem::SFileInterface *stream) override;
  void ApplyFilter(S3DRenderContextInterface *context, MGLImageObject *image) override;

  // Loads the mask from a file (null path: no file). 0, or 1 when nothing loaded: a mask loaded
  // before is gone then, an attached one stays.
  int32_t LoadAlphaImage(const wchar_t *path);
  // Uses an image from outside as the mask; the path and any loaded mask are dropped.
  void AttachAlphaImage(MGLImageObject *image);
  // Takes over an image loaded elsewhere (a script's confined opening) as LoadAlphaImage keeps
  // the one it loads; path is what the saved state names it by.
  void AdoptAlphaImage(MGLImageObject *loaded, const wchar_t *path);
  void SetAlphaParameter(int32_t coefficient) { coefficient_ = coefficient; }

  int32_t GetAlphaParameter() const { return coefficient_; }
  const SSystem::SString &GetAlphaImagePath() const { return path_; }
  MGLImageObject *GetAlphaImage() const { return alphaImage_.Get(); }
  // 256 - (coefficient + 1) x P1, formed in 64 bits and held to the 32-bit range.
  int32_t AlphaIntercept() const;

 private:
  MGLSpriteFilterBlendAlpha(const MGLSpriteFilterBlendAlpha &source);
  void DeleteLoadedImage();

  SSystem::SString path_;
  MGLImageObject *loadedImage_ = nullptr;
  uint32_t loadedImageOwned_ = 0;
  SSystem::SSmartReference<MGLImageObject> alphaImage_;
  int32_t coefficient_ = 256;
};

}  // namespace MovenaGL
