#include "common/movenagl/codec/transform_kernels_levels.h"

#include <utility>
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "common/movenagl/codec/transform_kernels_fold.h"

namespace OLBIN {

namespace {

#if defined(__SSE2__)
inline __m128 LoadReversed(const float *p) {
  const __m128 v = _mm_loadu_ps(p);
  return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 1, 2, 3));
}

// Two levels of FoldHalves in one pass over a block of m values (m/4 a multiple of 4): the
// block's halves and then each half's halves, the first level's values kept in registers. A
// value at k, h - 1 - k, h + k and m - 1 - k of from gives, lane for lane, both first-level
// values that the second level joins.
inline void FoldTwice(const float *from, size_t m, const float *cosines, const float *halfCosines, float *to) {
  const size_t h = m / 2, q = m / 4;
  for (size_t k = 0; k < q; k += 4) {
    const __m128 a = _mm_loadu_ps(from + k), b = LoadReversed(from + h - 4 - k);
    const __m128 c = _mm_loadu_ps(from + h + k), d = LoadReversed(from + m - 4 - k);
    // First level: sums and differences at k + i (from a, d) and at h - 1 - k - i (from b, c).
    const __m128 sumLow = _mm_add_ps(a, d), sumHigh = _mm_add_ps(b, c);
    const __m128 differenceLow = _mm_mul_ps(_mm_sub_ps(a, d), _mm_loadu_ps(cosines + k));
    const __m128 differenceHigh = _mm_mul_ps(_mm_sub_ps(b, c), LoadReversed(cosines + h - 4 - k));
    // Second level over each half of h values.
    const __m128 second = _mm_loadu_ps(halfCosines + k);
    _mm_storeu_ps(to + k, _mm_add_ps(sumLow, sumHigh));
    _mm_storeu_ps(to + q + k, _mm_mul_ps(_mm_sub_ps(sumLow, sumHigh), second));
    _mm_storeu_ps(to + h + k, _mm_add_ps(differenceLow, differenceHigh));
    _mm_storeu_ps(to + h + q + k, _mm_mul_ps(_mm_sub_ps(differenceLow, differenceHigh), second));
  }
}
#endif

// The four-value transform the levels start from.
inline void LeafBlock(const float *x, float *d) {
  const float x0 = x[0], x1 = x[1], x2 = x[2], x3 = x[3];
  const float a = (x0 - x3) * kCosPi8;
  const float b = (x1 - x2) * kSinPi8;
  d[0] = (x0 + x3 + x1 + x2) * 0.5f;
  d[2] = (x0 + x3 - x1 - x2) * kInverseSquareRoot2;
  d[1] = a + b;
  d[3] = (a - b) * kSquareRoot2 - (a + b);
}

// A block of m = 2h values from its halves' transforms: the even values are the first half's,
// the odd ones the recurrence over the second half's.
inline void JoinBlock(const float *from, float *to, size_t h) {
  float previous = from[h] * 2.0f;
  to[0] = from[0];
  to[1] = previous;
  for (size_t k = 1; k < h; ++k) {
    to[2 * k] = from[k];
    previous = from[h + k] * 2.0f - previous;
    to[2 * k + 1] = previous;
  }
}

#if defined(__SSE2__)
// LeafBlock of four consecutive blocks, one block per lane.
inline void LeafFourBlocks(const float *x, float *d) {
  __m128 x0 = _mm_loadu_ps(x), x1 = _mm_loadu_ps(x + 4), x2 = _mm_loadu_ps(x + 8), x3 = _mm_loadu_ps(x + 12);
  _MM_TRANSPOSE4_PS(x0, x1, x2, x3);
  const __m128 sum03 = _mm_add_ps(x0, x3);
  const __m128 a = _mm_mul_ps(_mm_sub_ps(x0, x3), _mm_set1_ps(kCosPi8));
  const __m128 b = _mm_mul_ps(_mm_sub_ps(x1, x2), _mm_set1_ps(kSinPi8));
  __m128 d0 = _mm_mul_ps(_mm_add_ps(_mm_add_ps(sum03, x1), x2), _mm_set1_ps(0.5f));
  __m128 d2 = _mm_mul_ps(_mm_sub_ps(_mm_sub_ps(sum03, x1), x2), _mm_set1_ps(kInverseSquareRoot2));
  __m128 d1 = _mm_add_ps(a, b);
  __m128 d3 = _mm_sub_ps(_mm_mul_ps(_mm_sub_ps(a, b), _mm_set1_ps(kSquareRoot2)), d1);
  _MM_TRANSPOSE4_PS(d0, d1, d2, d3);
  _mm_storeu_ps(d, d0);
  _mm_storeu_ps(d + 4, d1);
  _mm_storeu_ps(d + 8, d2);
  _mm_storeu_ps(d + 12, d3);
}

