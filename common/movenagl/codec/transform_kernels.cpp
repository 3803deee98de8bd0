#include "common/movenagl/codec/transform_kernels.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>

#include <SDL3/SDL_cpuinfo.h>
#endif

#include "common/movenagl/codec/transform_kernels_fold.h"
#include "common/movenagl/codec/transform_kernels_levels.h"
#include "common/movenagl/codec/transform_kernels_wide.h"
#include "common/movenagl/codec/transform_kernels_vector.h"
#include "media/codec_tables.h"

namespace OLBIN {

namespace {

void ForwardRecursive(float *dst, size_t stride, float *src, float *scratch, uint32_t degree) {
  if (degree == 2) {
    const float x0 = src[0], x1 = src[1], x2 = src[2], x3 = src[3];
    const float a = (x0 - x3) * kCosPi8;
    const float b = (x1 - x2) * kSinPi8;
    dst[0] = (x0 + x3 + x1 + x2) * 0.5f;
    dst[2 * stride] = (x0 + x3 - x1 - x2) * kInverseSquareRoot2;
    dst[stride] = a + b;
    dst[3 * stride] = (a - b) * kSquareRoot2 - (a + b);
    return;
  }
  const size_t n = size_t{1} << degree;
  const size_t h = n / 2;
  FoldHalves(src, n, HalfCosines(degree), scratch);
  ForwardRecursive(dst, 2 * stride, scratch, src, degree - 1);
  ForwardRecursive(dst + stride, 2 * stride, scratch + h, src + h, degree - 1);
  float previous = dst[stride] * 2.0f;
  dst[stride] = previous;
  for (size_t k = 1; k < h; ++k) {
    float &odd = dst[(2 * k + 1) * stride];
    odd = odd * 2.0f - previous;
    previous = odd;
  }
}

// Joins the even half (the first h values) and the odd half (the next h) of an n-value
// transform in place, from both ends at once, the pairs from `e` on.
inline void CombineHalves(float *d, size_t h, size_t n, size_t e = 0) {
  for (; e < h / 2; ++e) {
    const float a0 = d[e], a1 = d[h - 1 - e];
    const float b0 = d[h + e], b1 = d[n - 1 - e];
    d[e] = a0 + b0;
    d[n - 1 - e] = a0 - b0;
    d[h - 1 - e] = a1 + b1;
    d[h + e] = a1 - b1;
  }
}

// CombineHalves four values from each end at a time where h allows, each value the same float
// operation as there.
inline void CombineHalvesVector(float *d, size_t h, size_t n, size_t e = 0) {
#if defined(__SSE2__)
  for (; e + 4 <= h / 2; e += 4) {
    const __m128 a0 = _mm_loadu_ps(d + e), b0 = _mm_loadu_ps(d + h + e);
    // a1 and b1 hold d[h - 1 - e - i] and d[n - 1 - e - i] in lane i.
    const __m128 a1 = _mm_shuffle_ps(_mm_loadu_ps(d + h - 4 - e), _mm_loadu_ps(d + h - 4 - e), _MM_SHUFFLE(0, 1, 2, 3));
    const __m128 b1 = _mm_shuffle_ps(_mm_loadu_ps(d + n - 4 - e), _mm_loadu_ps(d + n - 4 - e), _MM_SHUFFLE(0, 1, 2, 3));
    const __m128 lowDifference = _mm_sub_ps(a0, b0), highSum = _mm_add_ps(a1, b1);
    _mm_storeu_ps(d + e, _mm_add_ps(a0, b0));
    _mm_storeu_ps(d + n - 4 - e, _mm_shuffle_ps(lowDifference, lowDifference, _MM_SHUFFLE(0, 1, 2, 3)));
    _mm_storeu_ps(d + h - 4 - e, _mm_shuffle_ps(highSum, highSum, _MM_SHUFFLE(0, 1, 2, 3)));
    _mm_storeu_ps(d + h + e, _mm_sub_ps(a1, b1));
  }
#endif
  CombineHalves(d, h, n, e);
}

// The first step of a level of the inverse: the even values of s into evens, the odd ones
// times the level's cosines into odds, h of each.
inline void SplitEvenOdd(const float *s, const float *cosines, size_t h, float *evens, float *odds, size_t k = 0) {
#if defined(__SSE2__)
  for (; k + 4 <= h; k += 4) {
    const __m128 low = _mm_loadu_ps(s + 2 * k), high = _mm_loadu_ps(s + 2 * k + 4);
    _mm_storeu_ps(evens + k, _mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0)));
    _mm_storeu_ps(odds + k, _mm_mul_ps(_mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1)), _mm_loadu_ps(cosines + k)));
  }
