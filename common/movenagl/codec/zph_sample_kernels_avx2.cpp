// The AVX2 bodies of the ZPH decoder's pair loops: the dequantisation's double products four
// at a time in one register, and the rounding of eight samples of each channel at once.
#include "common/movenagl/codec/zph_sample_kernels_wide.h"

#if defined(__SSE2__)
#include <immintrin.h>

namespace OLBIN {

namespace {

#define ZPH_AVX2 __attribute__((target("avx2")))

// Four values times the weights' products with the scale, rounded to float: as ScaleFour.
ZPH_AVX2 inline __m128 ScaleFourWide(const int16_t *in, __m256d products) {
  const __m128i words = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(in));
  const __m256d values = _mm256_cvtepi32_pd(_mm_cvtepi16_epi32(words));
  return _mm256_cvtpd_ps(_mm256_mul_pd(values, products));
}

ZPH_AVX2 inline void Turn(const ZPHLaneTurn &turn, __m128 &x, __m128 &y) {
  const __m128 cosine = _mm_loadu_ps(turn.cosine), sine = _mm_loadu_ps(turn.sine);
  const __m128 kept = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i *>(turn.kept)));
  const __m128 nx = _mm_sub_ps(_mm_mul_ps(x, cosine), _mm_mul_ps(y, sine));
  const __m128 ny = _mm_add_ps(_mm_mul_ps(x, sine), _mm_mul_ps(y, cosine));
  x = _mm_or_ps(_mm_and_ps(kept, x), _mm_andnot_ps(kept, nx));
  y = _mm_or_ps(_mm_and_ps(kept, y), _mm_andnot_ps(kept, ny));
}

// RoundFour on eight lanes.
ZPH_AVX2 inline __m256i RoundEight(__m256 v) {
  v = _mm256_and_ps(v, _mm256_cmp_ps(v, v, _CMP_ORD_Q));  // NaN to +0
  const __m256 limit = _mm256_set1_ps(65536.0f);
  v = _mm256_min_ps(_mm256_max_ps(v, _mm256_sub_ps(_mm256_setzero_ps(), limit)), limit);
  const __m256i whole = _mm256_cvttps_epi32(v);
  const __m256 fraction = _mm256_sub_ps(v, _mm256_cvtepi32_ps(whole));
  const __m256i up = _mm256_castps_si256(_mm256_cmp_ps(fraction, _mm256_set1_ps(0.5f), _CMP_GE_OQ));
  const __m256i down = _mm256_castps_si256(_mm256_cmp_ps(fraction, _mm256_set1_ps(-0.5f), _CMP_LE_OQ));
  return _mm256_add_epi32(_mm256_sub_epi32(whole, up), down);
}

}  // namespace

ZPH_AVX2 uint32_t ScaleZPHPairValuesWide(const int16_t *first, const int16_t *second, const float *w, double scale,
                                         uint32_t count, const ZPHLaneTurn &turn, bool turns, float *x, float *y) {
  const __m256d s = _mm256_set1_pd(scale);
  uint32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m256d products = _mm256_mul_pd(_mm256_cvtps_pd(_mm_loadu_ps(w + i)), s);
    __m128 vx = ScaleFourWide(first + i, products), vy = ScaleFourWide(second + i, products);
    if (turns) Turn(turn, vx, vy);
    _mm_storeu_ps(x + i, vx);
    _mm_storeu_ps(y + i, vy);
  }
  return i;
}

ZPH_AVX2 uint32_t ScaleZPHOddPairValuesWide(const int16_t *first, const int16_t *second, const float *w, double scale,
                                            uint32_t count, const ZPHLaneTurn &turn, bool turns, float *x, float *y) {
  const __m256d s = _mm256_set1_pd(scale);
  const __m128 zero = _mm_setzero_ps();
  uint32_t j = 0;
  for (; j + 4 <= count; j += 4) {
    // Weights 2j + 1, 2j + 3, 2j + 5 and 2j + 7.
    const __m128 weights = _mm_shuffle_ps(_mm_loadu_ps(w + 2 * j), _mm_loadu_ps(w + 2 * j + 4), _MM_SHUFFLE(3, 1, 3, 1));
    const __m256d products = _mm256_mul_pd(_mm256_cvtps_pd(weights), s);
    __m128 vx = ScaleFourWide(first + j, products), vy = ScaleFourWide(second + j, products);
    if (turns) Turn(turn, vx, vy);
    _mm_storeu_ps(x + 2 * j, _mm_unpacklo_ps(zero, vx));
    _mm_storeu_ps(x + 2 * j + 4, _mm_unpackhi_ps(zero, vx));
    _mm_storeu_ps(y + 2 * j, _mm_unpacklo_ps(zero, vy));
    _mm_storeu_ps(y + 2 * j + 4, _mm_unpackhi_ps(zero, vy));
  }
  return j;
}

ZPH_AVX2 uint32_t OverlapZPHPairsWide(const float *block, float *overlap, float *t, uint32_t n) {
  // The SSE2 form's shuffles and unpacks work within each 128-bit half, so on eight lanes they
  // take pairs 0, 1, 4, 5 in the low half and 2, 3, 6, 7 in the high one and put every value
  // back where it came from.
  const __m256 half = _mm256_set1_ps(0.5f);
  uint32_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m256 b0 = _mm256_loadu_ps(block + i), b1 = _mm256_loadu_ps(block + i + 8);
    const __m256 x = _mm256_shuffle_ps(b0, b1, _MM_SHUFFLE(2, 0, 2, 0)), y = _mm256_shuffle_ps(b0, b1, _MM_SHUFFLE(3, 1, 3, 1));
    const __m256 p = _mm256_mul_ps(_mm256_add_ps(x, y), half), q = _mm256_mul_ps(_mm256_sub_ps(x, y), half);
    const __m256 o = _mm256_shuffle_ps(_mm256_loadu_ps(overlap + i), _mm256_loadu_ps(overlap + i + 8), _MM_SHUFFLE(2, 0, 2, 0));
    const __m256 plus = _mm256_add_ps(o, q), minus = _mm256_sub_ps(o, q);
    _mm256_storeu_ps(t + i, _mm256_unpacklo_ps(plus, minus));
    _mm256_storeu_ps(t + i + 8, _mm256_unpackhi_ps(plus, minus));
    _mm256_storeu_ps(overlap + i, _mm256_unpacklo_ps(p, q));
    _mm256_storeu_ps(overlap + i + 8, _mm256_unpackhi_ps(p, q));
  }
  return i;
}

