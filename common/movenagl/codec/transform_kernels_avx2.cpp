// The AVX2 form of the image decoder's integer inverse DCT: both halves of every pass in one
// register, so each pass takes half the multiply-adds of the SSE2 form. Chosen at run time on
// processors that have AVX2; the same 32-bit sums, shifts and 16-bit values as the other forms.
#include "common/movenagl/codec/transform_kernels.h"

#if defined(__SSE2__)
#include <immintrin.h>

#include "common/movenagl/codec/transform_kernels_vector.h"
#include "common/movenagl/codec/transform_kernels_wide.h"

namespace OLBIN {

namespace {

// kEvenOddPairs repeated in both halves of a 256-bit register.
struct EvenOddPairsWide {
  alignas(32) int16_t even[4][2][16];
  alignas(32) int16_t odd[8][2][16];
};

constexpr EvenOddPairsWide MakeEvenOddPairsWide() {
  EvenOddPairsWide p{};
  for (int x = 0; x < 8; ++x) {
    for (int j = 0; j < 2; ++j) {
      for (int lane = 0; lane < 16; ++lane) {
        if (x < 4) p.even[x][j][lane] = kEvenOddPairs.even[x][j][lane % 8];
        p.odd[x][j][lane] = kEvenOddPairs.odd[x][j][lane % 8];
      }
    }
  }
  return p;
}

constexpr EvenOddPairsWide kEvenOddPairsWide = MakeEvenOddPairsWide();

// A pass's input pairs from eight lines of eight values, given as four registers of lines i
// (low half) and i + 4 (high half): per pair of columns (0, 2), (1, 3), (4, 6) and (5, 7) one
// register with that pair of every line in its 32-bit lanes, lines 0 to 3 in the low half.
// The columns are put in pair order within each line, then the lines' 32-bit pairs
// transposed: 20 instructions where a full 8 x 8 transpose and the unpacking of its lines
// into pairs took 36.
__attribute__((target("avx2"))) inline void ColumnPairs(const __m256i lines[4], __m256i even[2], __m256i odd[2]) {
  const __m256i pairOrder = _mm256_setr_epi8(0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15, 0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13,
                                             10, 11, 14, 15);
  // s[i] 32-bit lanes: (0, 2), (1, 3), (4, 6), (5, 7) of line i, then of line i + 4.
  __m256i s[4];
  for (int i = 0; i < 4; ++i) s[i] = _mm256_shuffle_epi8(lines[i], pairOrder);
  const __m256i a = _mm256_unpacklo_epi32(s[0], s[1]), b = _mm256_unpacklo_epi32(s[2], s[3]);
  const __m256i c = _mm256_unpackhi_epi32(s[0], s[1]), d = _mm256_unpackhi_epi32(s[2], s[3]);
  even[0] = _mm256_unpacklo_epi64(a, b);  // (0, 2)
  odd[0] = _mm256_unpackhi_epi64(a, b);   // (1, 3)
  even[1] = _mm256_unpacklo_epi64(c, d);  // (4, 6)
  odd[1] = _mm256_unpackhi_epi64(c, d);   // (5, 7)
}

// Keeps the low 16 bits of each shifted sum (a wrap, not a saturation): a byte shuffle takes
// them into each half's low eight bytes, and a quadword permute joins the two halves.
template <int kShift>
__attribute__((target("avx2"))) inline __m128i NarrowSum(__m256i sum) {
  const __m256i lowHalves = _mm256_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1, 0, 1, 4, 5, 8, 9, 12, 13, -1, -1,
                                             -1, -1, -1, -1, -1, -1);
  const __m256i packed = _mm256_shuffle_epi8(_mm256_srai_epi32(sum, kShift), lowHalves);
  return _mm256_castsi256_si128(_mm256_permute4x64_epi64(packed, _MM_SHUFFLE(3, 1, 2, 0)));
}

// InversePass of the SSE2 form with its input as ColumnPairs gives it: line v's values k as
// in[k][v]; out[x] (lanes over v) = narrow((sum over k of M[x][k] in[k]) >> shift).
template <int kShift>
__attribute__((target("avx2"))) inline void InversePassAVX2(const __m256i lines[4], __m128i out[8]) {
  __m256i even[2], odd[2];
  ColumnPairs(lines, even, odd);
  for (int x = 0; x < 4; ++x) {
    const auto *e = reinterpret_cast<const __m256i *>(kEvenOddPairsWide.even[x]);
    const auto *o = reinterpret_cast<const __m256i *>(kEvenOddPairsWide.odd[x]);
    const auto *mirror = reinterpret_cast<const __m256i *>(kEvenOddPairsWide.odd[7 - x]);
    const __m256i evenSum = _mm256_add_epi32(_mm256_madd_epi16(even[0], _mm256_load_si256(e)), _mm256_madd_epi16(even[1], _mm256_load_si256(e + 1)));
    const __m256i oddSum = _mm256_add_epi32(_mm256_madd_epi16(odd[0], _mm256_load_si256(o)), _mm256_madd_epi16(odd[1], _mm256_load_si256(o + 1)));
    const __m256i mirrorSum =
        _mm256_add_epi32(_mm256_madd_epi16(odd[0], _mm256_load_si256(mirror)), _mm256_madd_epi16(odd[1], _mm256_load_si256(mirror + 1)));
    out[x] = NarrowSum<kShift>(_mm256_add_epi32(evenSum, oddSum));
    out[7 - x] = NarrowSum<kShift>(_mm256_add_epi32(evenSum, mirrorSum));
  }
}

// InverseDCT8x8AVX2's rows of output values, left in registers. The first pass goes along the
// block's rows (line v, values k); its values t[x] (lanes over v) are the second pass's lines.
__attribute__((target("avx2"))) inline void InverseRowsAVX2(const int16_t *block, __m128i r[8]) {
  const auto *rows = reinterpret_cast<const __m128i *>(block);
  __m256i lines[4];
  for (int i = 0; i < 4; ++i) lines[i] = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(rows + i)), _mm_loadu_si128(rows + i + 4), 1);
  __m128i t[8];
  InversePassAVX2<14>(lines, t);  // t[x]: the first pass's value x of every row v
  for (int i = 0; i < 4; ++i) lines[i] = _mm256_inserti128_si256(_mm256_castsi128_si256(t[i]), t[i + 4], 1);
  InversePassAVX2<16>(lines, r);  // r[y]: output row y
}