#endif
  for (; k < h; ++k) {
    odds[k] = s[2 * k + 1] * cosines[k];
    evens[k] = s[2 * k];
  }
}

void ForwardContiguous(float *out, float *src, float *scratch, uint32_t degree) {
  ForwardByLevels(&out, &src, &scratch, 1, degree);
}

// With `plain` set, the odd halves go through the recursive forward form as well: the strided
// transforms are the plain reference the tests hold the contiguous ones to.
void InverseRecursive(float *dst, const float *src, size_t stride, float *scratch, uint32_t degree, bool plain) {
  if (degree == 2) {
    const float a = src[0];
    const float b = src[2 * stride] * kInverseSquareRoot2;
    const float x1 = src[stride], x3 = src[3 * stride];
    const float g = x1 * kCosPi8 + x3 * kSinPi8;
    const float h = (x1 * kCosPi8 - x3 * kSinPi8) * kSquareRoot2 - g;
    dst[0] = a + b + g;
    dst[3] = a + b - g;
    dst[1] = a - b + h;
    dst[2] = a - b - h;
    return;
  }
  const size_t n = size_t{1} << degree;
  const size_t h = n / 2;
  InverseRecursive(dst, src, 2 * stride, scratch, degree - 1, plain);
  const float *cosines = HalfCosines(degree);
  for (size_t k = 0; k < h; ++k) scratch[k] = src[(2 * k + 1) * stride] * cosines[k];
  float *b = dst + h;
  if (plain) {
    ForwardRecursive(b, 1, scratch, scratch + h, degree - 1);
    b[0] *= 2.0f;
    for (size_t i = 1; i < h; ++i) b[i] = b[i] * 2.0f - b[i - 1];
  } else {
    float *odd = scratch, *oddScratch = scratch + h;
    ForwardByLevels(&b, &odd, &oddScratch, 1, degree - 1, true);
  }
  CombineHalves(dst, h, n);
}

// InverseRecursive with stride 1 for K transforms of one length side by side, each given as
// (dst, src, scratch) like InverseRecursive's (n floats each, src apart from the other two):
// the K recurrences of the odd half run in one loop, so that the processor overlaps their
// dependency chains. Each level splits its input into the even values, copied together into
// the upper half of dst, and the odd ones, scaled into scratch, so that the next level's K
// transforms again read contiguous inputs. The same float operations in the same order for every
// transform, so the same values.
// kWide takes the AVX2 split and combine (in groups of eight) before the SSE2 ones.
template <int K, bool kWide>
void InverseSideBySide(float *const *dst, const float *const *src, float *const *scratch, uint32_t degree) {
  if (degree == 2) {
    for (int j = 0; j < K; ++j) InverseRecursive(dst[j], src[j], 1, scratch[j], 2, false);
    return;
  }
  const size_t n = size_t{1} << degree;
  const size_t h = n / 2;
  const float *cosines = HalfCosines(degree);
  float *evenOut[K], *oddOut[K], *oddIn[K], *halfScratch[K];
  const float *evenIn[K];
  for (int j = 0; j < K; ++j) {
    const float *s = src[j];
    float *d = dst[j], *t = scratch[j];
    size_t done = 0;
    if constexpr (kWide) done = SplitEvenOddWide(s, cosines, h, d + h, t);
    SplitEvenOdd(s, cosines, h, d + h, t, done);
    // The even half: from dst's upper half into its lower; the odd half: from scratch's lower
    // half into dst's upper, once the even values there are used.
    evenOut[j] = d;
    evenIn[j] = d + h;
    oddOut[j] = d + h;
    oddIn[j] = t;
    halfScratch[j] = t + h;
  }
  InverseSideBySide<K, kWide>(evenOut, evenIn, halfScratch, degree - 1);
  // The odd half's recurrence runs in the forward transform's last pass.
  ForwardByLevels(oddOut, oddIn, halfScratch, K, degree - 1, true);
  for (int j = 0; j < K; ++j) {
    size_t done = 0;
    if constexpr (kWide) done = CombineHalvesWide(dst[j], h, n);
    CombineHalvesVector(dst[j], h, n, done);
  }
}

