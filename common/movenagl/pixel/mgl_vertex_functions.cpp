/*
 * Accumulates weighted vertex colours and computes bounds and gradients, each in one stateless
 * pass over the caller's arrays. Both colour functions turn a float weight into an integer factor
 * of 0 to 256 with Factor and add through AddScaled, so they add to what dst already holds and the
 * caller must initialise it. The other two functions write their results outright.
 */
#include "common/movenagl/pixel/mgl_vertex_functions.h"

#include <algorithm>
#include <cmath>

namespace MovenaGL {

namespace {

// Two channels at a time (bytes 0 and 2, then 1 and 3), saturating at 255.
inline uint32_t AddScaled(uint32_t d, uint32_t s, uint32_t k) {
  // Each masked pair leaves eight spare bits above a channel. With k at most 256 a product is at
  // most 65280 and stays in its 16-bit lane, and the second mask drops the fraction bits shifted
  // down from the upper one.
  const uint32_t lo = (d & 0x00FF00FFu) + (((s & 0x00FF00FFu) * k >> 8) & 0x00FF00FFu);
  const uint32_t hi = ((d >> 8) & 0x00FF00FFu) + ((((s >> 8) & 0x00FF00FFu) * k >> 8) & 0x00FF00FFu);
  auto saturate = [](uint32_t v) {
    // A sum past 255 sets bit 8 of its lane, and carry - (carry >> 8) turns that bit into 0xFF.
    // For 200 + 100 = 300 the lane becomes 255.
    const uint32_t carry = v & 0x01000100u;
    return (v | (carry - (carry >> 8))) & 0x00FF00FFu;
  };
  return saturate(lo) | (saturate(hi) << 8);
}

// round(f x 256) limited to 0 ... 256; a value that is not a number counts as 0.
uint32_t Factor(double f) {
  const double scaled = std::round(f * 256.0);
  if (!(scaled > 0)) return 0;
  return scaled >= 256 ? 256 : static_cast<uint32_t>(scaled);
}

}  // namespace

void mglAddWeightedVertexColors(MGLColorPair *dst, const MGLColorPair *const *src,
                                const float *weights, uint32_t count, float scale) {
  for (uint32_t i = 0; i < count; ++i) {
    if (weights[i] == 0.0f || src[i] == nullptr) continue;
    const uint32_t k = Factor(static_cast<double>(weights[i]) * scale);
    dst[i].first = AddScaled(dst[i].first, src[i]->first, k);
    dst[i].second = AddScaled(dst[i].second, src[i]->second, k);
  }
}

void mglAddComplementVertexColors(MGLColorPair *dst, const MGLColorPair *const *src,
                                  const float *weights, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    if (weights[i] == 1.0f || src[i] == nullptr) continue;
    // Gives the rest of the weight: 0.25 yields 192 here and 64 in mglAddWeightedVertexColors at
    // scale 1, so running both on one dst mixes two sources.
    const uint32_t k = Factor(1.0 - static_cast<double>(weights[i]));
    dst[i].first = AddScaled(dst[i].first, src[i]->first, k);
    dst[i].second = AddScaled(dst[i].second, src[i]->second, k);
  }
}

void mglComputeBounds(MGLVector4 *minimum, MGLVector4 *maximum, const MGLVector4 *vectors,
                      uint32_t count) {
  if (count == 0) {
    *minimum = MGLVector4{0, 0, 0, 0};
    *maximum = MGLVector4{0, 0, 0, 0};
    return;
  }
  // Collected in locals and stored at the end, so an output may point into the input array.
  MGLVector4 lo = vectors[0], hi = vectors[0];
  for (uint32_t i = 1; i < count; ++i) {
    const MGLVector4 &v = vectors[i];
    lo = MGLVector4{std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z), std::min(lo.w, v.w)};
    hi = MGLVector4{std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z), std::max(hi.w, v.w)};
  }
  *minimum = lo;
  *maximum = hi;
}

void mglComputeAttributeGradients(MGLAttributeDelta *ddx, MGLAttributeDelta *ddy,
                                  const MGLAttributeDelta &a1, const MGLAttributeDelta &a2,
                                  const float e1[2], const float e2[2]) {
  const double a = e1[0], b = e1[1], c = e2[0], d = e2[1];
  // Solves a x ddx + b x ddy = a1 and c x ddx + d x ddy = a2 by Cramer's rule. Edges (4, 0) and
  // (0, 2) with changes 8 and 6 give det = 8, ddx = 2 and ddy = 3.
  const double det = a * d - b * c;
  for (int k = 0; k < 3; ++k) {
    if (std::fabs(det) > 1e-8) {
      ddx->v[k] = static_cast<float>((d * a1.v[k] - b * a2.v[k]) / det);
      ddy->v[k] = static_cast<float>((a * a2.v[k] - c * a1.v[k]) / det);
    } else {
      // Edges that are parallel or nearly so have no unique solution; a zero gradient keeps the
      // attribute constant instead of dividing by almost nothing.
      ddx->v[k] = 0;
      ddy->v[k] = 0;
    }
  }
}

}  // namespace MovenaGL