// The corner transform's first pass takes value x in the low half and x + 4 in the high half:
// the pairs of matrix rows x and x + 4 for coefficients (0, 1) and (2, 3).
struct CornerPairsWide {
  alignas(32) int16_t lanes[4][2][16];
};

constexpr CornerPairsWide MakeCornerPairsWide() {
  CornerPairsWide p{};
  for (int x = 0; x < 4; ++x) {
    for (int k = 0; k < 2; ++k) {
      for (int lane = 0; lane < 8; ++lane) {
        p.lanes[x][k][lane] = kInverseTransformPairs.lanes[x][k][lane];
        p.lanes[x][k][8 + lane] = kInverseTransformPairs.lanes[x + 4][k][lane];
      }
    }
  }
  return p;
}

constexpr CornerPairsWide kCornerPairsWide = MakeCornerPairsWide();

// The low 16 bits of each lane's sum >> shift, as an unsigned value in the lane: packus then
// keeps them exactly, as the wrap to 16 bits asks.
template <int kShift>
__attribute__((target("avx2"))) inline __m256i LowHalvesAVX2(__m256i sum) {
  return _mm256_and_si256(_mm256_srai_epi32(sum, kShift), _mm256_set1_epi32(0xFFFF));
}

// The SSE2 corner transform's steps with its two halves of each pass in one register: the
// same multiply-adds of the same 16-bit values, half as many instructions.
__attribute__((target("avx2"))) inline void CornerRowsAVX2(const int16_t *block, __m128i rows[8]) {
  // Rows 0 to 3, coefficients 0 to 3 of each: (k0, k1) and (k2, k3) pairs of the rows in the
  // order 0, 2, 1, 3, so that the first pass's values come out in that order too.
  const __m128i c0 = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(block));
  const __m128i c1 = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(block + 8));
  const __m128i c2 = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(block + 16));
  const __m128i c3 = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(block + 24));
  const __m128i a = _mm_unpacklo_epi32(c0, c2), b = _mm_unpacklo_epi32(c1, c3);
  const __m256i lines01 = _mm256_broadcastsi128_si256(_mm_unpacklo_epi64(a, b));
  const __m256i lines23 = _mm256_broadcastsi128_si256(_mm_unpackhi_epi64(a, b));
  // first[x] lanes: rows 0, 2, 1, 3's value x (low half) and x + 4 (high half).
  __m256i first[4];
  for (int x = 0; x < 4; ++x) {
    const auto *m = reinterpret_cast<const __m256i *>(kCornerPairsWide.lanes[x]);
    first[x] = LowHalvesAVX2<14>(
        _mm256_add_epi32(_mm256_madd_epi16(lines01, _mm256_load_si256(m)), _mm256_madd_epi16(lines23, _mm256_load_si256(m + 1))));
  }
  // The first pass's values in pairs of rows (v0, v2) and (v1, v3), one 32-bit lane per x:
  // columns 0 to 3 in the low half, 4 to 7 in the high.
  const __m256i p01 = _mm256_shuffle_epi32(_mm256_packus_epi32(first[0], first[1]), _MM_SHUFFLE(3, 1, 2, 0));
  const __m256i p23 = _mm256_shuffle_epi32(_mm256_packus_epi32(first[2], first[3]), _MM_SHUFFLE(3, 1, 2, 0));
  const __m256i pairs02 = _mm256_unpacklo_epi64(p01, p23), pairs13 = _mm256_unpackhi_epi64(p01, p23);
  // Outputs y and 7 - y share the sum over the even rows.
  for (int y = 0; y < 4; ++y) {
    const __m256i even = _mm256_madd_epi16(pairs02, _mm256_load_si256(reinterpret_cast<const __m256i *>(kEvenOddPairsWide.even[y][0])));
    const __m256i odd = _mm256_madd_epi16(pairs13, _mm256_load_si256(reinterpret_cast<const __m256i *>(kEvenOddPairsWide.odd[y][0])));
    const __m256i mirror =
        _mm256_madd_epi16(pairs13, _mm256_load_si256(reinterpret_cast<const __m256i *>(kEvenOddPairsWide.odd[7 - y][0])));
    rows[y] = NarrowSum<16>(_mm256_add_epi32(even, odd));
    rows[7 - y] = NarrowSum<16>(_mm256_add_epi32(even, mirror));
  }
}

}  // namespace