// The pairing with the carry and the rotation chain over eight values `step` apart.
void LappedForwardLine(float *f, size_t step, float *carry, size_t carryStep) {
  for (size_t j = 0; j < 4; ++j) {
    const float s = f[2 * j * step] + f[(2 * j + 1) * step];
    const float d = f[2 * j * step] - f[(2 * j + 1) * step];
    const float p = carry[(2 * j + 1) * carryStep];
    f[2 * j * step] = (s + p) * 0.5f;
    f[(2 * j + 1) * step] = (s - p) * 0.5f;
    carry[2 * j * carryStep] = s;
    carry[(2 * j + 1) * carryStep] = d;
  }
  const LappedRotation &r1 = kLappedRotations[0];
  const LappedRotation &r2 = kLappedRotations[1];
  const LappedRotation &r3 = kLappedRotations[2];
  float &f1 = f[step], &f3 = f[3 * step], &f5 = f[5 * step], &f7 = f[7 * step];
  const float t = f1 * r1.sine + f3 * r1.cosine;
  f1 = f1 * r1.cosine - f3 * r1.sine;
  const float t2 = t * r2.sine + f5 * r2.cosine;
  f3 = t * r2.cosine - f5 * r2.sine;
  f5 = t2 * r3.cosine - f7 * r3.sine;
  f7 = t2 * r3.sine + f7 * r3.cosine;
}

inline int16_t Narrow(int32_t v) { return static_cast<int16_t>(v); }

// (a x b + c x d) >> 14 with the products' sum wrapping in 32 bits, as the kernels define it.
inline int16_t MixShift14(int32_t a, int32_t b, int32_t c, int32_t d) {
  const uint32_t sum = static_cast<uint32_t>(a) * static_cast<uint32_t>(b) + static_cast<uint32_t>(c) * static_cast<uint32_t>(d);
  return Narrow(static_cast<int32_t>(sum) >> 14);
}

void LappedInverseLine(int16_t *f, size_t step, int16_t *carry, size_t carryStep) {
  const LappedRotation &r1 = kLappedRotations[0];
  const LappedRotation &r2 = kLappedRotations[1];
  const LappedRotation &r3 = kLappedRotations[2];
  int16_t &f1 = f[step], &f3 = f[3 * step], &f5 = f[5 * step], &f7 = f[7 * step];
  const int16_t old5 = f5, old7 = f7;
  f7 = MixShift14(old7, r3.integerCosine, -old5, r3.integerSine);
  int16_t t = MixShift14(old5, r3.integerCosine, old7, r3.integerSine);
  const int16_t old3 = f3;
  f5 = MixShift14(t, r2.integerCosine, -old3, r2.integerSine);
  t = MixShift14(old3, r2.integerCosine, t, r2.integerSine);
  const int16_t old1 = f1;
  f1 = MixShift14(old1, r1.integerCosine, t, r1.integerSine);
  f3 = MixShift14(t, r1.integerCosine, -old1, r1.integerSine);
  for (size_t j = 0; j < 4; ++j) {
    const int32_t e = f[2 * j * step];
    const int32_t o = f[(2 * j + 1) * step];
    const int32_t z = carry[2 * j * carryStep];
    carry[2 * j * carryStep] = Narrow(e + o);
    carry[(2 * j + 1) * carryStep] = Narrow(e - o);
    f[2 * j * step] = Narrow((e - o + z) >> 1);
    f[(2 * j + 1) * step] = Narrow((o - e + z) >> 1);
  }
}

}  // namespace

void ForwardDCT(float *destination, size_t stride, float *source, float *scratch, uint32_t degree) {
  if (degree < 2 || degree > 12) return;
  if (stride == 1) {
    ForwardContiguous(destination, source, scratch, degree);
    return;
  }
  ForwardRecursive(destination, stride, source, scratch, degree);
}

