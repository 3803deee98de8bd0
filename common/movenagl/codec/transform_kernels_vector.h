// What the vector forms of the integer inverse DCT share: the matrix, its entries in pairs
// for the multiply-add instructions, and the 8 x 8 transpose of 16-bit lanes.
#pragma once

#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace OLBIN {

// Rows x, columns k: close to 16,384 cos(pi (2x + 1) k / 16).
inline constexpr int32_t kInverseMatrix[8][8] = {
    {16385, 16069, 15137, 13623, 11585, 9103, 6271, 3197},
    {16385, 13623, 6271, -3196, -11585, -16069, -15137, -9102},
    {16385, 9103, -6270, -16069, -11585, 3197, 15137, 13623},
    {16385, 3197, -15137, -9102, 11585, 13623, -6270, -16069},
    {16385, -3196, -15137, 9103, 11585, -13623, -6270, 16069},
    {16385, -9102, -6270, 16069, -11585, -3196, 15137, -13623},
    {16385, -13623, 6271, 3197, -11585, 16069, -15137, 9103},
    {16385, -16069, 15137, -13623, 11585, -9102, 6271, -3196},
};

#if defined(__SSE2__)
// 8 x 8 transpose of 16-bit lanes.
inline void TransposeRows8x8(__m128i r[8]) {
  const __m128i a0 = _mm_unpacklo_epi16(r[0], r[1]), a1 = _mm_unpackhi_epi16(r[0], r[1]);
  const __m128i a2 = _mm_unpacklo_epi16(r[2], r[3]), a3 = _mm_unpackhi_epi16(r[2], r[3]);
  const __m128i a4 = _mm_unpacklo_epi16(r[4], r[5]), a5 = _mm_unpackhi_epi16(r[4], r[5]);
  const __m128i a6 = _mm_unpacklo_epi16(r[6], r[7]), a7 = _mm_unpackhi_epi16(r[6], r[7]);
  const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
  const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
  const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
  const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
  r[0] = _mm_unpacklo_epi64(b0, b4);
  r[1] = _mm_unpackhi_epi64(b0, b4);
  r[2] = _mm_unpacklo_epi64(b1, b5);
  r[3] = _mm_unpackhi_epi64(b1, b5);
  r[4] = _mm_unpacklo_epi64(b2, b6);
  r[5] = _mm_unpackhi_epi64(b2, b6);
  r[6] = _mm_unpacklo_epi64(b3, b7);
  r[7] = _mm_unpackhi_epi64(b3, b7);
}

// The matrix's entries in pairs (M[x][k], M[x][k + 1]) for pmaddwd, one vector per x and k / 2.
struct InverseTransformPairs {
  alignas(16) int16_t lanes[8][4][8];
};

constexpr InverseTransformPairs MakeInverseTransformPairs() {
  InverseTransformPairs p{};
  for (int x = 0; x < 8; ++x) {
    for (int k = 0; k < 4; ++k) {
      for (int lane = 0; lane < 4; ++lane) {
        p.lanes[x][k][2 * lane] = static_cast<int16_t>(kInverseMatrix[x][2 * k]);
        p.lanes[x][k][2 * lane + 1] = static_cast<int16_t>(kInverseMatrix[x][2 * k + 1]);
      }
    }
  }
  return p;
}

inline constexpr InverseTransformPairs kInverseTransformPairs = MakeInverseTransformPairs();

// The matrix's entries of even columns are the same in rows x and 7 - x, so the sum over the
// even coefficients is shared by both rows (the sums wrap modulo 2^32, so splitting them into
// an even and an odd part gives the same 32-bit values).
constexpr bool EvenColumnsMirror() {
  for (int x = 0; x < 4; ++x) {
    for (int k = 0; k < 8; k += 2) {
      if (kInverseMatrix[x][k] != kInverseMatrix[7 - x][k]) return false;
    }
  }
  return true;
}
static_assert(EvenColumnsMirror());

// Pairs of even columns (0, 2) and (4, 6) for rows 0 to 3, and of odd columns (1, 3) and
// (5, 7) for every row, for pmaddwd.
struct EvenOddPairs {
  alignas(16) int16_t even[4][2][8];
  alignas(16) int16_t odd[8][2][8];
};

constexpr EvenOddPairs MakeEvenOddPairs() {
  EvenOddPairs p{};
  for (int x = 0; x < 8; ++x) {
    for (int j = 0; j < 2; ++j) {
      for (int lane = 0; lane < 8; lane += 2) {
        if (x < 4) {
          p.even[x][j][lane] = static_cast<int16_t>(kInverseMatrix[x][4 * j]);
          p.even[x][j][lane + 1] = static_cast<int16_t>(kInverseMatrix[x][4 * j + 2]);
        }
        p.odd[x][j][lane] = static_cast<int16_t>(kInverseMatrix[x][4 * j + 1]);
        p.odd[x][j][lane + 1] = static_cast<int16_t>(kInverseMatrix[x][4 * j + 3]);
      }
    }
  }
  return p;
}

inline constexpr EvenOddPairs kEvenOddPairs = MakeEvenOddPairs();

// Sets a block's 64 coefficients to zero with eight vector stores written out: as a loop the
// compiler makes it a memset, expanded to a string store whose start-up costs more than the
// stores.
inline void ClearBlock(int16_t *block) {
  const __m128i zero = _mm_setzero_si128();
  auto *b = reinterpret_cast<__m128i *>(block);
  _mm_storeu_si128(b, zero);
  _mm_storeu_si128(b + 1, zero);
  _mm_storeu_si128(b + 2, zero);
  _mm_storeu_si128(b + 3, zero);
  _mm_storeu_si128(b + 4, zero);
  _mm_storeu_si128(b + 5, zero);
  _mm_storeu_si128(b + 6, zero);
  _mm_storeu_si128(b + 7, zero);
}

// Eight rows of transformed values limited to bytes (packus and packs saturate to exactly the
// two sample ranges) and stored as 8 lines of 8 samples, `pitch` apart; then the block cleared.
inline void StoreSampleRows(const __m128i rows[8], bool unsignedSamples, uint8_t *plane, size_t pitch, int16_t *block) {
  for (int i = 0; i < 8; i += 2) {
    const __m128i two = unsignedSamples ? _mm_packus_epi16(rows[i], rows[i + 1]) : _mm_packs_epi16(rows[i], rows[i + 1]);
    _mm_storel_epi64(reinterpret_cast<__m128i *>(plane + i * pitch), two);
    _mm_storel_epi64(reinterpret_cast<__m128i *>(plane + (i + 1) * pitch), _mm_unpackhi_epi64(two, two));
  }
  ClearBlock(block);
}

#endif

}  // namespace OLBIN
