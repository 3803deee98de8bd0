// The AVX2 forms of the straight-alpha and premultiplied over spans (eight pixels a step), of
// the bilinear sampler's fixed-row body (four samples a step) and of the scaled sampler's
// passes (eight columns a step); chosen at run time on processors that have AVX2. Lane for
// lane the same formulas as the SSE2 forms.
#include "common/movenagl/paint/mgl_paint_span_kernels.h"

#include <immintrin.h>

#include "common/movenagl/paint/mgl_scaled_rows.h"

namespace MovenaGL {
namespace PaintSpans {

namespace {

struct Over8Half {
  __m256i front, over;
};

// Each pixel's alpha copied into its four 16-bit lanes.
__attribute__((target("avx2"))) inline __m256i BroadcastAlpha8(__m256i v) {
  return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(v, 0xFF), 0xFF);
}

// Two pixels per 128-bit lane in 16-bit lanes: the premultiplied front (colour x (a + 1) >> 8,
// alpha kept) and that front over the back.
__attribute__((target("avx2"))) inline Over8Half PremultiplyOverHalf(__m256i straight16, __m256i back16) {
  const __m256i alphaMask = _mm256_broadcastsi128_si256(_mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0));
  const __m256i alphaLanes = _mm256_broadcastsi128_si256(_mm_set_epi16(0xFF, 0, 0, 0, 0xFF, 0, 0, 0));
  const __m256i k = _mm256_add_epi16(BroadcastAlpha8(straight16), _mm256_set1_epi16(1));
  const __m256i scaled = _mm256_srli_epi16(_mm256_mullo_epi16(straight16, k), 8);
  const __m256i front = _mm256_or_si256(_mm256_andnot_si256(alphaMask, scaled), _mm256_and_si256(alphaMask, straight16));
  const __m256i rest = _mm256_sub_epi16(_mm256_set1_epi16(256), BroadcastAlpha8(front));
  const __m256i back = _mm256_xor_si256(back16, alphaLanes);  // alpha lane: 255 - back.a
  const __m256i t = _mm256_srli_epi16(_mm256_mullo_epi16(back, rest), 8);
  const __m256i sum = _mm256_add_epi16(_mm256_andnot_si256(alphaMask, front), t);
  return {front, _mm256_xor_si256(sum, alphaLanes)};
}

// Each sample's left and right pixels as 8 bytes: [0 | 1] in lane 0, [2 | 3] in lane 1.
__attribute__((target("avx2"))) inline __m256i SamplePixels4(const uint8_t *row, int64_t c0, int64_t c1, int64_t c2, int64_t c3) {
  const __m128i low = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(row + 4 * c0)),
                                         _mm_loadl_epi64(reinterpret_cast<const __m128i *>(row + 4 * c1)));
  const __m128i high = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(row + 4 * c2)),
                                          _mm_loadl_epi64(reinterpret_cast<const __m128i *>(row + 4 * c3)));
  return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

// Each sample's value across its row, 16-bit lanes [0, 1 | 2, 3]: (c << 8) x w >> 16 is
// c x w >> 8 in one multiply; `ha` and `hb` hold the left and right weights of the first and
// second sample of each lane.
__attribute__((target("avx2"))) inline __m256i RowValues4(__m256i bytes, __m256i ha, __m256i hb) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i wa = _mm256_mulhi_epu16(_mm256_unpacklo_epi8(zero, bytes), ha);
  const __m256i wb = _mm256_mulhi_epu16(_mm256_unpackhi_epi8(zero, bytes), hb);
  return _mm256_add_epi16(_mm256_unpacklo_epi64(wa, wb), _mm256_unpackhi_epi64(wa, wb));
}

// Premultiplied front over back, two pixels per 128-bit lane in 16-bit lanes, as the SSE2
// OverHalf computes it.
__attribute__((target("avx2"))) inline __m256i OverHalf8(__m256i front16, __m256i back16) {
  const __m256i alphaMask = _mm256_broadcastsi128_si256(_mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0));
  const __m256i alphaLanes = _mm256_broadcastsi128_si256(_mm_set_epi16(0xFF, 0, 0, 0, 0xFF, 0, 0, 0));
  const __m256i k = _mm256_sub_epi16(_mm256_set1_epi16(256), BroadcastAlpha8(front16));
  const __m256i back = _mm256_xor_si256(back16, alphaLanes);  // alpha lane: 255 - back.a
  const __m256i t = _mm256_srli_epi16(_mm256_mullo_epi16(back, k), 8);
  const __m256i sum = _mm256_add_epi16(_mm256_andnot_si256(alphaMask, front16), t);
  return _mm256_xor_si256(sum, alphaLanes);
}