void InverseDCT(float *destination, const float *source, size_t stride, float *scratch, uint32_t degree) {
  if (degree < 2 || degree > 12) return;
  // One transform alone reads its levels' values strided: copying them together measured slower.
  InverseRecursive(destination, source, stride, scratch, degree, stride != 1);
}

namespace {

template <bool kWide>
void InverseDCTPairOf(float *firstDestination, const float *firstSource, float *firstScratch, float *secondDestination,
                      const float *secondSource, float *secondScratch, uint32_t degree) {
  if (degree < 2 || degree > 12) return;
  float *destinations[2] = {firstDestination, secondDestination};
  const float *sources[2] = {firstSource, secondSource};
  float *scratches[2] = {firstScratch, secondScratch};
  InverseSideBySide<2, kWide>(destinations, sources, scratches, degree);
}

}  // namespace

void InverseDCTPairSSE2(float *firstDestination, const float *firstSource, float *firstScratch, float *secondDestination,
                        const float *secondSource, float *secondScratch, uint32_t degree) {
  InverseDCTPairOf<false>(firstDestination, firstSource, firstScratch, secondDestination, secondSource, secondScratch, degree);
}

void InverseDCTPairAVX2(float *firstDestination, const float *firstSource, float *firstScratch, float *secondDestination,
                        const float *secondSource, float *secondScratch, uint32_t degree) {
#if defined(__SSE2__)
  InverseDCTPairOf<true>(firstDestination, firstSource, firstScratch, secondDestination, secondSource, secondScratch, degree);
#else
  InverseDCTPairOf<false>(firstDestination, firstSource, firstScratch, secondDestination, secondSource, secondScratch, degree);
#endif
}

void InverseDCTPair(float *firstDestination, const float *firstSource, float *firstScratch, float *secondDestination,
                    const float *secondSource, float *secondScratch, uint32_t degree) {
  static const bool avx2 = SDL_HasAVX2();
  (avx2 ? InverseDCTPairAVX2 : InverseDCTPairSSE2)(firstDestination, firstSource, firstScratch, secondDestination, secondSource,
                                                   secondScratch, degree);
}

void ForwardDCT8x8(float *block) {
  float transposed[64];
  float row[8];
  float scratch[8];
  for (int r = 0; r < 8; ++r) {
    for (int i = 0; i < 8; ++i) row[i] = block[8 * r + i];
    ForwardRecursive(transposed + r, 8, row, scratch, 3);
  }
  for (int r = 0; r < 8; ++r) {
    for (int i = 0; i < 8; ++i) row[i] = transposed[8 * r + i];
    ForwardRecursive(block + r, 8, row, scratch, 3);
  }
}

void ForwardLOT8x8(float *block, float *rowCarry, float *columnCarry) {
  ForwardDCT8x8(block);
  for (int r = 0; r < 8; ++r) LappedForwardLine(block + 8 * r, 1, rowCarry + 8 * r, 1);
  for (int c = 0; c < 8; ++c) LappedForwardLine(block + c, 8, columnCarry + c, 8);
}

namespace {

// Eight coefficients that are all zero transform to zero: such lines are skipped.
inline bool AllZero(const int16_t *eight) {
  uint64_t a, b;
  std::memcpy(&a, eight, 8);
  std::memcpy(&b, eight + 4, 8);
  return (a | b) == 0;
}

}  // namespace

void InverseDCT8x8Scalar(int16_t *block) {
  int16_t temporary[64];
  for (int v = 0; v < 8; ++v) {
    const int16_t *coefficients = block + 8 * v;
    if (AllZero(coefficients)) {
      for (int x = 0; x < 8; ++x) temporary[8 * x + v] = 0;
      continue;
    }
    for (int x = 0; x < 8; ++x) {
      uint32_t sum = 0;
      for (int k = 0; k < 8; ++k) sum += static_cast<uint32_t>(kInverseMatrix[x][k]) * static_cast<uint32_t>(static_cast<int32_t>(coefficients[k]));
      temporary[8 * x + v] = Narrow(static_cast<int32_t>(sum) >> 14);
    }
  }
  for (int x = 0; x < 8; ++x) {
    const int16_t *t = temporary + 8 * x;
    if (AllZero(t)) {
      for (int y = 0; y < 8; ++y) block[8 * y + x] = 0;
      continue;
    }
    for (int y = 0; y < 8; ++y) {
      uint32_t sum = 0;
      for (int v = 0; v < 8; ++v) sum += static_cast<uint32_t>(kInverseMatrix[y][v]) * static_cast<uint32_t>(static_cast<int32_t>(t[v]));
      block[8 * y + x] = Narrow(static_cast<int32_t>(sum) >> 16);
    }
  }
}

