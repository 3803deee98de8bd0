/*
 * Produces and writes one horizontal run of pixels in stages that share a span. A sampling or
 * untextured shading stage goes first and fills the span's depths and colours; the format, vertex
 * colour, opacity and alpha map stages each call an inner stage through a pointer in the setup,
 * then rework the colours it left. A write stage comes last and puts the colours, by then
 * premultiplied 0xAARRGGBB words, on the target, with or without the depth buffer. Where SSE2 is
 * there, several stages take four pixels at a time and finish the remaining one to three with
 * scalar code, and a run-time switch can turn that off.
 */
#include "common/movenagl/render/software/s3d_software_pixel_stages.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
// Stands for "the vector code is compiled in"; it is undefined again at the end of the file so
// that it stays local to it.
#define S3D_SOFTWARE_VECTOR_STAGES 1
#endif

namespace MovenaGL {
namespace S3DSoftwareStages {

namespace {

// Shared by all threads and read anew by each stage. Relaxed order is enough because no other data
// is published through the flag, and both paths use the same span layout, so a change between two
// stages of one span does no harm to the layout.
std::atomic<bool> stagesVectorPaths{true};

// Without SSE2 the answer is constant false, whatever SetVectorPaths stored.
inline bool StagesUseVector() {
#if defined(S3D_SOFTWARE_VECTOR_STAGES)
  return stagesVectorPaths.load(std::memory_order_relaxed);
#else
  return false;
#endif
}

// Depth of each pixel (camera-space z) from the plane denominator.
inline void StagesDepths(const S3DSoftwareSpanSetup &setup, S3DSoftwareSpan &span) {
  const float nx = setup.n[0];
  for (uint32_t i = 0; i < span.count; ++i) {
    // The denominator is linear along the span. It is worked out from i each time rather than
    // accumulated, so rounding errors do not build up towards the right end.
    const float q = span.q + static_cast<float>(i) * nx;
    span.depths[i] = span.s * (1.0f / q);
  }
}

// Texture coordinates of pixel i in texel units.
struct StagesUV {
  // Numerators of u and v at pixel 0 and their growth per pixel. They are linear in screen space;
  // only after division by the denominator q of the same pixel do they become texture coordinates,
  // and the setup's offsets are added after that division.
  float au, av, du, dv;
};

// Along a span only the a term changes, by d per pixel, so the increments need just the first
// coefficient of each vector while b and s go into the start values.
inline StagesUV StagesStartUV(const S3DSoftwareSpanSetup &setup, const S3DSoftwareSpan &span) {
  StagesUV uv;
  uv.au = setup.uStar[0] * span.a + setup.uStar[1] * span.b + setup.uStar[2] * span.s;
  uv.av = setup.vStar[0] * span.a + setup.vStar[1] * span.b + setup.vStar[2] * span.s;
  uv.du = setup.d * setup.uStar[0];
  uv.dv = setup.d * setup.vStar[0];
  return uv;
}

// Does no bounds check: x and y must already be clamped or masked into the texture. The pitch
// counts bytes, the row offset is taken in 64 bits, and memcpy allows rows that are not aligned to
// four bytes.
inline uint32_t StagesTexel(const S3DSoftwareSpanSetup &setup, int32_t x, int32_t y) {
  uint32_t texel;
  std::memcpy(&texel, setup.texels + static_cast<int64_t>(y) * setup.texturePitch + 4 * static_cast<int64_t>(x), 4);
  return texel;
}

// Gouraud interpolation of both colours of the span's end pairs into span.pairs.
void StagesInterpolatePairsScalar(S3DSoftwareSpan &span) {
  // The span must hold at least one pixel, since its count is the divisor. Channels run with 7
  // fraction bits: from 0 to 255 over 4 pixels, k is 4096 and the step 8160, giving 0, 63, 127 and
  // 191. The right colour belongs to the position just past the last pixel and so is not reached.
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
    // Writes every second word: the base colour (which 0) lands on even entries of pairs and the
    // added colour (which 1) on odd ones. Only three channels are interpolated, so the top byte is
    // always 0, which the modulation relies on to leave alpha alone.
    for (uint32_t i = 0; i < span.count; ++i) {
      const int32_t ii = static_cast<int32_t>(i);
      uint32_t value = 0;
      for (int c = 0; c < 3; ++c) {
        // From 1 to 0 over 100 pixels the step rounds down to -2, so pixel 99 comes to -70 >> 7 =
        // -1. Unclamped, that would set the bits of the higher channels too.
        value |= static_cast<uint32_t>(std::clamp((start[c] + ii * step[c]) >> 7, 0, 255)) << (8 * c);
      }
      out[2 * i] = value;
    }
  }
}

// Source-over for a premultiplied source. Alpha 254 and 255 both count as opaque and replace the
// target. Otherwise the target is weighed by 256 - a: source 128 with alpha 128 over 255 gives 128
// + 127 = 255. A source with alpha 0 but some colour is simply added to the target, which is why
// the sum needs its limit.
inline uint32_t StagesBlend(uint32_t source, uint32_t target) {
  if (source >= 0xFE000000u) return source | 0xFF000000u;
  const uint32_t a = source >> 24;
  uint32_t out = 0;
  for (int c = 0; c < 3; ++c) {
    const uint32_t s = (source >> (8 * c)) & 0xFF, t = (target >> (8 * c)) & 0xFF;
    out |= std::min<uint32_t>(255, s + ((t * (256 - a)) >> 8)) << (8 * c);
  }
  const uint32_t ta = target >> 24;
  // Alpha is computed through its complement so that an opaque target stays exactly 255: 255 - ta
  // is then 0 whatever the source. Over a clear target, alpha 128 gives 255 - 127 = 128.
  out |= (255 - (((255 - ta) * (256 - a)) >> 8)) << 24;
  return out;
}

// Additive blending: the premultiplied source added to the target, every channel saturating.
inline uint32_t StagesAdd(uint32_t source, uint32_t target) {
  uint32_t out = 0;
  for (int c = 0; c < 4; ++c) {
    out |= std::min<uint32_t>(255, ((source >> (8 * c)) & 0xFF) + ((target >> (8 * c)) & 0xFF)) << (8 * c);
  }
  return out;
}

// Storing is only instantiated together with testing: the new depth bits are loaded under kTest,
// so a store without a test would write 0. With kTest false the depth buffer is not touched, and
// from lets the vector version hand over its last pixels.
template <bool kTest, bool kStore, bool kAdd = false>
inline void StagesWriteScalar(S3DSoftwareSpan &span, uint32_t from) {
  uint32_t *target = span.target;
  float *depth = span.depth;
  for (uint32_t i = from; i < span.count; ++i) {
    const uint32_t source = span.colours[i];
    uint32_t newBits = 0;
    if (kTest) {
      uint32_t storedBits;
      std::memcpy(&newBits, &span.depths[i], 4);
      std::memcpy(&storedBits, &depth[i], 4);
      // The smaller depth wins, and an equal one passes, so of two surfaces at the same depth the
      // later drawn one shows.
      if (DepthKey(storedBits) < DepthKey(newBits)) continue;
    }
    // An entirely zero pixel changes nothing on the target. It must also leave before the depth
    // store, or the clear parts of a texture would hide what is drawn behind them later.
    if (source == 0) continue;
    target[i] = kAdd ? StagesAdd(source, target[i]) : StagesBlend(source, target[i]);
    if (kStore) std::memcpy(&depth[i], &newBits, 4);
  }
}


#if defined(S3D_SOFTWARE_VECTOR_STAGES)

// Four pixels at a time; every lane follows the scalar formula exactly.
void StagesInterpolatePairsVector(S3DSoftwareSpan &span) {
  const int32_t k = 16384 / static_cast<int32_t>(span.count);
  const __m128i zero = _mm_setzero_si128();
  const __m128i top = _mm_set1_epi32(255);
  for (int which = 0; which < 2; ++which) {
    const uint32_t left = span.leftPair[which], right = span.rightPair[which];
    __m128i acc[3], step4[3];
    int32_t start[3], step[3];
    for (int c = 0; c < 3; ++c) {
      const int32_t l = static_cast<int32_t>((left >> (8 * c)) & 0xFF);
      const int32_t r = static_cast<int32_t>((right >> (8 * c)) & 0xFF);
      start[c] = l * 128;
      step[c] = (k * (r - l)) >> 7;
      // The accumulator holds the values of pixels i to i + 3, so each round advances it by four
      // steps. All of this is integer arithmetic, so accumulating gives the same numbers as start
      // + i * step.
      acc[c] = _mm_setr_epi32(start[c], start[c] + step[c], start[c] + 2 * step[c], start[c] + 3 * step[c]);
      step4[c] = _mm_set1_epi32(4 * step[c]);
    }
    uint32_t *out = span.pairs + which;
    uint32_t i = 0;
    for (; i + 4 <= span.count; i += 4) {
      __m128i value = zero;
      for (int c = 0; c < 3; ++c) {
        __m128i v = _mm_srai_epi32(acc[c], 7);
        // SSE2 has no signed 32-bit minimum or maximum, so the limits are built from masks: the
        // sign spread over the lane clears negatives, and the comparison below swaps in 255.
        v = _mm_andnot_si128(_mm_srai_epi32(v, 31), v);  // below 0 gives 0
        const __m128i over = _mm_cmpgt_epi32(v, top);
        v = _mm_or_si128(_mm_andnot_si128(over, v), _mm_and_si128(over, top));
        value = _mm_or_si128(value, _mm_slli_epi32(v, 8 * c));
        acc[c] = _mm_add_epi32(acc[c], step4[c]);
      }
      // The results go out one by one because their places in pairs are two words apart; a plain
      // vector store would overwrite the other colour's entries.
      alignas(16) uint32_t lanes[4];
      _mm_store_si128(reinterpret_cast<__m128i *>(lanes), value);
      out[2 * i] = lanes[0];
      out[2 * i + 2] = lanes[1];
      out[2 * i + 4] = lanes[2];
      out[2 * i + 6] = lanes[3];
    }
    // The tail goes back to start and the absolute index i, so it does not depend on the state of
    // the accumulators.
    for (; i < span.count; ++i) {
      const int32_t ii = static_cast<int32_t>(i);
      uint32_t value = 0;
      for (int c = 0; c < 3; ++c) {
        value |= static_cast<uint32_t>(std::clamp((start[c] + ii * step[c]) >> 7, 0, 255)) << (8 * c);
      }
      out[2 * i] = value;
    }
  }
}

// Broadcasts the alpha word of each pixel over its four 16-bit lanes.
inline __m128i StagesAlphaLanes(__m128i wide) {
  wide = _mm_shufflelo_epi16(wide, _MM_SHUFFLE(3, 3, 3, 3));
  return _mm_shufflehi_epi16(wide, _MM_SHUFFLE(3, 3, 3, 3));
}

// Selects the alpha word of each of the two pixels: the bytes of a 0xAARRGGBB word are widened
// from the lowest up, so alpha is the fourth lane of each half.
const __m128i kStagesAlphaLane = _mm_setr_epi16(0, 0, 0, -1, 0, 0, 0, -1);

// Modulation of two pixels held as 16-bit lanes: texel t, base b, add a.
inline __m128i StagesModulateTwo(__m128i t, __m128i b, __m128i a) {
  const __m128i one = _mm_set1_epi16(1);
  const __m128i alpha = StagesAlphaLanes(t);
  // Adding 1 to the texel makes 255 a true identity: 256 * b >> 8 is b. The largest product, 256 *
  // 255 = 65280, still fits an unsigned 16-bit lane, hence the logical shift.
  __m128i colour = _mm_srli_epi16(_mm_mullo_epi16(_mm_add_epi16(t, one), b), 8);
  // Alpha is not multiplied by the base colour; the texel's own value is put back in its lane.
  colour = _mm_or_si128(_mm_andnot_si128(kStagesAlphaLane, colour), _mm_and_si128(kStagesAlphaLane, t));
  const __m128i added = _mm_srli_epi16(_mm_mullo_epi16(_mm_add_epi16(alpha, one), a), 8);
  // The sum can reach 510. It is left unlimited here because the caller's unsigned pack brings
  // each lane down to 255.
  return _mm_add_epi16(colour, added);
}

void StagesModulateVector(S3DSoftwareSpan &span) {
  const __m128i zero = _mm_setzero_si128();
  uint32_t i = 0;
  for (; i + 4 <= span.count; i += 4) {
    // Four texels go with eight words of pairs, which the two shuffles below sort into four base
    // and four added colours.
    const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i *>(span.colours + i));
    const __m128i p0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(span.pairs + 2 * i));
    const __m128i p1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(span.pairs + 2 * i + 4));
    // p0: b0 a0 b1 a1; p1: b2 a2 b3 a3.
    const __m128i bases = _mm_castps_si128(
        _mm_shuffle_ps(_mm_castsi128_ps(p0), _mm_castsi128_ps(p1), _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i adds = _mm_castps_si128(
        _mm_shuffle_ps(_mm_castsi128_ps(p0), _mm_castsi128_ps(p1), _MM_SHUFFLE(3, 1, 3, 1)));
    const __m128i low = StagesModulateTwo(_mm_unpacklo_epi8(t, zero), _mm_unpacklo_epi8(bases, zero),
                                          _mm_unpacklo_epi8(adds, zero));
    const __m128i high = StagesModulateTwo(_mm_unpackhi_epi8(t, zero), _mm_unpackhi_epi8(bases, zero),
                                           _mm_unpackhi_epi8(adds, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(span.colours + i), _mm_packus_epi16(low, high));
  }
  for (; i < span.count; ++i) {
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

// The factor is in 256ths: 256 leaves each byte as it is, and 255 * 256 = 65280 still fits a
// 16-bit lane. The colours are premultiplied, so all four channels take the same factor.
void StagesOpacityVector(S3DSoftwareSpan &span, uint32_t opacity) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i factor = _mm_set1_epi16(static_cast<int16_t>(opacity));
  uint32_t i = 0;
  for (; i + 4 <= span.count; i += 4) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(span.colours + i));
    const __m128i low = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(c, zero), factor), 8);
    const __m128i high = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(c, zero), factor), 8);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(span.colours + i), _mm_packus_epi16(low, high));
  }
  for (; i < span.count; ++i) {
    const uint32_t c = span.colours[i];
    span.colours[i] = ((((c & 0xFF) * opacity) >> 8)) | (((((c >> 8) & 0xFF) * opacity) >> 8) << 8) |
                      (((((c >> 16) & 0xFF) * opacity) >> 8) << 16) | ((((c >> 24) * opacity) >> 8) << 24);
  }
}

