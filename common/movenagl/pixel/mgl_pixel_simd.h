// SSE2 forms of the per-pixel formulas shared by the blend kernels and the painter's span
// stages. Each gives exactly the result of its scalar formula, four pixels at a time.
#pragma once

#include <emmintrin.h>

#include <cstdint>

namespace MovenaGL::PixelSimd {

inline __m128i Load4(const uint32_t *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); }
inline void Store4(uint32_t *p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i *>(p), v); }

// 0x00FF in the alpha lane of each of the two pixels held in 16-bit lanes.
inline __m128i AlphaLanes() { return _mm_set_epi16(0xFF, 0, 0, 0, 0xFF, 0, 0, 0); }
inline __m128i AlphaLaneMask() {
  return _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
}
// Each pixel's alpha copied into its four lanes.
inline __m128i BroadcastAlpha(__m128i v16) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v16, 0xFF), 0xFF); }

// Two pixels: colour = min(front + (back x k >> 8), 255), alpha = 255 - ((255 - back.a) x k >> 8)
// with k = 256 - front.a. Lanes before packing.
inline __m128i OverHalf(__m128i front16, __m128i back16) {
  const __m128i k = _mm_sub_epi16(_mm_set1_epi16(256), BroadcastAlpha(front16));
  const __m128i back = _mm_xor_si128(back16, AlphaLanes());  // alpha lane: 255 - back.a
  const __m128i t = _mm_srli_epi16(_mm_mullo_epi16(back, k), 8);
  const __m128i sum = _mm_add_epi16(_mm_andnot_si128(AlphaLaneMask(), front16), t);
  return _mm_xor_si128(sum, AlphaLanes());  // alpha lane: 255 - t
}

// Premultiplied front over back, four pixels; a transparent-black front leaves the back and
// an opaque one replaces it, as the formula gives.
inline __m128i Over4(__m128i front, __m128i back) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i lo = OverHalf(_mm_unpacklo_epi8(front, zero), _mm_unpacklo_epi8(back, zero));
  const __m128i hi = OverHalf(_mm_unpackhi_epi8(front, zero), _mm_unpackhi_epi8(back, zero));
  return _mm_packus_epi16(lo, hi);
}

// ((d + 1) x s) >> 8 on every byte.
inline __m128i Multiply4(__m128i d, __m128i s) {
  const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16(1);
  const __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_add_epi16(_mm_unpacklo_epi8(d, zero), one),
                                                    _mm_unpacklo_epi8(s, zero)), 8);
  const __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_add_epi16(_mm_unpackhi_epi8(d, zero), one),
                                                    _mm_unpackhi_epi8(s, zero)), 8);
  return _mm_packus_epi16(lo, hi);
}

// Colour channels c x (a + 1) >> 8, alpha kept.
inline __m128i MultiplyAlpha4(__m128i p) {
  const __m128i zero = _mm_setzero_si128();
  auto half = [](__m128i v) {
    const __m128i k = _mm_add_epi16(BroadcastAlpha(v), _mm_set1_epi16(1));
    const __m128i scaled = _mm_srli_epi16(_mm_mullo_epi16(v, k), 8);
    return _mm_or_si128(_mm_andnot_si128(AlphaLaneMask(), scaled), _mm_and_si128(AlphaLaneMask(), v));
  };
  return _mm_packus_epi16(half(_mm_unpacklo_epi8(p, zero)), half(_mm_unpackhi_epi8(p, zero)));
}

// floor((a + b) / 2) on every byte.
inline __m128i FloorAverage(__m128i a, __m128i b) {
  const __m128i half = _mm_and_si128(_mm_srli_epi16(_mm_xor_si128(a, b), 1), _mm_set1_epi8(0x7F));
  return _mm_add_epi8(_mm_and_si128(a, b), half);
}

}  // namespace MovenaGL::PixelSimd
