// The span stages of the software rasteriser: small functions chained per triangle that turn
// one span (a run of pixels on a scan line) into premultiplied 32-bit colours (bytes blue,
// green, red, alpha) and depths, and the writers that test depth and blend into the target.
// Samplers and the untextured stage are leaves; format, modulation and opacity stages wrap an
// inner stage, run it over the whole span, then change the colours in place.
#pragma once

#include <cstdint>

namespace MovenaGL {

struct S3DSoftwareSpanSetup;
struct S3DSoftwareSpan;

using S3DSoftwareStage = void (*)(const S3DSoftwareSpanSetup &setup, S3DSoftwareSpan &span);

// What a triangle hands every span of it: the chain and the perspective plane.
struct S3DSoftwareSpanSetup {
  S3DSoftwareStage firstStage = nullptr;
  S3DSoftwareStage opacityInner = nullptr;
  S3DSoftwareStage modulateInner = nullptr;
  S3DSoftwareStage formatInner = nullptr;
  S3DSoftwareStage alphaInner = nullptr;
  S3DSoftwareStage writer = nullptr;
  int32_t opacity = 256;
  // The locked texture: pixel (0, 0), size and line pitch; 4 bytes a texel.
  const uint8_t *texels = nullptr;
  int32_t textureWidth = 0, textureHeight = 0, texturePitch = 0;
  // The locked alpha map, and its size over the texture's (texel units of the one to the other).
  const uint8_t *alphaTexels = nullptr;
  int32_t alphaWidth = 0, alphaHeight = 0, alphaPitch = 0;
  float alphaScaleU = 1, alphaScaleV = 1;
  // Plane normal n, constant d, dual texture axes and offsets, focal length.
  float n[3] = {0, 0, 0};
  float d = 0;
  float uStar[3] = {0, 0, 0}, vStar[3] = {0, 0, 0};
  float uOffset = 0, vOffset = 0;
};

// One span as a drawing thread takes it, with that thread's scratch arrays.
struct S3DSoftwareSpan {
  uint32_t count = 0;
  uint32_t *target = nullptr;  // first pixel of the span
  float *depth = nullptr;      // the same pixel in the z-buffer, or null
  uint32_t leftPair[2] = {0x00FFFFFF, 0};
  uint32_t rightPair[2] = {0x00FFFFFF, 0};
  // a = d (x - cx), b = d (y - cy), s = d f, q = the plane denominator at the first pixel.
  float a = 0, b = 0, s = 0, q = 0;
  uint32_t *colours = nullptr;
  uint32_t *pairs = nullptr;  // two u32 per pixel: base, add
  float *depths = nullptr;
};

namespace S3DSoftwareStages {

void SampleNearestClamp(const S3DSoftwareSpanSetup &setup, S3DSoftwareSpan &span);
void SampleNearestWrap(const S3DSoftwareSpanSetup &setup, S3DSoftwareSpan &span);
void SampleBilinearWrap(const S3DSoftwareSpanSetup &setup, S3DSoftwareSpan &span);
// Straight-alpha texels, each premultiplied before the four are weighed.
void SampleBilinearWrapStraight(const S3DSoftwareSpanSetup &setup, S3DSoftwareSpan &span);
// The same for a clamped (non-tiled) texture: past its edges the edge texels.
void SampleBilinearClamp(const S3DSoftwareSpanSetup &setup, S3DSoftwareSpan &span);
void SampleBilinearClampStraight(const S3DSoftwareSpanSetup &setup, S3DSoftwareSpan &span);
void ConvertOpaque(const S3DSoftwareSpanSetup &setup, S3DSoftwareSpan &span);
void ConvertOpaqueBGR(const S3DSoftwareSpanSetup &setup, S3DSoftwareSpan &span);
void ConvertBGR(const S3DSoftwareSpanSetup &setup, S3DSoftwareSpan &span);
// Straight (not premultiplied) alpha textures, the later stages and writers work premultiplied:
// colours times alpha, red and blue exchanged first for BGR.
void PremultiplyStraight(const S3DSoftwareSpanSetup &setup, S3DSoftwareSpan &span);
void PremultiplyStraightBGR(const S3DSoftwareSpanSetup &setup, S3DSoftwareSpan &span);
void ModulateByVertexColours(const S3DSoftwareSpanSetup &setup, S3DSoftwareSpan &span);
void ShadeUntextured(const S3DSoftwareSpanSetup &setup, S3DSoftwareSpan &span);
void ApplyOpacity(const S3DSoftwareSpanSetup &setup, S3DSoftwareSpan &span);
// Scales the colours by the alpha map's alpha at the same texture place (nearest, clamped).
void ApplyAlphaMap(const S3DSoftwareSpanSetup &setup, S3DSoftwareSpan &span);
void WriteNoDepthTest(const S3DSoftwareSpanSetup &setup, S3DSoftwareSpan &span);
void WriteDepthTested(const S3DSoftwareSpanSetup &setup, S3DSoftwareSpan &span);
void WriteDepthTestedAndStored(const S3DSoftwareSpanSetup &setup, S3DSoftwareSpan &span);
// The same writers for additive blending (the material's "make blend add"): source plus target.
void WriteAddNoDepthTest(const S3DSoftwareSpanSetup &setup, S3DSoftwareSpan &span);
void WriteAddDepthTested(const S3DSoftwareSpanSetup &setup, S3DSoftwareSpan &span);
void WriteAddDepthTestedAndStored(const S3DSoftwareSpanSetup &setup, S3DSoftwareSpan &span);

// Whether the stages run their vector paths (four pixels at a time, the scalar formulas exactly);
// on by default where the processor has them. Tests compare both.
void SetVectorPaths(bool enable);

// The depth order of the writers: a float's bits as an ordered signed integer.
inline int32_t DepthKey(uint32_t bits) {
  const int32_t x = static_cast<int32_t>(bits);
  return x ^ ((x >> 31) & 0x7FFFFFFF);
}

// lroundf as the stages use it (halves away from zero); values that are not finite give 0 and
// the rest are limited to +-2^30, so no conversion leaves the integer range.
inline int32_t RoundToTexel(float value) {
  const double v = value;
  if (!(v > -1073741824.0)) return v != v ? 0 : -1073741824;
  if (!(v < 1073741824.0)) return 1073741824;
  const double r = v + (v < 0 ? -0.5 : 0.5);
  return static_cast<int32_t>(r);
}

}  // namespace S3DSoftwareStages

}  // namespace MovenaGL