// The premultiplied blend of two pixels held as 16-bit lanes.
inline __m128i StagesBlendTwo(__m128i s, __m128i t) {
  // Between 1 and 256, so the products with a byte fit an unsigned 16-bit lane. Colour sums above
  // 255 are left for the saturating pack in the caller.
  const __m128i inverse = _mm_sub_epi16(_mm_set1_epi16(256), StagesAlphaLanes(s));
  const __m128i colour = _mm_add_epi16(s, _mm_srli_epi16(_mm_mullo_epi16(t, inverse), 8));
  const __m128i full = _mm_set1_epi16(255);
  const __m128i alpha = _mm_sub_epi16(full, _mm_srli_epi16(_mm_mullo_epi16(_mm_sub_epi16(full, t), inverse), 8));
  return _mm_or_si128(_mm_andnot_si128(kStagesAlphaLane, colour), _mm_and_si128(kStagesAlphaLane, alpha));
}

// Does the scalar write with masks in place of branches: each lane computes both the opaque and
// the blended result, then picks one or keeps the old target.
template <bool kTest, bool kStore>
void StagesWriteVector(S3DSoftwareSpan &span) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i opaqueAlpha = _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
  const __m128i keyMask = _mm_set1_epi32(0x7FFFFFFF);
  uint32_t i = 0;
  for (; i + 4 <= span.count; i += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i *>(span.colours + i));
    const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i *>(span.target + i));
    __m128i skip = _mm_cmpeq_epi32(s, zero);
    __m128i incoming = zero;
    if (kTest) {
      incoming = _mm_loadu_si128(reinterpret_cast<const __m128i *>(span.depths + i));
      const __m128i stored = _mm_loadu_si128(reinterpret_cast<const __m128i *>(span.depth + i));
      // Turns float bits into integers that sort in the same order as the floats, by flipping the
      // lower 31 bits of negative values. -2.0f becomes 0xBFFFFFFF and -1.0f 0xC07FFFFF, so as
      // signed integers -2 is the smaller; -0.0f becomes -1, just below +0.0f.
      const __m128i storedKey = _mm_xor_si128(stored, _mm_and_si128(_mm_srai_epi32(stored, 31), keyMask));
      const __m128i incomingKey = _mm_xor_si128(incoming, _mm_and_si128(_mm_srai_epi32(incoming, 31), keyMask));
      // A lane is skipped for a zero colour or for a stored depth in front of it, and the same
      // mask guards the colour and the depth store, so the two buffers stay in step.
      skip = _mm_or_si128(skip, _mm_cmplt_epi32(storedKey, incomingKey));
    }
    // Above 253 means 254 or 255, the same threshold as 0xFE000000 in StagesBlend; the two must
    // change together.
    const __m128i opaque = _mm_cmpgt_epi32(_mm_srli_epi32(s, 24), _mm_set1_epi32(253));
    const __m128i blended = _mm_packus_epi16(StagesBlendTwo(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(t, zero)),
                                             StagesBlendTwo(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(t, zero)));
    __m128i written = _mm_or_si128(_mm_and_si128(opaque, _mm_or_si128(s, opaqueAlpha)), _mm_andnot_si128(opaque, blended));
    written = _mm_or_si128(_mm_and_si128(skip, t), _mm_andnot_si128(skip, written));
    // All four target pixels are stored, the skipped ones with the value just read, so pixels that
    // fail the test are rewritten too.
    _mm_storeu_si128(reinterpret_cast<__m128i *>(span.target + i), written);
    if (kStore) {
      const __m128i stored = _mm_loadu_si128(reinterpret_cast<const __m128i *>(span.depth + i));
      const __m128i depth = _mm_or_si128(_mm_and_si128(skip, stored), _mm_andnot_si128(skip, incoming));
      _mm_storeu_si128(reinterpret_cast<__m128i *>(span.depth + i), depth);
    }
  }
  // Takes the pixels after the last full group of four, or the whole span when it is shorter than
  // four.
  StagesWriteScalar<kTest, kStore>(span, i);
}


