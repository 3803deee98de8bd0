#include "common/movenagl/render/software/s3d_software_pixel_stages.h"

#include <algorithm>
#include <cstring>

namespace MovenaGL {
namespace S3DSoftwareStages {

namespace {

// Depth of each pixel (camera-space z) from the plane denominator.
inline void StagesDepths(const S3DSoftwareSpanSetup &setup, S3DSoftwareSpan &span) {
  const float nx = setup.n[0];
  for (uint32_t i = 0; i < span.count; ++i) {
    const float q = span.q + static_cast<float>(i) * nx;
    span.depths[i] = span.s * (1.0f / q);
  }
}

// Texture coordinates of pixel i in texel units.
struct StagesUV {
  float au, av, du, dv;
};

inline StagesUV StagesStartUV(const S3DSoftwareSpanSetup &setup, const S3DSoftwareSpan &span) {
  StagesUV uv;
  uv.au = setup.uStar[0] * span.a + setup.uStar[1] * span.b + setup.uStar[2] * span.s;
  uv.av = setup.vStar[0] * span.a + setup.vStar[1] * span.b + setup.vStar[2] * span.s;
  uv.du = setup.d * setup.uStar[0];
  uv.dv = setup.d * setup.vStar[0];
  return uv;
}

inline uint32_t StagesTexel(const S3DSoftwareSpanSetup &setup, int32_t x, int32_t y) {
  uint32_t texel;
  std::memcpy(&texel, setup.texels + static_cast<int64_t>(y) * setup.texturePitch + 4 * static_cast<int64_t>(x), 4);
  return texel;
}

// Gouraud interpolation of both colours of the span's end pairs into span.pairs.
void StagesInterpolatePairs(S3DSoftwareSpan &span) {
  const int32_t k = 16384 / static_cast<int32_t>(span.count);
  for (int which = 0; which < 2; ++which) {
    const uint32_t left = span.leftPair[which], right = span.rightPair[which];
    int32_t start[3], step[3];
    for (int c = 0; c < 3; ++c) {
      const int32_t l = static_cast<int32_t>((left >> (8 * c)) & 0xFF);
      const int32_t r = static_cast<int32_t>((right >> (8 * c)) & 0xFF);
      start[c] = l * 128;
      step[c] = (k * (r - l)) >> 7;
    }
    // A falling channel can step a little below zero on long spans: it stays at zero.
    uint32_t *out = span.pairs + which;
    for (uint32_t i = 0; i < span.count; ++i) {
      const int32_t ii = static_cast<int32_t>(i);
      uint32_t value = 0;
      for (int c = 0; c < 3; ++c) {
        value |= static_cast<uint32_t>(std::clamp((start[c] + ii * step[c]) >> 7, 0, 255)) << (8 * c);
      }
      out[2 * i] = value;
    }
  }
}

inline uint32_t StagesBlend(uint32_t source, uint32_t target) {
  if (source >= 0xFE000000u) return source | 0xFF000000u;
  const uint32_t a = source >> 24;
  uint32_t out = 0;
  for (int c = 0; c < 3; ++c) {
    const uint32_t s = (source >> (8 * c)) & 0xFF, t = (target >> (8 * c)) & 0xFF;
    out |= std::min<uint32_t>(255, s + ((t * (256 - a)) >> 8)) << (8 * c);
  }
  const uint32_t ta = target >> 24;
  out |= (255 - (((255 - ta) * (256 - a)) >> 8)) << 24;
  return out;
}

template <bool kTest, bool kStore>
inline void StagesWrite(S3DSoftwareSpan &span) {
  uint32_t *target = span.target;
  float *depth = span.depth;
  for (uint32_t i = 0; i < span.count; ++i) {
    const uint32_t source = span.colours[i];
    uint32_t newBits = 0;
    if (kTest) {
      uint32_t storedBits;
      std::memcpy(&newBits, &span.depths[i], 4);
      std::memcpy(&storedBits, &depth[i], 4);
      if (DepthKey(storedBits) < DepthKey(newBits)) continue;
    }
    if (source == 0) continue;
    target[i] = StagesBlend(source, target[i]);
    if (kStore) std::memcpy(&depth[i], &newBits, 4);
  }
}

}  // namespace

void SampleNearestClamp(const S3DSoftwareSpanSetup &setup, S3DSoftwareSpan &span) {
  StagesDepths(setup, span);
  const StagesUV uv = StagesStartUV(setup, span);
  const int32_t maxX = setup.textureWidth - 1, maxY = setup.textureHeight - 1;
  for (uint32_t i = 0; i < span.count; ++i) {
    const float fi = static_cast<float>(i);
    const float w = 1.0f / (span.q + fi * setup.n[0]);
    const float u = (uv.au + fi * uv.du) * w + setup.uOffset;
    const float v = (uv.av + fi * uv.dv) * w + setup.vOffset;
    const int32_t x = std::clamp(RoundToTexel(u), 0, maxX);
    const int32_t y = std::clamp(RoundToTexel(v), 0, maxY);
    span.colours[i] = StagesTexel(setup, x, y);
  }
}

void SampleNearestWrap(const S3DSoftwareSpanSetup &setup, S3DSoftwareSpan &span) {
  StagesDepths(setup, span);
  const StagesUV uv = StagesStartUV(setup, span);
  const int32_t maskX = setup.textureWidth - 1, maskY = setup.textureHeight - 1;
  for (uint32_t i = 0; i < span.count; ++i) {
    const float fi = static_cast<float>(i);
    const float w = 1.0f / (span.q + fi * setup.n[0]);
    const float u = (uv.au + fi * uv.du) * w + setup.uOffset;
    const float v = (uv.av + fi * uv.dv) * w + setup.vOffset;
    span.colours[i] = StagesTexel(setup, RoundToTexel(u) & maskX, RoundToTexel(v) & maskY);
  }
}

void SampleBilinearWrap(const S3DSoftwareSpanSetup &setup, S3DSoftwareSpan &span) {
  StagesDepths(setup, span);
  const StagesUV uv = StagesStartUV(setup, span);
  const int32_t maskX = setup.textureWidth - 1, maskY = setup.textureHeight - 1;
  for (uint32_t i = 0; i < span.count; ++i) {
    const float fi = static_cast<float>(i);
    const float w = 1.0f / (span.q + fi * setup.n[0]);
    const float u = (uv.au + fi * uv.du) * w + setup.uOffset;
    const float v = (uv.av + fi * uv.dv) * w + setup.vOffset;
    const int32_t U = RoundToTexel(u * 256.0f), V = RoundToTexel(v * 256.0f);
    const int32_t x0 = (U >> 8) & maskX, x1 = (x0 + 1) & maskX;
    const int32_t y0 = (V >> 8) & maskY, y1 = (y0 + 1) & maskY;
    const uint32_t fx = static_cast<uint32_t>(U & 255), fy = static_cast<uint32_t>(V & 255);
    const uint32_t t00 = StagesTexel(setup, x0, y0), t10 = StagesTexel(setup, x1, y0);
    const uint32_t t01 = StagesTexel(setup, x0, y1), t11 = StagesTexel(setup, x1, y1);
    uint32_t out = 0;
    for (int c = 0; c < 4; ++c) {
      const int sh = 8 * c;
      const uint32_t row0 = ((((t10 >> sh) & 0xFF) * fx) >> 8) + ((((t00 >> sh) & 0xFF) * (256 - fx)) >> 8);
      const uint32_t row1 = ((((t11 >> sh) & 0xFF) * fx) >> 8) + ((((t01 >> sh) & 0xFF) * (256 - fx)) >> 8);
      out |= (((row1 * fy) >> 8) + ((row0 * (256 - fy)) >> 8)) << sh;
    }
    span.colours[i] = out;
  }
}

void ConvertOpaque(const S3DSoftwareSpanSetup &setup, S3DSoftwareSpan &span) {
  setup.formatInner(setup, span);
  for (uint32_t i = 0; i < span.count; ++i) span.colours[i] |= 0xFF000000u;
}

void ConvertOpaqueBGR(const S3DSoftwareSpanSetup &setup, S3DSoftwareSpan &span) {
  setup.formatInner(setup, span);
  for (uint32_t i = 0; i < span.count; ++i) {
    const uint32_t c = span.colours[i];
    span.colours[i] = 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
  }
}

void ConvertBGR(const S3DSoftwareSpanSetup &setup, S3DSoftwareSpan &span) {
  setup.formatInner(setup, span);
  for (uint32_t i = 0; i < span.count; ++i) {
    const uint32_t c = span.colours[i];
    span.colours[i] = (c & 0xFF000000u) | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
  }
}

void ModulateByVertexColours(const S3DSoftwareSpanSetup &setup, S3DSoftwareSpan &span) {
  setup.modulateInner(setup, span);
  StagesInterpolatePairs(span);
  for (uint32_t i = 0; i < span.count; ++i) {
    const uint32_t t = span.colours[i], base = span.pairs[2 * i], add = span.pairs[2 * i + 1];
    const uint32_t alpha = t >> 24;
    uint32_t out = 0;
    for (int c = 0; c < 4; ++c) {
      const int sh = 8 * c;
      uint32_t value = c < 3 ? ((((t >> sh) & 0xFF) + 1) * ((base >> sh) & 0xFF)) >> 8 : alpha;
      value += ((alpha + 1) * ((add >> sh) & 0xFF)) >> 8;
      out |= std::min<uint32_t>(value, 255) << sh;
    }
    span.colours[i] = out;
  }
}

void ShadeUntextured(const S3DSoftwareSpanSetup &setup, S3DSoftwareSpan &span) {
  StagesDepths(setup, span);
  StagesInterpolatePairs(span);
  for (uint32_t i = 0; i < span.count; ++i) {
    const uint32_t base = span.pairs[2 * i], add = span.pairs[2 * i + 1];
    const uint32_t weight = (base & 0xFF) + 2 * ((base >> 8) & 0xFF) + ((base >> 16) & 0xFF);
    span.colours[i] = (add & 0x00FFFFFF) | (((1023 - weight) >> 2) << 24);
  }
}

void ApplyOpacity(const S3DSoftwareSpanSetup &setup, S3DSoftwareSpan &span) {
  setup.opacityInner(setup, span);
  const uint32_t opacity = static_cast<uint32_t>(setup.opacity);
  for (uint32_t i = 0; i < span.count; ++i) {
    const uint32_t c = span.colours[i];
    span.colours[i] = ((((c & 0xFF) * opacity) >> 8)) | (((((c >> 8) & 0xFF) * opacity) >> 8) << 8) |
                      (((((c >> 16) & 0xFF) * opacity) >> 8) << 16) | ((((c >> 24) * opacity) >> 8) << 24);
  }
}

void WriteNoDepthTest(const S3DSoftwareSpanSetup &, S3DSoftwareSpan &span) { StagesWrite<false, false>(span); }

void WriteDepthTested(const S3DSoftwareSpanSetup &, S3DSoftwareSpan &span) { StagesWrite<true, false>(span); }

void WriteDepthTestedAndStored(const S3DSoftwareSpanSetup &, S3DSoftwareSpan &span) {
  StagesWrite<true, true>(span);
}

}  // namespace S3DSoftwareStages
}  // namespace MovenaGL