// JoinBlock of four blocks of 2h values each (h a multiple of 4), given by their own pointers:
// the four recurrences run in the lanes of one register. A recurrence starts from +0 (v x 2 - 0
// is v x 2, the sign of a zero included).
inline void JoinFourChains(const float *const *from, float *const *to, size_t h) {
  const __m128 two = _mm_set1_ps(2.0f);
  __m128 previous = _mm_setzero_ps();
  for (size_t k = 0; k < h; k += 4) {
    __m128 o0 = _mm_loadu_ps(from[0] + h + k), o1 = _mm_loadu_ps(from[1] + h + k);
    __m128 o2 = _mm_loadu_ps(from[2] + h + k), o3 = _mm_loadu_ps(from[3] + h + k);
    _MM_TRANSPOSE4_PS(o0, o1, o2, o3);  // o_i: value k + i of each block's second half
    o0 = previous = _mm_sub_ps(_mm_mul_ps(o0, two), previous);
    o1 = previous = _mm_sub_ps(_mm_mul_ps(o1, two), previous);
    o2 = previous = _mm_sub_ps(_mm_mul_ps(o2, two), previous);
    o3 = previous = _mm_sub_ps(_mm_mul_ps(o3, two), previous);
    _MM_TRANSPOSE4_PS(o0, o1, o2, o3);  // o_j: odd values k to k + 3 of block j
    const __m128 odd[4] = {o0, o1, o2, o3};
    for (size_t j = 0; j < 4; ++j) {
      const __m128 even = _mm_loadu_ps(from[j] + k);
      _mm_storeu_ps(to[j] + 2 * k, _mm_unpacklo_ps(even, odd[j]));
      _mm_storeu_ps(to[j] + 2 * k + 4, _mm_unpackhi_ps(even, odd[j]));
    }
  }
}

// Four consecutive blocks of 2h values.
inline void JoinFourBlocks(const float *from, float *to, size_t h) {
  const size_t m = 2 * h;
  const float *froms[4] = {from, from + m, from + 2 * m, from + 3 * m};
  float *tos[4] = {to, to + m, to + 2 * m, to + 3 * m};
  JoinFourChains(froms, tos, h);
}
#endif

// JoinBlock of C blocks at once, each given by its own pointers: their recurrences in one loop.
template <int C>
void JoinChains(const float *const *from, float *const *to, size_t h) {
  float previous[C];
  for (int c = 0; c < C; ++c) {
    previous[c] = from[c][h] * 2.0f;
    to[c][0] = from[c][0];
    to[c][1] = previous[c];
  }
  for (size_t k = 1; k < h; ++k) {
    for (int c = 0; c < C; ++c) {
      to[c][2 * k] = from[c][k];
      previous[c] = from[c][h + k] * 2.0f - previous[c];
      to[c][2 * k + 1] = previous[c];
    }
  }
}

// JoinChains for the last level of the inverse transform's odd half, which then runs over the
// joined values a[0] = 2 x[0], a[i] = 2 x[i] - a[i - 1]: both recurrences in one pass.
template <int C>
void JoinChainsAlternating(const float *const *from, float *const *to, size_t h) {
  float previous[C], running[C];
  for (int c = 0; c < C; ++c) {
    previous[c] = from[c][h] * 2.0f;
    running[c] = to[c][0] = from[c][0] * 2.0f;
    running[c] = to[c][1] = previous[c] * 2.0f - running[c];
  }
  for (size_t k = 1; k < h; ++k) {
    for (int c = 0; c < C; ++c) {
      running[c] = to[c][2 * k] = from[c][k] * 2.0f - running[c];
      previous[c] = from[c][h + k] * 2.0f - previous[c];
      running[c] = to[c][2 * k + 1] = previous[c] * 2.0f - running[c];
    }
  }
}