// Texel coordinates of four pixels from i on, rounded as RoundToTexel rounds, and their depths.
inline void StagesTexelCoordinatesVector(const S3DSoftwareSpanSetup &setup, const S3DSoftwareSpan &span,
                                         const StagesUV &uv, uint32_t i, __m128i *x, __m128i *y) {
  const __m128 fi = _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(static_cast<int32_t>(i)), _mm_setr_epi32(0, 1, 2, 3)));
  const __m128 q = _mm_add_ps(_mm_set1_ps(span.q), _mm_mul_ps(fi, _mm_set1_ps(setup.n[0])));
  // A full division and not the reciprocal estimate, whose lower precision could pick other texels
  // than the scalar path.
  const __m128 w = _mm_div_ps(_mm_set1_ps(1.0f), q);
  // The depths are written as a by-product here, so the vector sampler does not call StagesDepths.
  _mm_storeu_ps(span.depths + i, _mm_mul_ps(_mm_set1_ps(span.s), w));
  const __m128 u = _mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_set1_ps(uv.au), _mm_mul_ps(fi, _mm_set1_ps(uv.du))), w),
                              _mm_set1_ps(setup.uOffset));
  const __m128 v = _mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_set1_ps(uv.av), _mm_mul_ps(fi, _mm_set1_ps(uv.dv))), w),
                              _mm_set1_ps(setup.vOffset));
  auto round = [](__m128 value) {
    const __m128 limit = _mm_set1_ps(1073741824.0f);
    // Truncates, then corrects by the fraction, so halves go away from zero: 2.5 becomes 3 and
    // -2.5 becomes -3.
    const __m128i whole = _mm_cvttps_epi32(value);
    const __m128 fraction = _mm_sub_ps(value, _mm_cvtepi32_ps(whole));
    __m128i r = _mm_sub_epi32(whole, _mm_castps_si128(_mm_cmpge_ps(fraction, _mm_set1_ps(0.5f))));
    r = _mm_add_epi32(r, _mm_castps_si128(_mm_cmple_ps(fraction, _mm_set1_ps(-0.5f))));
    const __m128i high = _mm_castps_si128(_mm_cmpge_ps(value, limit));
    const __m128i low = _mm_castps_si128(_mm_cmple_ps(value, _mm_sub_ps(_mm_setzero_ps(), limit)));
    const __m128i nan = _mm_castps_si128(_mm_cmpunord_ps(value, value));
    // The conversion yields no usable integer for NaN or for values out of range. Those lanes are
    // cleared first; then values from 2^30 up, infinity included, become 2^30, their negatives
    // -2^30, and NaN stays 0.
    r = _mm_andnot_si128(_mm_or_si128(_mm_or_si128(high, low), nan), r);
    r = _mm_or_si128(r, _mm_and_si128(high, _mm_set1_epi32(1073741824)));
    return _mm_or_si128(r, _mm_and_si128(low, _mm_set1_epi32(-1073741824)));
  };
  *x = round(u);
  *y = round(v);
}

