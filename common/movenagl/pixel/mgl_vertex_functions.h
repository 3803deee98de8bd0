// Functions the render buffers and the software renderer run on vertex data: weighted colour
// pairs, bounds of 4-component vectors and screen-space attribute gradients.
#pragma once

#include <cstdint>

namespace MovenaGL {

// Multiply colour and add colour of one vertex.
struct MGLColorPair {
  uint32_t first;
  uint32_t second;
};

struct MGLVector4 {
  float x, y, z, w;
};

struct MGLAttributeDelta {
  float v[3];
};

// dst[i] += src[i] x clamp(round(weight[i] x scale x 256), 0, 256) / 256 per channel,
// saturating; vertices of weight 0 are left alone.
void mglAddWeightedVertexColors(MGLColorPair *dst, const MGLColorPair *const *src,
                                const float *weights, uint32_t count, float scale);
// The same with 1 - weight; vertices of weight exactly 1 are left alone.
void mglAddComplementVertexColors(MGLColorPair *dst, const MGLColorPair *const *src,
                                  const float *weights, uint32_t count);
void mglComputeBounds(MGLVector4 *minimum, MGLVector4 *maximum, const MGLVector4 *vectors,
                      uint32_t count);
// e1 = (a, b), e2 = (c, d): the screen-space edges; a1, a2 the attribute changes along them.
void mglComputeAttributeGradients(MGLAttributeDelta *ddx, MGLAttributeDelta *ddy,
                                  const MGLAttributeDelta &a1, const MGLAttributeDelta &a2,
                                  const float e1[2], const float e2[2]);

}  // namespace MovenaGL