ZPH_AVX2 uint64_t UnfoldZPHRunsWide(const uint8_t *high, const uint8_t *low, uint64_t runs, uint64_t runLength, int16_t *out) {
  if (runLength % 16 != 0) return 0;
  const __m256i highByte = _mm256_set1_epi16(static_cast<int16_t>(0xFF00));
  uint64_t r = 0;
  // Tiles of eight runs by sixteen values: the SSE2 form's tile of values i to i + 7 in the low
  // half of each register and the one of values i + 8 to i + 15 in the high half; the
  // unpacks work within each half, so one transpose turns both and each run's sixteen values
  // leave in one store.
  for (; r + 8 <= runs; r += 8) {
    for (uint64_t i = 0; i < runLength; i += 16) {
      __m256i rows[8];
      for (int k = 0; k < 8; ++k) {
        const uint64_t at = (i + k) * runs + r, later = at + 8 * runs;
        const __m128i first = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(low + at)),
                                                _mm_loadl_epi64(reinterpret_cast<const __m128i *>(high + at)));
        const __m128i second = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(low + later)),
                                                 _mm_loadl_epi64(reinterpret_cast<const __m128i *>(high + later)));
        const __m256i pair = _mm256_inserti128_si256(_mm256_castsi128_si256(first), second, 1);
        // The high byte flipped where the low byte's top bit is set.
        const __m256i flip = _mm256_srai_epi16(_mm256_slli_epi16(pair, 8), 15);
        rows[k] = _mm256_xor_si256(pair, _mm256_and_si256(flip, highByte));
      }
      const __m256i a0 = _mm256_unpacklo_epi16(rows[0], rows[1]), a1 = _mm256_unpackhi_epi16(rows[0], rows[1]);
      const __m256i a2 = _mm256_unpacklo_epi16(rows[2], rows[3]), a3 = _mm256_unpackhi_epi16(rows[2], rows[3]);
      const __m256i a4 = _mm256_unpacklo_epi16(rows[4], rows[5]), a5 = _mm256_unpackhi_epi16(rows[4], rows[5]);
      const __m256i a6 = _mm256_unpacklo_epi16(rows[6], rows[7]), a7 = _mm256_unpackhi_epi16(rows[6], rows[7]);
      const __m256i b0 = _mm256_unpacklo_epi32(a0, a2), b1 = _mm256_unpackhi_epi32(a0, a2);
      const __m256i b2 = _mm256_unpacklo_epi32(a1, a3), b3 = _mm256_unpackhi_epi32(a1, a3);
      const __m256i b4 = _mm256_unpacklo_epi32(a4, a6), b5 = _mm256_unpackhi_epi32(a4, a6);
      const __m256i b6 = _mm256_unpacklo_epi32(a5, a7), b7 = _mm256_unpackhi_epi32(a5, a7);
      const __m256i columns[8] = {_mm256_unpacklo_epi64(b0, b4), _mm256_unpackhi_epi64(b0, b4), _mm256_unpacklo_epi64(b1, b5),
                                  _mm256_unpackhi_epi64(b1, b5), _mm256_unpacklo_epi64(b2, b6), _mm256_unpackhi_epi64(b2, b6),
                                  _mm256_unpacklo_epi64(b3, b7), _mm256_unpackhi_epi64(b3, b7)};
      for (int q = 0; q < 8; ++q) _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + (r + q) * runLength + i), columns[q]);
    }
  }
  return r;
}

ZPH_AVX2 uint32_t RoundToSamplePairsWide(const float *left, const float *right, uint32_t count, int16_t *out) {
  uint32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256i l = RoundEight(_mm256_loadu_ps(left + i)), r = RoundEight(_mm256_loadu_ps(right + i));
    // Per 128-bit half: samples 0 and 1 of both channels, then 2 and 3; the pack saturates and
    // leaves them interleaved, the first half's four pairs before the second's.
    const __m256i low = _mm256_unpacklo_epi32(l, r), high = _mm256_unpackhi_epi32(l, r);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + 2 * i), _mm256_packs_epi32(low, high));
  }
  return i;
}

}  // namespace OLBIN

#else

namespace OLBIN {
uint32_t ScaleZPHPairValuesWide(const int16_t *, const int16_t *, const float *, double, uint32_t, const ZPHLaneTurn &, bool, float *,
                                float *) {
  return 0;
}
uint32_t ScaleZPHOddPairValuesWide(const int16_t *, const int16_t *, const float *, double, uint32_t, const ZPHLaneTurn &, bool,
                                   float *, float *) {
  return 0;
}
uint32_t OverlapZPHPairsWide(const float *, float *, float *, uint32_t) { return 0; }
uint64_t UnfoldZPHRunsWide(const uint8_t *, const uint8_t *, uint64_t, uint64_t, int16_t *) { return 0; }
uint32_t RoundToSamplePairsWide(const float *, const float *, uint32_t, int16_t *) { return 0; }
}  // namespace OLBIN

#endif
