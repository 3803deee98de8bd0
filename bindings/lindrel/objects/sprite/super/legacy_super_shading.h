// The shading a super sprite draws through: its image blurred progressively with the degree
// (every 64 degrees one more level of 16 smoothing passes, levels mixed in between) and, for
// ShadingLight, brightened. Levels are cached while the source pixels stay the same.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "bindings/lindrel/objects/sprite/legacy_sprite_blend_effect.h"
#include "bindings/lindrel/objects/sprite/super/super_effect_record.h"
#include "system/object/s_smart_reference.h"

namespace BVSSpriteObjects {

// One pass of the separable [1 2 1] / 4 blur over every byte of 32-bit pixels, with the
// truncating shifts of the old engine; source and destination may be one buffer. Images one
// pixel wide or high are copied.
bool SmoothRgbaImage(uint8_t *destination, const uint8_t *source, uint32_t width, uint32_t height,
                     std::vector<uint8_t> &scratch);

struct ShadingSourceCache {
  uint32_t width = 0, height = 0;
  uint32_t levelCount = 0;
  // Level 0 is the source, level k level k-1 after 16 passes; packed 32-bit pixels.
  std::vector<uint8_t> levels[5];
  std::vector<uint8_t> scratch;
  uint64_t sourceVersion = 0;
  uint64_t passCount = 0;

  // Keeps the source as level 0 unless it is the one already kept.
  bool Store(const uint8_t *pixels, uint32_t width, uint32_t height, int64_t pitch);
  // The pixels of a degree: levels built as far as needed, two mixed, lifted for kind 11.
  bool Compose(uint32_t kind, int32_t degree, std::vector<uint8_t> &out);
};

// The mixing weight of level L + 1 for a degree held to 0..255.
inline int32_t ShadingMixWeight(int32_t clampedDegree) {
  return static_cast<int32_t>((int64_t{clampedDegree % 64} * 256 * 16645) >> 20);
}

struct LegacySuperShadingData {
  SSystem::SSmartReference<MovenaGL::MGLSprite> sprite;
  uint32_t kind = 0;
  int32_t flags = 0;
  int32_t degree = -1;
  MovenaGL::MGLImage nativeImage, rgbImage, normalizedImage, resultImage;
  ShadingSourceCache cache;
  std::vector<uint8_t> resultPixels;
};

class LegacySuperShadingState : public LegacySpriteBlendEffect {
 public:
  LegacySuperShadingState(MovenaGL::MGLSprite *native, const SuperEffectRecord &record, int32_t degree);

  int32_t GetDegree() override { return data_->degree; }
  void SetDegree(int32_t degree) override;

  // The source's current frame at this degree, or null (a failure is logged with its stage).
  MovenaGL::MGLImageObject *PrepareImage(MovenaGL::MGLImageObject *source);
  // The transparency the blurred image is drawn with, from the sprite's own.
  int32_t DrawTransparency(int32_t spriteTransparency) const;

  const LegacySuperShadingData &GetData() const { return *data_; }

 private:
  std::unique_ptr<LegacySuperShadingData> data_;
};

}  // namespace BVSSpriteObjects