static_assert(kInverseMatrix[0][0] == kInverseDCTFirstEntry);

#if defined(__SSE2__)
namespace {

// The low 16 bits of each lane's sum >> shift, sign-extended in the lane.
template <int kShift>
inline __m128i NarrowLanes(__m128i sum) {
  return _mm_srai_epi32(_mm_slli_epi32(_mm_srai_epi32(sum, kShift), 16), 16);
}

// Lanes 0 to 3 and 4 to 7 of a pass's 32-bit sums, each kept to its low 16 bits (a wrap, not a
// saturation), packed.
template <int kShift>
inline __m128i NarrowPair(__m128i low, __m128i high) {
  return _mm_packs_epi32(NarrowLanes<kShift>(low), NarrowLanes<kShift>(high));
}

// out[x] (lanes over the other index) = narrow((sum over k of M[x][k] in[k]) >> shift), with the
// 32-bit sum wrapping as in the scalar form. Every entry of the matrix lies within 16 bits and
// none is -32768, so each pmaddwd pair sum is exact. Rows x and 7 - x share the sum over the
// even coefficients: 48 multiply-adds a pass instead of 64.
template <int kShift>
inline void InversePass(const __m128i in[8], __m128i out[8]) {
  const __m128i evenLo[2] = {_mm_unpacklo_epi16(in[0], in[2]), _mm_unpacklo_epi16(in[4], in[6])};
  const __m128i evenHi[2] = {_mm_unpackhi_epi16(in[0], in[2]), _mm_unpackhi_epi16(in[4], in[6])};
  const __m128i oddLo[2] = {_mm_unpacklo_epi16(in[1], in[3]), _mm_unpacklo_epi16(in[5], in[7])};
  const __m128i oddHi[2] = {_mm_unpackhi_epi16(in[1], in[3]), _mm_unpackhi_epi16(in[5], in[7])};
  auto sum = [](const __m128i pairs[2], const int16_t (*entries)[8]) {
    const auto *m = reinterpret_cast<const __m128i *>(entries);
    return _mm_add_epi32(_mm_madd_epi16(pairs[0], _mm_load_si128(m)), _mm_madd_epi16(pairs[1], _mm_load_si128(m + 1)));
  };
  for (int x = 0; x < 4; ++x) {
    const __m128i evenSumLo = sum(evenLo, kEvenOddPairs.even[x]), evenSumHi = sum(evenHi, kEvenOddPairs.even[x]);
    out[x] = NarrowPair<kShift>(_mm_add_epi32(evenSumLo, sum(oddLo, kEvenOddPairs.odd[x])),
                                _mm_add_epi32(evenSumHi, sum(oddHi, kEvenOddPairs.odd[x])));
    out[7 - x] = NarrowPair<kShift>(_mm_add_epi32(evenSumLo, sum(oddLo, kEvenOddPairs.odd[7 - x])),
                                    _mm_add_epi32(evenSumHi, sum(oddHi, kEvenOddPairs.odd[7 - x])));
  }
}

// The pass of InverseDCT8x8Corner that goes over the first four coefficients of four
// lines: `pairs01[i]` holds (coefficient 0, coefficient 1) of line i and `pairs23[i]`
// (coefficient 2, coefficient 3), as 32-bit lanes; sum[x] lane i is line i's value x.
inline void CornerPass(__m128i pairs01, __m128i pairs23, __m128i sum[8]) {
  for (int x = 0; x < 8; ++x) {
    const auto *pairs = reinterpret_cast<const __m128i *>(kInverseTransformPairs.lanes[x]);
    sum[x] = _mm_add_epi32(_mm_madd_epi16(pairs01, _mm_load_si128(pairs)), _mm_madd_epi16(pairs23, _mm_load_si128(pairs + 1)));
  }
}

// The corner transform's second pass over four columns: `pairs02[i]` holds (value of row 0,
// value of row 2) of column i and `pairs13[i]` (row 1, row 3); sum[y] lane i is column i's
// output y. Outputs y and 7 - y share the sum over the even rows.
inline void CornerEvenOddPass(__m128i pairs02, __m128i pairs13, __m128i sum[8]) {
  for (int y = 0; y < 4; ++y) {
    const __m128i even = _mm_madd_epi16(pairs02, _mm_load_si128(reinterpret_cast<const __m128i *>(kEvenOddPairs.even[y][0])));
    const __m128i odd = _mm_madd_epi16(pairs13, _mm_load_si128(reinterpret_cast<const __m128i *>(kEvenOddPairs.odd[y][0])));
    const __m128i mirror = _mm_madd_epi16(pairs13, _mm_load_si128(reinterpret_cast<const __m128i *>(kEvenOddPairs.odd[7 - y][0])));
    sum[y] = _mm_add_epi32(even, odd);
    sum[7 - y] = _mm_add_epi32(even, mirror);
  }
}

// InverseDCT8x8Corner's rows of output values, left in registers.
inline void CornerRows(const int16_t *block, __m128i rows[8]) {
  // Rows 0 to 3, coefficients 0 to 3 of each: (k0, k1) and (k2, k3) pairs of the rows in the
  // order 0, 2, 1, 3, so that the first pass's values come out in that order too.
  const __m128i c0 = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(block));
  const __m128i c1 = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(block + 8));
  const __m128i c2 = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(block + 16));
  const __m128i c3 = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(block + 24));
  const __m128i a = _mm_unpacklo_epi32(c0, c2), b = _mm_unpacklo_epi32(c1, c3);
  __m128i first[8];
  CornerPass(_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b), first);  // first[x] lanes: rows 0, 2, 1, 3's value x
  // The first pass's values in pairs of rows (v0, v2) and (v1, v3), one 32-bit lane per x.
  __m128i pairs02[2], pairs13[2];
  for (int half = 0; half < 2; ++half) {
    const __m128i *f = first + 4 * half;
    // Each lane already fits 16 bits, so the saturating packs keep it as it is.
    const __m128i p01 = _mm_shuffle_epi32(_mm_packs_epi32(NarrowLanes<14>(f[0]), NarrowLanes<14>(f[1])), _MM_SHUFFLE(3, 1, 2, 0));
    const __m128i p23 = _mm_shuffle_epi32(_mm_packs_epi32(NarrowLanes<14>(f[2]), NarrowLanes<14>(f[3])), _MM_SHUFFLE(3, 1, 2, 0));
    pairs02[half] = _mm_unpacklo_epi64(p01, p23);
    pairs13[half] = _mm_unpackhi_epi64(p01, p23);
  }
  __m128i low[8], high[8];
  CornerEvenOddPass(pairs02[0], pairs13[0], low);   // low[y] lane x: output row y, columns 0 to 3
  CornerEvenOddPass(pairs02[1], pairs13[1], high);  // columns 4 to 7
  for (int y = 0; y < 8; ++y) rows[y] = _mm_packs_epi32(NarrowLanes<16>(low[y]), NarrowLanes<16>(high[y]));
}