void JoinAllChains(const float *const *from, float *const *to, int chains, size_t h) {
#if defined(__SSE2__)
  if (chains == 4 && h % 4 == 0) return JoinFourChains(from, to, h);
#endif
  switch (chains) {
    case 1: return JoinChains<1>(from, to, h);
    case 2: return JoinChains<2>(from, to, h);
    case 3: return JoinChains<3>(from, to, h);
    default: return JoinChains<4>(from, to, h);
  }
}

}  // namespace

void ForwardByLevels(float *const *out, float *const *src, float *const *scratch, int count, uint32_t degree,
                     bool alternate) {
  const size_t n = size_t{1} << degree;
  // The leaves and every join above them alternate between out and a spare buffer, so that
  // the last join lands in out.
  const uint32_t steps = degree - 1;
  auto target = [&](int j, float *spare, uint32_t step) { return (steps - 1 - step) % 2 == 0 ? out[j] : spare; };
  float *spares[kMaxLevelTransforms];
  const float *current[kMaxLevelTransforms];
  uint32_t step = 1;
  size_t m = 8;
  for (int j = 0; j < count; ++j) {
    // Down: each level folds every block into its two halves, from one buffer into the other.
    float *x = src[j], *y = scratch[j];
    uint32_t d = degree;
#if defined(__SSE2__)
    for (; d >= 4; d -= 2) {
      const size_t size = size_t{1} << d;
      const float *cosines = HalfCosines(d), *halfCosines = HalfCosines(d - 1);
      for (size_t b = 0; b < n; b += size) FoldTwice(x + b, size, cosines, halfCosines, y + b);
      std::swap(x, y);
    }
#endif
    for (; d > 2; --d) {
      const size_t size = size_t{1} << d;
      const float *cosines = HalfCosines(d);
      for (size_t b = 0; b < n; b += size) FoldHalves(x + b, size, cosines, y + b);
      std::swap(x, y);
    }
    spares[j] = y;
    float *to = target(j, y, 0);
    size_t b = 0;
#if defined(__SSE2__)
    for (; b + 16 <= n; b += 16) LeafFourBlocks(x + b, to + b);
#endif
    for (; b < n; b += 4) LeafBlock(x + b, to + b);
    // Up, while a level has at least four blocks.
    step = 1;
    m = 8;
    for (; m <= n / 4; m *= 2, ++step) {
      const float *from = to;
      to = target(j, y, step);
#if defined(__SSE2__)
      for (size_t c = 0; c < n; c += 4 * m) JoinFourBlocks(from + c, to + c, m / 2);
#else
      for (size_t c = 0; c < n; c += m) JoinBlock(from + c, to + c, m / 2);
#endif
    }
    current[j] = to;
  }
  if (degree == 2 && alternate) {
    for (int j = 0; j < count; ++j) {
      float *a = out[j];
      a[0] *= 2.0f;
      for (size_t i = 1; i < n; ++i) a[i] = a[i] * 2.0f - a[i - 1];
    }
  }
  // The last levels (two blocks, then one) of every transform together.
  for (; m <= n; m *= 2, ++step) {
    const float *from[2 * kMaxLevelTransforms];
    float *to[2 * kMaxLevelTransforms];
    int chains = 0;
    for (int j = 0; j < count; ++j) {
      float *next = target(j, spares[j], step);
      for (size_t c = 0; c < n; c += m, ++chains) {
        from[chains] = current[j] + c;
        to[chains] = next + c;
      }
      current[j] = next;
    }
    if (m == n && alternate) {
      if (chains == 1) {
        JoinChainsAlternating<1>(from, to, m / 2);
      } else {
        JoinChainsAlternating<2>(from, to, m / 2);
      }
    } else {
      JoinAllChains(from, to, chains, m / 2);
    }
  }
}

}  // namespace OLBIN