// With kWrap the coordinate is masked by size - 1, which repeats the texture only if its sides are
// powers of two: at width 256, -1 & 255 is 255. Without it, coordinates stick to the edge texels.
template <bool kWrap>
void StagesSampleNearestVector(const S3DSoftwareSpanSetup &setup, S3DSoftwareSpan &span) {
  const StagesUV uv = StagesStartUV(setup, span);
  const int32_t limitX = setup.textureWidth - 1, limitY = setup.textureHeight - 1;
  uint32_t i = 0;
  for (; i + 4 <= span.count; i += 4) {
    __m128i xs, ys;
    StagesTexelCoordinatesVector(setup, span, uv, i, &xs, &ys);
    alignas(16) int32_t x[4], y[4];
    _mm_store_si128(reinterpret_cast<__m128i *>(x), xs);
    _mm_store_si128(reinterpret_cast<__m128i *>(y), ys);
    // SSE2 cannot load from four separate addresses, so only the coordinates are computed in
    // parallel and the texels are fetched one at a time.
    for (int k = 0; k < 4; ++k) {
      span.colours[i + k] = kWrap ? StagesTexel(setup, x[k] & limitX, y[k] & limitY)
                                  : StagesTexel(setup, std::clamp(x[k], 0, limitX), std::clamp(y[k], 0, limitY));
    }
  }
  for (; i < span.count; ++i) {
    const float fi = static_cast<float>(i);
    const float q = span.q + fi * setup.n[0];
    span.depths[i] = span.s * (1.0f / q);
    const float w = 1.0f / q;
    const float u = (uv.au + fi * uv.du) * w + setup.uOffset;
    const float v = (uv.av + fi * uv.dv) * w + setup.vOffset;
    span.colours[i] = kWrap ? StagesTexel(setup, RoundToTexel(u) & limitX, RoundToTexel(v) & limitY)
                            : StagesTexel(setup, std::clamp(RoundToTexel(u), 0, limitX),
                                          std::clamp(RoundToTexel(v), 0, limitY));
  }
}
#endif