// InverseDCT8x8SSE2's rows of output values, left in registers.
inline void InverseRowsSSE2(const int16_t *block, __m128i r[8]) {
  const auto *rows = reinterpret_cast<const __m128i *>(block);
  __m128i t[8];
  for (int i = 0; i < 8; ++i) r[i] = _mm_loadu_si128(rows + i);
  TransposeRows8x8(r);  // r[k]: coefficient k of every row v
  InversePass<14>(r, t);  // t[x]: the first pass's value x of every row v
  TransposeRows8x8(t);  // t[v]: the values of row v for every x
  InversePass<16>(t, r);  // r[y]: output row y
}

}  // namespace

void InverseDCT8x8CornerSSE2(int16_t *block) {
  __m128i rows[8];
  CornerRows(block, rows);
  auto *out = reinterpret_cast<__m128i *>(block);
  for (int y = 0; y < 8; ++y) _mm_storeu_si128(out + y, rows[y]);
}

void InverseDCT8x8Corner(int16_t *block) {
  static const bool avx2 = SDL_HasAVX2();
  if (avx2) {
    InverseDCT8x8CornerAVX2(block);
  } else {
    InverseDCT8x8CornerSSE2(block);
  }
}

void InverseDCT8x8CornerToSamples(int16_t *block, bool unsignedSamples, uint8_t *plane, size_t pitch) {
  __m128i rows[8];
  CornerRows(block, rows);
  StoreSampleRows(rows, unsignedSamples, plane, pitch, block);
}

