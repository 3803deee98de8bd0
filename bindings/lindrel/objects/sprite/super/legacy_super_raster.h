// The raster scroll a super sprite draws through: every line of its image moves sideways along
// a sine wave whose phase runs with the degree; the amplitude grows over the first 256 degrees.
#pragma once

#include <cstdint>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "bindings/lindrel/objects/sprite/legacy_sprite_blend_effect.h"
#include "bindings/lindrel/objects/sprite/super/super_effect_record.h"
#include "system/object/s_smart_reference.h"

namespace MovenaGL {
class MGLPaintContextInterface;
}

namespace BVSSpriteObjects {

class LegacySuperRaster : public LegacySpriteBlendEffect {
 public:
  LegacySuperRaster(MovenaGL::MGLSprite *native, const SuperEffectRecord &record, int32_t degree);

  int32_t GetDegree() override { return degree_; }
  void SetDegree(int32_t degree) override;

  // Adds the elapsed time and steps the degree once per full interval (to 0 when not animated).
  void Tick(uint32_t elapsedMs, bool animate);
  // The line's sideways offset; false when it cannot be computed.
  bool LineOffset(uint32_t line, int32_t *offset) const;
  // Draws the source's current frame line by line at (x, y); 0 or the first failing code.
  int32_t DrawLines(MovenaGL::MGLPaintContextInterface *context, MovenaGL::MGLImageObject *source, int32_t x,
                    int32_t y);

  int32_t GetAmplitude() const { return amplitude_; }
  int32_t GetElapsed() const { return elapsed_; }

 private:
  void PostRedraw();

  SSystem::SSmartReference<MovenaGL::MGLSprite> sprite_;
  int32_t flags_;
  int32_t interval_;
  int32_t degreeStep_;
  int32_t amplitude_;
  int32_t halfWaveLines_;
  int32_t frequency_;
  int32_t degree_;
  int32_t elapsed_ = 0;
  MovenaGL::MGLImage workImage_;
};

// Whether the three effects can read a source: RGB, grey or BGR of 8 to 32 bits, no palette,
// key colour or side-by-side, not empty and at most maxPixels pixels. 0, 3 (size) or -1.
int32_t CheckSuperEffectSource(const MovenaGL::MGLImageBufferInfo &info, uint64_t maxPixels);

}  // namespace BVSSpriteObjects
