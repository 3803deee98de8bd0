// The root of the effects a super sprite draws through (colour, raster, shading). Each has one
// integer degree that the script, the activation curves and the native sprite's tick drive;
// when a sprite has one, the effect owns the sprite's blend degree.
#pragma once

#include <cstdint>

namespace BVSSpriteObjects {

class LegacySpriteBlendEffect {
 public:
  virtual ~LegacySpriteBlendEffect() = default;
  // The current degree (-1 for an effect that never had one).
  virtual int32_t GetDegree() = 0;
  // Stores the degree and has the sprite redrawn; the same degree again changes nothing.
  virtual void SetDegree(int32_t degree) = 0;
};

}  // namespace BVSSpriteObjects
