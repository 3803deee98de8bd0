// The AVX2 forms of the scaled sampler's passes, eight columns a step; chosen at run time on
// processors that have AVX2. Lane for lane the same formulas as the SSE2 forms.
#include <immintrin.h>

#include "common/movenagl/paint/mgl_scaled_rows.h"

namespace MovenaGL {
namespace PaintSpans {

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
  const __m256i zero = _mm256_setzero_si256();
  const __m256i fv = _mm256_set1_epi16(static_cast<int16_t>(rowWeight));
  const __m256i topWeight = _mm256_sub_epi16(_mm256_set1_epi16(256), fv);
  uint32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(top + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(bottom + i));
    const __m256i low = _mm256_add_epi16(_mm256_mulhi_epu16(_mm256_unpacklo_epi8(zero, t), topWeight),
                                         _mm256_mulhi_epu16(_mm256_unpacklo_epi8(zero, b), fv));
    const __m256i high = _mm256_add_epi16(_mm256_mulhi_epu16(_mm256_unpackhi_epi8(zero, t), topWeight),
                                          _mm256_mulhi_epu16(_mm256_unpackhi_epi8(zero, b), fv));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + i), _mm256_packus_epi16(low, high));
  }
  return i;
}

}  // namespace PaintSpans
}  // namespace MovenaGL
