// What the recursive and the level-by-level cosine transforms share: the constants of the
// four-value leaf, the cosine tables by degree and the fold of a block into its two halves.
#pragma once

#include <cstddef>
#include <cstdint>
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "media/codec_tables.h"

namespace OLBIN {

inline constexpr float kCosPi8 = 0.92387953f;  // cos(pi / 8)
inline constexpr float kSinPi8 = 0.38268343f;  // sin(pi / 8)

// cos((2k + 1) pi / 2N) for N = 2^degree, k < N/2; looked up once, since every level of
// every transform asks.
inline const float *HalfCosines(uint32_t degree) {
  struct Tables {
    const float *byDegree[13];
  };
  static const Tables tables = [] {
    Tables t{};
    for (uint32_t d = 2; d <= 12; ++d) t.byDegree[d] = GetCosineTable(d - 1);
    return t;
  }();
  return tables.byDegree[degree];
}

// scratch[k] = src[k] + src[n - 1 - k], scratch[h + k] = (src[k] - src[n - 1 - k]) x
// cosines[k] for k < h = n / 2: four lanes at a time where h allows, each lane the same
// float operations as the scalar loop.
inline void FoldHalves(const float *src, size_t n, const float *cosines, float *scratch) {
  const size_t h = n / 2;
  size_t k = 0;
#if defined(__SSE2__)
  for (; k + 4 <= h; k += 4) {
    const __m128 a = _mm_loadu_ps(src + k);
    const __m128 b = _mm_shuffle_ps(_mm_loadu_ps(src + n - 4 - k), _mm_loadu_ps(src + n - 4 - k), _MM_SHUFFLE(0, 1, 2, 3));
    _mm_storeu_ps(scratch + k, _mm_add_ps(a, b));
    _mm_storeu_ps(scratch + h + k, _mm_mul_ps(_mm_sub_ps(a, b), _mm_loadu_ps(cosines + k)));
  }
#endif
  for (; k < h; ++k) {
    scratch[k] = src[k] + src[n - 1 - k];
    scratch[h + k] = (src[k] - src[n - 1 - k]) * cosines[k];
  }
}

}  // namespace OLBIN
