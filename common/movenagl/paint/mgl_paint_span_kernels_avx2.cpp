// The AVX2 form of the straight-alpha over span, eight pixels a step; chosen at run time on
// processors that have AVX2. Lane for lane the same formulas as the SSE2 helpers.
#include "common/movenagl/paint/mgl_paint_span_kernels.h"

#include <immintrin.h>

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

}  // namespace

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

}  // namespace PaintSpans
}  // namespace MovenaGL