// Eight pixels down between two passes, in 16-bit lanes: pixels [0, 1 | 4, 5] in `low`,
// [2, 3 | 6, 7] in `high`, as unpacking the packed result would give them.
// (c << 8) x w >> 16 is c x w >> 8 in one multiply.
struct Down8 {
  __m256i low, high;
};
__attribute__((target("avx2"))) inline Down8 ScaledDown8(const uint32_t *top, const uint32_t *bottom, __m256i topWeight, __m256i fv) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(top));
  const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(bottom));
  return {_mm256_add_epi16(_mm256_mulhi_epu16(_mm256_unpacklo_epi8(zero, t), topWeight), _mm256_mulhi_epu16(_mm256_unpacklo_epi8(zero, b), fv)),
          _mm256_add_epi16(_mm256_mulhi_epu16(_mm256_unpackhi_epi8(zero, t), topWeight), _mm256_mulhi_epu16(_mm256_unpackhi_epi8(zero, b), fv))};
}

}  // namespace

__attribute__((target("avx2"))) uint32_t PremultipliedOverAVX2(uint32_t *d, const uint32_t *p, uint32_t n) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i opaqueAlpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  const __m256i nearOpaque = _mm256_set1_epi32(253);
  uint32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i front = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + i));
    // Alpha 254 or 255 replaces the target; eight such fronts skip the blend.
    const __m256i opaque = _mm256_cmpgt_epi32(_mm256_srli_epi32(front, 24), nearOpaque);
    const __m256i replaced = _mm256_or_si256(front, opaqueAlpha);
    if (_mm256_movemask_epi8(opaque) == -1) {
      _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + i), replaced);
      continue;
    }
    const __m256i back = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(d + i));
    const __m256i lo = OverHalf8(_mm256_unpacklo_epi8(front, zero), _mm256_unpacklo_epi8(back, zero));
    const __m256i hi = OverHalf8(_mm256_unpackhi_epi8(front, zero), _mm256_unpackhi_epi8(back, zero));
    const __m256i result = _mm256_blendv_epi8(_mm256_packus_epi16(lo, hi), replaced, opaque);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + i), result);
  }
  return i;
}

__attribute__((target("avx2"))) uint32_t PremultiplyOverAVX2(uint32_t *d, const uint32_t *straight, uint32_t n) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i opaqueAlpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  const __m256i nearOpaque = _mm256_set1_epi32(253);
  uint32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(straight + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(d + i));
    const Over8Half lo = PremultiplyOverHalf(_mm256_unpacklo_epi8(p, zero), _mm256_unpacklo_epi8(b, zero));
    const Over8Half hi = PremultiplyOverHalf(_mm256_unpackhi_epi8(p, zero), _mm256_unpackhi_epi8(b, zero));
    const __m256i front = _mm256_packus_epi16(lo.front, hi.front);
    const __m256i over = _mm256_packus_epi16(lo.over, hi.over);
    // Alpha 254 or 255 replaces the target, as in the four-pixel form.
    const __m256i opaque = _mm256_cmpgt_epi32(_mm256_srli_epi32(front, 24), nearOpaque);
    const __m256i result = _mm256_blendv_epi8(over, _mm256_or_si256(front, opaqueAlpha), opaque);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + i), result);
  }
  return i;
}

// Four samples a step: lane 0 of each 256-bit value holds the first two, lane 1 the other
// two, each lane computed as SampleRowPairSSE2 computes its pair.
__attribute__((target("avx2"))) uint32_t SampleRowPairAVX2(const uint8_t *rowTop, const uint8_t *rowBottom, uint32_t rowWeight,
                                                           int64_t *position, int64_t step, uint64_t innerWidth, uint32_t *out,
                                                           uint32_t n) {
  const __m256i zero = _mm256_setzero_si256(), full = _mm256_set1_epi16(256);
  const __m256i fv = _mm256_set1_epi16(static_cast<int16_t>(rowWeight));
  const __m256i topWeight = _mm256_sub_epi16(full, fv);
  int64_t u = *position;
  uint32_t i = 0;
  // The low 32 bits of the four positions, which hold their weights.
  __m128i low = _mm_setr_epi32(static_cast<int>(u), static_cast<int>(u + step), static_cast<int>(u + 2 * step), static_cast<int>(u + 3 * step));
  const __m128i advance = _mm_set1_epi32(static_cast<int>(4 * step));
  const __m128i byteMask = _mm_set1_epi32(255);
  while (i + 4 <= n) {
    const int64_t u1 = u + step, u2 = u1 + step, u3 = u2 + step;
    const int64_t c0 = u >> 16, c1 = u1 >> 16, c2 = u2 >> 16, c3 = u3 >> 16;
    // Columns grow or shrink along the span: the first and last inside means all four are.
    if (static_cast<uint64_t>(c0) >= innerWidth || static_cast<uint64_t>(c3) >= innerWidth) break;
    // Each sample's column weight in four 16-bit lanes: [f0, f1 | f2, f3].
    __m128i f4 = _mm_and_si128(_mm_srli_epi32(low, 8), byteMask);
    f4 = _mm_or_si128(f4, _mm_slli_epi32(f4, 16));
    __m256i f = _mm256_cvtepu32_epi64(f4);
    f = _mm256_or_si256(f, _mm256_slli_epi64(f, 32));
    const __m256i g = _mm256_sub_epi16(full, f);
    const __m256i ha = _mm256_unpacklo_epi64(g, f), hb = _mm256_unpackhi_epi64(g, f);
    const __m256i t = RowValues4(SamplePixels4(rowTop, c0, c1, c2, c3), ha, hb);
    const __m256i b = RowValues4(SamplePixels4(rowBottom, c0, c1, c2, c3), ha, hb);
    const __m256i w =
        _mm256_add_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(t, topWeight), 8), _mm256_srli_epi16(_mm256_mullo_epi16(b, fv), 8));
    // packus leaves samples 0 and 1 in the low half of lane 0 and 2 and 3 in that of lane 1.
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(w, zero), _MM_SHUFFLE(3, 1, 2, 0));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm256_castsi256_si128(packed));
    i += 4;
    u = u3 + step;
    low = _mm_add_epi32(low, advance);
  }
  *position = u;
  return i;
}