__attribute__((target("avx2"))) void InverseDCT8x8AVX2(int16_t *block) {
  __m128i r[8];
  InverseRowsAVX2(block, r);
  auto *rows = reinterpret_cast<__m128i *>(block);
  for (int i = 0; i < 8; ++i) _mm_storeu_si128(rows + i, r[i]);
}

__attribute__((target("avx2"))) void InverseDCT8x8ToSamplesAVX2(int16_t *block, bool unsignedSamples, uint8_t *plane, size_t pitch) {
  __m128i r[8];
  InverseRowsAVX2(block, r);
  StoreSampleRows(r, unsignedSamples, plane, pitch, block);
}

__attribute__((target("avx2"))) void InverseDCT8x8CornerAVX2(int16_t *block) {
  __m128i r[8];
  CornerRowsAVX2(block, r);
  auto *rows = reinterpret_cast<__m128i *>(block);
  for (int i = 0; i < 8; ++i) _mm_storeu_si128(rows + i, r[i]);
}

__attribute__((target("avx2"))) void InverseDCT8x8CornerToSamplesAVX2(int16_t *block, bool unsignedSamples, uint8_t *plane,
                                                                      size_t pitch) {
  __m128i r[8];
  CornerRowsAVX2(block, r);
  StoreSampleRows(r, unsignedSamples, plane, pitch, block);
}

namespace {

__attribute__((target("avx2"))) inline __m256 Reversed(__m256 v) {
  return _mm256_permutevar8x32_ps(v, _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0));
}

}  // namespace

__attribute__((target("avx2"))) size_t SplitEvenOddWide(const float *s, const float *cosines, size_t h, float *evens, float *odds) {
  size_t k = 0;
  for (; k + 8 <= h; k += 8) {
    const __m256 low = _mm256_loadu_ps(s + 2 * k), high = _mm256_loadu_ps(s + 2 * k + 8);
    // The shuffles work within each 128-bit half: values 0 2 8 10 | 4 6 12 14, put in order by
    // moving the middle pairs.
    const __m256 even = _mm256_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0)), odd = _mm256_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1));
    const __m256 evenInOrder = _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(even), _MM_SHUFFLE(3, 1, 2, 0)));
    const __m256 oddInOrder = _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(odd), _MM_SHUFFLE(3, 1, 2, 0)));
    _mm256_storeu_ps(evens + k, evenInOrder);
    _mm256_storeu_ps(odds + k, _mm256_mul_ps(oddInOrder, _mm256_loadu_ps(cosines + k)));
  }
  return k;
}

__attribute__((target("avx2"))) size_t CombineHalvesWide(float *d, size_t h, size_t n) {
  size_t e = 0;
  for (; e + 8 <= h / 2; e += 8) {
    const __m256 a0 = _mm256_loadu_ps(d + e), b0 = _mm256_loadu_ps(d + h + e);
    // a1 and b1 hold d[h - 1 - e - i] and d[n - 1 - e - i] in lane i.
    const __m256 a1 = Reversed(_mm256_loadu_ps(d + h - 8 - e)), b1 = Reversed(_mm256_loadu_ps(d + n - 8 - e));
    _mm256_storeu_ps(d + e, _mm256_add_ps(a0, b0));
    _mm256_storeu_ps(d + n - 8 - e, Reversed(_mm256_sub_ps(a0, b0)));
    _mm256_storeu_ps(d + h - 8 - e, Reversed(_mm256_add_ps(a1, b1)));
    _mm256_storeu_ps(d + h + e, _mm256_sub_ps(a1, b1));
  }
  return e;
}

}  // namespace OLBIN

#endif
