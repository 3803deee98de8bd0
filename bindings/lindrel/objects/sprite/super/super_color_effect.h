// The colour effects of a super sprite: FilterWhite and FilterBlack move every colour channel
// towards white or black through a brightness tone, FilterLight and FilterDark add or subtract
// the degree through an offset tone. Alpha is never changed.
#pragma once

#include <cstdint>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "bindings/lindrel/objects/sprite/bvs_tone_filter.h"
#include "bindings/lindrel/objects/sprite/legacy_sprite_blend_effect.h"
#include "bindings/lindrel/objects/sprite/super/bvs_super_sprite.h"
#include "system/object/s_smart_reference.h"

class BVSSuperSprite::ColorEffect : public BVSSpriteObjects::LegacySpriteBlendEffect {
 public:
  ColorEffect(MovenaGL::MGLSprite *native, uint32_t kind, int32_t degree);

  int32_t GetDegree() override { return degree_; }
  void SetDegree(int32_t degree) override;

  // Builds the toned copy of the source's current frame; 0 or the failing code, logged with
  // its stage.
  int32_t Filter(MovenaGL::MGLImageObject *source);
  // Filter, then the copy drawn unrotated and unzoomed with its top left at (x, y).
  void Draw(MovenaGL::MGLPaintContextInterface *context, MovenaGL::MGLImageObject *source, double x, double y);

  MovenaGL::MGLImage &GetOutputImage() { return outputImage_; }
  const BVSToneFilter &GetToneFilter() const { return toneFilter_; }
  uint32_t GetKind() const { return kind_; }

 private:
  void BuildTone();

  SSystem::SSmartReference<MovenaGL::MGLSprite> sprite_;
  uint32_t kind_;
  int32_t degree_ = -1;
  BVSToneFilter toneFilter_;
  MovenaGL::MGLImage outputImage_;
  MovenaGL::MGLImage stagingImage_;
  MovenaGL::MGLImage rgbImage_;
};