__attribute__((target("avx2"))) void ScaledRowAcrossAVX2(const uint8_t *row, const MGLScaledGroup *groups, uint32_t count,
                                                         uint32_t *out) {
  const __m256i zero = _mm256_setzero_si256(), full = _mm256_set1_epi16(256);
  const auto *words = reinterpret_cast<const int *>(row);
  for (uint32_t g = 0; g < count; ++g) {
    const MGLScaledGroup &group = groups[g];
    __m256i left, right;
    if (group.window >= 0) {
      // One load of the eight pixels that hold the group's taps, each tap picked from them.
      const __m256i window = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(row + 4 * int64_t{group.window}));
      left = _mm256_permutevar8x32_epi32(window, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(group.windowLeft)));
      right = _mm256_permutevar8x32_epi32(window, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(group.windowRight)));
    } else {
      left = _mm256_i32gather_epi32(words, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(group.left)), 4);
      right = _mm256_i32gather_epi32(words, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(group.right)), 4);
    }
    // The unpacked low halves hold columns [0, 1 | 4, 5], the high ones [2, 3 | 6, 7]: the
    // weights' order. (c << 8) x w >> 16 is c x w >> 8 in one multiply.
    const __m256i wLow = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(group.weight));
    const __m256i wHigh = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(group.weight + 4));
    const __m256i low = _mm256_add_epi16(_mm256_mulhi_epu16(_mm256_unpacklo_epi8(zero, left), _mm256_sub_epi16(full, wLow)),
                                         _mm256_mulhi_epu16(_mm256_unpacklo_epi8(zero, right), wLow));
    const __m256i high = _mm256_add_epi16(_mm256_mulhi_epu16(_mm256_unpackhi_epi8(zero, left), _mm256_sub_epi16(full, wHigh)),
                                          _mm256_mulhi_epu16(_mm256_unpackhi_epi8(zero, right), wHigh));
    // Packing puts the halves back in column order.
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + 8 * g), _mm256_packus_epi16(low, high));
  }
}

__attribute__((target("avx2"))) uint32_t ScaledRowsDownAVX2(const uint32_t *top, const uint32_t *bottom, uint32_t rowWeight,
                                                            uint32_t *out, uint32_t n) {
  const __m256i fv = _mm256_set1_epi16(static_cast<int16_t>(rowWeight));
  const __m256i topWeight = _mm256_sub_epi16(_mm256_set1_epi16(256), fv);
  uint32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const Down8 v = ScaledDown8(top + i, bottom + i, topWeight, fv);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + i), _mm256_packus_epi16(v.low, v.high));
  }
  return i;
}

__attribute__((target("avx2"))) uint32_t ScaledRowsDownOverAVX2(const uint32_t *top, const uint32_t *bottom, uint32_t rowWeight,
                                                                uint32_t *d, uint32_t n) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i fv = _mm256_set1_epi16(static_cast<int16_t>(rowWeight));
  const __m256i topWeight = _mm256_sub_epi16(_mm256_set1_epi16(256), fv);
  const __m256i opaqueAlpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  const __m256i nearOpaque = _mm256_set1_epi32(253);
  uint32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const Down8 v = ScaledDown8(top + i, bottom + i, topWeight, fv);
    const __m256i front = _mm256_packus_epi16(v.low, v.high);
    // As PremultipliedOverAVX2, with the unpacked front the pass down already holds.
    const __m256i opaque = _mm256_cmpgt_epi32(_mm256_srli_epi32(front, 24), nearOpaque);
    const __m256i replaced = _mm256_or_si256(front, opaqueAlpha);
    auto *at = reinterpret_cast<__m256i *>(d + i);
    if (_mm256_movemask_epi8(opaque) == -1) {
      _mm256_storeu_si256(at, replaced);
      continue;
    }
    const __m256i back = _mm256_loadu_si256(at);
    const __m256i lo = OverHalf8(v.low, _mm256_unpacklo_epi8(back, zero));
    const __m256i hi = OverHalf8(v.high, _mm256_unpackhi_epi8(back, zero));
    _mm256_storeu_si256(at, _mm256_blendv_epi8(_mm256_packus_epi16(lo, hi), replaced, opaque));
  }
  return i;
}

}  // namespace PaintSpans
}  // namespace MovenaGL