void StagesInterpolatePairs(S3DSoftwareSpan &span) {
#if defined(S3D_SOFTWARE_VECTOR_STAGES)
  if (StagesUseVector()) {
    StagesInterpolatePairsVector(span);
    return;
  }
#endif
  StagesInterpolatePairsScalar(span);
}

template <bool kTest, bool kStore>
inline void StagesWrite(S3DSoftwareSpan &span) {
#if defined(S3D_SOFTWARE_VECTOR_STAGES)
  if (StagesUseVector()) {
    StagesWriteVector<kTest, kStore>(span);
    return;
  }
#endif
  StagesWriteScalar<kTest, kStore>(span, 0);
}

}  // namespace

// Takes effect with the next stage that looks at the flag; a stage already running keeps the path
// it chose.
void SetVectorPaths(bool enable) { stagesVectorPaths.store(enable, std::memory_order_relaxed); }

// Texels past an edge repeat that edge. On the scalar path the depths are filled in a pass of
// their own, since the stages after this one expect them.
void SampleNearestClamp(const S3DSoftwareSpanSetup &setup, S3DSoftwareSpan &span) {
#if defined(S3D_SOFTWARE_VECTOR_STAGES)
  if (StagesUseVector()) {
    StagesSampleNearestVector<false>(setup, span);
    return;
  }
#endif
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

// Needs texture sides that are powers of two, because wrapping is done with a mask; negative
// coordinates wrap properly as well.
void SampleNearestWrap(const S3DSoftwareSpanSetup &setup, S3DSoftwareSpan &span) {
#if defined(S3D_SOFTWARE_VECTOR_STAGES)
  if (StagesUseVector()) {
    StagesSampleNearestVector<true>(setup, span);
    return;
  }
#endif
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

namespace {

// c × a / 255, rounded to nearest, for bytes.
inline uint32_t StagesTimesAlpha(uint32_t c, uint32_t a) {
  // Gives the rounded quotient without a division: for 200 and 128, x is 25728, and (25728 + 100)
  // >> 8 is 100, where the true value is 100.39.
  const uint32_t x = c * a + 128;
  return (x + (x >> 8)) >> 8;
}

// Alpha 0 turns the whole word into 0, whatever colour the clear texel had, and the write stages
// skip such pixels.
inline uint32_t StagesPremultiply(uint32_t c) {
  const uint32_t a = c >> 24;
  if (a == 255) return c;
  return (c & 0xFF000000u) | (StagesTimesAlpha((c >> 16) & 0xFF, a) << 16) |
         (StagesTimesAlpha((c >> 8) & 0xFF, a) << 8) | StagesTimesAlpha(c & 0xFF, a);
}

// Straight texels are weighed premultiplied: filtered first, a clear texel's colour would bleed
// into its opaque neighbour.
// A clamped texture takes its edge texels past its edges, as a wrapping one its other side.
template <bool kStraight, bool kClamp = false>
void StagesSampleBilinearWrap(const S3DSoftwareSpanSetup &setup, S3DSoftwareSpan &span) {
  StagesDepths(setup, span);
  const StagesUV uv = StagesStartUV(setup, span);
  const int32_t maskX = setup.textureWidth - 1, maskY = setup.textureHeight - 1;
  for (uint32_t i = 0; i < span.count; ++i) {
    const float fi = static_cast<float>(i);
    const float w = 1.0f / (span.q + fi * setup.n[0]);
    const float u = (uv.au + fi * uv.du) * w + setup.uOffset;
    const float v = (uv.av + fi * uv.dv) * w + setup.vOffset;
    // Coordinates in 256ths of a texel, with whole numbers on texel centres: u = 2.5 gives 640,
    // which is texel 2 with weight 128 for texel 3.
    const int32_t U = RoundToTexel(u * 256.0f), V = RoundToTexel(v * 256.0f);
    int32_t x0, x1, y0, y1;
    if constexpr (kClamp) {
      // Both neighbours are clamped separately from the unclamped position, so beyond an edge they
      // become the same edge texel and the fraction no longer matters.
      x0 = std::clamp(U >> 8, 0, maskX), x1 = std::clamp((U >> 8) + 1, 0, maskX);
      y0 = std::clamp(V >> 8, 0, maskY), y1 = std::clamp((V >> 8) + 1, 0, maskY);
    } else {
      // The arithmetic shift rounds down, so negative positions work: u = -0.25 gives U = -64,
      // hence the last texel and fraction 192, that is three quarters of texel 0. The masks need
      // sides that are powers of two.
      x0 = (U >> 8) & maskX, x1 = (x0 + 1) & maskX;
      y0 = (V >> 8) & maskY, y1 = (y0 + 1) & maskY;
    }
    const uint32_t fx = static_cast<uint32_t>(U & 255), fy = static_cast<uint32_t>(V & 255);
    uint32_t t00 = StagesTexel(setup, x0, y0), t10 = StagesTexel(setup, x1, y0);
    uint32_t t01 = StagesTexel(setup, x0, y1), t11 = StagesTexel(setup, x1, y1);
    if constexpr (kStraight) {
      t00 = StagesPremultiply(t00), t10 = StagesPremultiply(t10);
      t01 = StagesPremultiply(t01), t11 = StagesPremultiply(t11);
    }
    uint32_t out = 0;
    for (int c = 0; c < 4; ++c) {
      const int sh = 8 * c;
      // The two weights sum to 256, so a result never exceeds 255 and cannot spill into the next
      // channel. Each product is rounded down on its own: four texels of 255 with fx and fy at 100
      // give rows of 254 and a result of 253.
      const uint32_t row0 = ((((t10 >> sh) & 0xFF) * fx) >> 8) + ((((t00 >> sh) & 0xFF) * (256 - fx)) >> 8);
      const uint32_t row1 = ((((t11 >> sh) & 0xFF) * fx) >> 8) + ((((t01 >> sh) & 0xFF) * (256 - fx)) >> 8);
      out |= (((row1 * fy) >> 8) + ((row0 * (256 - fy)) >> 8)) << sh;
    }
    span.colours[i] = out;
  }
}

}  // namespace

void SampleBilinearWrap(const S3DSoftwareSpanSetup &setup, S3DSoftwareSpan &span) {
  StagesSampleBilinearWrap<false>(setup, span);
}

// The result is premultiplied already; passing it through a premultiplying stage as well would
// apply alpha twice.
void SampleBilinearWrapStraight(const S3DSoftwareSpanSetup &setup, S3DSoftwareSpan &span) {
  StagesSampleBilinearWrap<true>(setup, span);
}

void SampleBilinearClamp(const S3DSoftwareSpanSetup &setup, S3DSoftwareSpan &span) {
  StagesSampleBilinearWrap<false, true>(setup, span);
}

void SampleBilinearClampStraight(const S3DSoftwareSpanSetup &setup, S3DSoftwareSpan &span) {
  StagesSampleBilinearWrap<true, true>(setup, span);
}

// For texels whose top byte is not to be used as alpha. It is set after the inner stage, because
// filtering would lower even a top byte of 255 and so send the pixel through the blend.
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

// Swaps the lowest and third bytes and keeps alpha and green: 0x80112233 becomes 0x80332211. As
// the colour channels are treated alike in sampling, swapping afterwards gives the same result as
// swapping each texel.
void ConvertBGR(const S3DSoftwareSpanSetup &setup, S3DSoftwareSpan &span) {
  setup.formatInner(setup, span);
  for (uint32_t i = 0; i < span.count; ++i) {
    const uint32_t c = span.colours[i];
    span.colours[i] = (c & 0xFF000000u) | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
  }
}

// Premultiplies after the inner stage, which fits an inner stage that returns single texels; mixed
// texels must be premultiplied before they are weighed.
void PremultiplyStraight(const S3DSoftwareSpanSetup &setup, S3DSoftwareSpan &span) {
  setup.formatInner(setup, span);
  for (uint32_t i = 0; i < span.count; ++i) span.colours[i] = StagesPremultiply(span.colours[i]);
}

void PremultiplyStraightBGR(const S3DSoftwareSpanSetup &setup, S3DSoftwareSpan &span) {
  setup.formatInner(setup, span);
  for (uint32_t i = 0; i < span.count; ++i) {
    const uint32_t c = span.colours[i];
    span.colours[i] = StagesPremultiply((c & 0xFF000000u) | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
  }
}

// The base colour scales the texel and the added colour goes on top, weighed by the texel's alpha
// to stay premultiplied: texel 128, base 255, added 64 and alpha 255 give 128 + 64 = 192. A wholly
// clear texel stays 0, since 1 * 255 >> 8 is 0.
void ModulateByVertexColours(const S3DSoftwareSpanSetup &setup, S3DSoftwareSpan &span) {
  setup.modulateInner(setup, span);
  StagesInterpolatePairs(span);
#if defined(S3D_SOFTWARE_VECTOR_STAGES)
  if (StagesUseVector()) {
    StagesModulateVector(span);
    return;
  }
#endif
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
  // There is no sampler ahead of this stage, so it has to fill the depths itself.
  StagesDepths(setup, span);
  StagesInterpolatePairs(span);
  for (uint32_t i = 0; i < span.count; ++i) {
    const uint32_t base = span.pairs[2 * i], add = span.pairs[2 * i + 1];
    // The base colour acts as what the surface lets through, with green counted twice, so the
    // weight runs from 0 to 1020. A white base gives alpha 3 >> 2 = 0 and leaves the target
    // showing; a black one gives 1023 >> 2 = 255 and covers it. The added colour is taken as
    // premultiplied.
    const uint32_t weight = (base & 0xFF) + 2 * ((base >> 8) & 0xFF) + ((base >> 16) & 0xFF);
    span.colours[i] = (add & 0x00FFFFFF) | (((1023 - weight) >> 2) << 24);
  }
}

void ApplyOpacity(const S3DSoftwareSpanSetup &setup, S3DSoftwareSpan &span) {
  setup.opacityInner(setup, span);
  // In 256ths. A faint pixel can be scaled down to 0 in all channels, and then the write stage
  // skips it along with its depth.
  const uint32_t opacity = static_cast<uint32_t>(setup.opacity);
#if defined(S3D_SOFTWARE_VECTOR_STAGES)
  if (StagesUseVector()) {
    StagesOpacityVector(span, opacity);
    return;
  }
#endif
  for (uint32_t i = 0; i < span.count; ++i) {
    const uint32_t c = span.colours[i];
    span.colours[i] = ((((c & 0xFF) * opacity) >> 8)) | (((((c >> 8) & 0xFF) * opacity) >> 8) << 8) |
                      (((((c >> 16) & 0xFF) * opacity) >> 8) << 16) | ((((c >> 24) * opacity) >> 8) << 24);
  }
}

// Reuses the main texture's coordinates, so the map covers the same area. With a map half as wide
// and a scale of 0.5, texel 255 goes to 255.5 * 0.5 - 0.5 = 127.25, hence 127.
void ApplyAlphaMap(const S3DSoftwareSpanSetup &setup, S3DSoftwareSpan &span) {
  setup.alphaInner(setup, span);
  const StagesUV uv = StagesStartUV(setup, span);
  const int32_t maxX = setup.alphaWidth - 1, maxY = setup.alphaHeight - 1;
  for (uint32_t i = 0; i < span.count; ++i) {
    const float fi = static_cast<float>(i);
    const float w = 1.0f / (span.q + fi * setup.n[0]);
    // Texel centres of the two images line up however their sizes differ.
    const float u = ((uv.au + fi * uv.du) * w + setup.uOffset + 0.5f) * setup.alphaScaleU - 0.5f;
    const float v = ((uv.av + fi * uv.dv) * w + setup.vOffset + 0.5f) * setup.alphaScaleV - 0.5f;
    // Clamped whichever way the main texture was sampled: the map itself does not repeat.
    const int32_t x = std::clamp(RoundToTexel(u), 0, maxX);
    const int32_t y = std::clamp(RoundToTexel(v), 0, maxY);
    uint32_t mask;
    std::memcpy(&mask, setup.alphaTexels + static_cast<int64_t>(y) * setup.alphaPitch + 4 * static_cast<int64_t>(x), 4);
    // Only the map's alpha byte counts. It scales all four channels because the colours are
    // premultiplied; 255 leaves them as they are, and 0 clears the pixel so that neither its
    // colour nor its depth gets written.
    const uint32_t a = mask >> 24, c = span.colours[i];
    uint32_t out = 0;
    for (int sh = 0; sh < 32; sh += 8) out |= ((((c >> sh) & 0xFF) * a + 127) / 255) << sh;
    span.colours[i] = out;
  }
}

void WriteNoDepthTest(const S3DSoftwareSpanSetup &, S3DSoftwareSpan &span) { StagesWrite<false, false>(span); }

// Pixels are hidden by what is in the depth buffer but leave it unchanged, so they do not hide
// anything drawn after them.
void WriteDepthTested(const S3DSoftwareSpanSetup &, S3DSoftwareSpan &span) { StagesWrite<true, false>(span); }

void WriteDepthTestedAndStored(const S3DSoftwareSpanSetup &, S3DSoftwareSpan &span) {
  StagesWrite<true, true>(span);
}

// Additive writes call the scalar routine directly, since the vector version only knows the
// source-over blend.
void WriteAddNoDepthTest(const S3DSoftwareSpanSetup &, S3DSoftwareSpan &span) {
  StagesWriteScalar<false, false, true>(span, 0);
}

void WriteAddDepthTested(const S3DSoftwareSpanSetup &, S3DSoftwareSpan &span) {
  StagesWriteScalar<true, false, true>(span, 0);
}

// Pixels that add light also enter their depth, so whatever is drawn behind them afterwards is
// hidden.
void WriteAddDepthTestedAndStored(const S3DSoftwareSpanSetup &, S3DSoftwareSpan &span) {
  StagesWriteScalar<true, true, true>(span, 0);
}

}  // namespace S3DSoftwareStages
}  // namespace MovenaGL

#if defined(S3D_SOFTWARE_VECTOR_STAGES)
#undef S3D_SOFTWARE_VECTOR_STAGES
#endif
