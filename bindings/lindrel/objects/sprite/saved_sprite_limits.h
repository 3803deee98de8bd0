// What a saved sprite record holds at most. The setters refuse more than this, so that every
// state a game makes can be loaded again from its save.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace BVSSpriteObjects {

constexpr uint32_t kMaxSavedBufferSide = 16384;
// 16,384 squared would ask 1 GiB: a buffer is held to this many pixels.
constexpr uint64_t kMaxSavedBufferPixels = 0x4000000;
constexpr uint32_t kMaxSavedCurvePoints = 65536;
constexpr uint32_t kMaxSavedSegments = 65536;

// Whether a curve of dimension values a point fits its saved record: no more points than the
// record holds, each value finite in the width it is saved in (32-bit floats unless wide).
inline bool IsSavableCurve(const std::vector<double> &chain, uint32_t dimension, bool wide) {
  if (dimension == 0 || chain.size() / dimension > kMaxSavedCurvePoints) return false;
  for (const double value : chain) {
    if (!(wide ? std::isfinite(value) : std::isfinite(static_cast<float>(value)))) return false;
  }
  return true;
}

}  // namespace BVSSpriteObjects