void InverseDCT8x8ToSamplesSSE2(int16_t *block, bool unsignedSamples, uint8_t *plane, size_t pitch) {
  __m128i rows[8];
  InverseRowsSSE2(block, rows);
  StoreSampleRows(rows, unsignedSamples, plane, pitch, block);
}

BlockToSamplesFunction ChooseInverseDCT8x8ToSamples(bool corner) {
  const bool avx2 = SDL_HasAVX2();
  if (corner) return avx2 ? &InverseDCT8x8CornerToSamplesAVX2 : &InverseDCT8x8CornerToSamples;
  return avx2 ? &InverseDCT8x8ToSamplesAVX2 : &InverseDCT8x8ToSamplesSSE2;
}

void InverseDCT8x8ToSamples(int16_t *block, bool corner, bool unsignedSamples, uint8_t *plane, size_t pitch) {
  static const bool avx2 = SDL_HasAVX2();
  if (corner) {
    if (avx2) {
      InverseDCT8x8CornerToSamplesAVX2(block, unsignedSamples, plane, pitch);
    } else {
      InverseDCT8x8CornerToSamples(block, unsignedSamples, plane, pitch);
    }
  } else if (avx2) {
    InverseDCT8x8ToSamplesAVX2(block, unsignedSamples, plane, pitch);
  } else {
    InverseDCT8x8ToSamplesSSE2(block, unsignedSamples, plane, pitch);
  }
}

void InverseDCT8x8(int16_t *block) {
  static const bool avx2 = SDL_HasAVX2();
  if (avx2) {
    InverseDCT8x8AVX2(block);
  } else {
    InverseDCT8x8SSE2(block);
  }
}

void InverseDCT8x8SSE2(int16_t *block) {
  __m128i r[8];
  InverseRowsSSE2(block, r);
  auto *rows = reinterpret_cast<__m128i *>(block);
  for (int i = 0; i < 8; ++i) _mm_storeu_si128(rows + i, r[i]);
}
#else
void InverseDCT8x8(int16_t *block) { InverseDCT8x8Scalar(block); }
void InverseDCT8x8Corner(int16_t *block) { InverseDCT8x8Scalar(block); }
void InverseDCT8x8ToSamples(int16_t *block, bool, bool unsignedSamples, uint8_t *plane, size_t pitch) {
  InverseDCT8x8ToSamplesScalar(block, unsignedSamples, plane, pitch);
}
BlockToSamplesFunction ChooseInverseDCT8x8ToSamples(bool) { return &InverseDCT8x8ToSamplesScalar; }
#endif

void InverseDCT8x8ToSamplesScalar(int16_t *block, bool unsignedSamples, uint8_t *plane, size_t pitch) {
  InverseDCT8x8Scalar(block);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const int32_t v = block[8 * y + x];
      plane[y * pitch + x] = unsignedSamples ? static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v)
                                             : static_cast<uint8_t>(static_cast<int8_t>(v < -128 ? -128 : v > 127 ? 127 : v));
    }
  }
  std::memset(block, 0, 64 * sizeof(int16_t));
}

void InverseLOT8x8(int16_t *block, int16_t *rowCarry, int16_t *columnCarry) {
  for (int c = 0; c < 8; ++c) LappedInverseLine(block + c, 8, columnCarry + c, 8);
  for (int r = 0; r < 8; ++r) LappedInverseLine(block + 8 * r, 1, rowCarry + 8 * r, 1);
  InverseDCT8x8(block);
}

}  // namespace OLBIN
