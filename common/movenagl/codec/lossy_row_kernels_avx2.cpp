// The AVX2 forms of the lossy decoder's sample-to-pixel conversions, 32 pixels a step; chosen at
// run time on processors that have AVX2. Lane for lane the SSE2 form's formulas.
#include "common/movenagl/codec/lossy_row_kernels.h"

#if defined(__SSE2__)
#include <immintrin.h>

#include <utility>

namespace OLBIN {

namespace {

__attribute__((target("avx2"))) inline __m256i SignedLow16(__m256i v) { return _mm256_srai_epi16(_mm256_unpacklo_epi8(v, v), 8); }
__attribute__((target("avx2"))) inline __m256i SignedHigh16(__m256i v) { return _mm256_srai_epi16(_mm256_unpackhi_epi8(v, v), 8); }

// Blue, green and red in 16-bit lanes before limiting, as the SSE2 form's ConvertEight.
__attribute__((target("avx2"))) inline void ConvertSixteen(__m256i y, __m256i u, __m256i v, __m256i *b, __m256i *g, __m256i *r) {
  const __m256i seven = _mm256_set1_epi16(7), six = _mm256_set1_epi16(6), three = _mm256_set1_epi16(3);
  *b = _mm256_add_epi16(y, _mm256_srai_epi16(_mm256_mullo_epi16(u, seven), 2));
  *g = _mm256_sub_epi16(y, _mm256_srai_epi16(_mm256_add_epi16(_mm256_mullo_epi16(v, six), _mm256_mullo_epi16(u, three)), 3));
  *r = _mm256_add_epi16(y, _mm256_srai_epi16(_mm256_mullo_epi16(v, three), 1));
}

// The colour-difference terms of ConvertSixteen for difference samples in 16-bit lanes, each
// term in its samples' lane.
__attribute__((target("avx2"))) inline void DifferenceTermsOf(__m256i u, __m256i v, __m256i *blue, __m256i *green, __m256i *red) {
  const __m256i seven = _mm256_set1_epi16(7), six = _mm256_set1_epi16(6), three = _mm256_set1_epi16(3);
  *blue = _mm256_srai_epi16(_mm256_mullo_epi16(u, seven), 2);
  *green = _mm256_srai_epi16(_mm256_add_epi16(_mm256_mullo_epi16(v, six), _mm256_mullo_epi16(u, three)), 3);
  *red = _mm256_srai_epi16(_mm256_mullo_epi16(v, three), 1);
}

__attribute__((target("avx2"))) inline __m256i LoadSigned16(const uint8_t *samples) {
  return _mm256_cvtepi8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(samples)));
}

// The terms of sixteen difference samples in order, each for two neighbouring pixels: unpacking
// a term with itself gives it per pixel in the order that unpacking the luminance with zero
// gives the pixels.
__attribute__((target("avx2"))) inline void DifferenceTerms(const uint8_t *blueDifference, const uint8_t *redDifference, __m256i *blue,
                                                            __m256i *green, __m256i *red) {
  DifferenceTermsOf(LoadSigned16(blueDifference), LoadSigned16(redDifference), blue, green, red);
}

// Limits, interleaves and stores 32 pixels from their blue, green and red values in 16-bit
// lanes (within each 128-bit lane the low eight pixels in b0, g0, r0, the high eight in b1, g1,
// r1, as the SSE2 form has them) and their alpha bytes.
__attribute__((target("avx2"))) inline void StorePixels(__m256i b0, __m256i g0, __m256i r0, __m256i b1, __m256i g1, __m256i r1, __m256i a,
                                                        uint8_t *out, bool swap) {
  __m256i first = _mm256_packus_epi16(b0, b1);
  const __m256i g = _mm256_packus_epi16(g0, g1);
  __m256i third = _mm256_packus_epi16(r0, r1);
  if (swap) std::swap(first, third);
  const __m256i lowPairs = _mm256_unpacklo_epi8(first, g), highPairs = _mm256_unpackhi_epi8(first, g);
  const __m256i lowRest = _mm256_unpacklo_epi8(third, a), highRest = _mm256_unpackhi_epi8(third, a);
  // Pixels [0-3 | 16-19], [4-7 | 20-23], [8-11 | 24-27], [12-15 | 28-31].
  const __m256i p0 = _mm256_unpacklo_epi16(lowPairs, lowRest), p1 = _mm256_unpackhi_epi16(lowPairs, lowRest);
  const __m256i p2 = _mm256_unpacklo_epi16(highPairs, highRest), p3 = _mm256_unpackhi_epi16(highPairs, highRest);
  auto *o = reinterpret_cast<__m256i *>(out);
  _mm256_storeu_si256(o, _mm256_permute2x128_si256(p0, p1, 0x20));
  _mm256_storeu_si256(o + 1, _mm256_permute2x128_si256(p2, p3, 0x20));
  _mm256_storeu_si256(o + 2, _mm256_permute2x128_si256(p0, p1, 0x31));
  _mm256_storeu_si256(o + 3, _mm256_permute2x128_si256(p2, p3, 0x31));
}

// 32 pixels of luminance `y` with DifferenceTerms' terms, each term for two neighbouring pixels.
__attribute__((target("avx2"))) inline void StoreHalfChromaPixels(__m256i y, __m256i blue, __m256i green, __m256i red, __m256i a,
                                                                  uint8_t *out, bool swap) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i low = _mm256_unpacklo_epi8(y, zero), high = _mm256_unpackhi_epi8(y, zero);
  StorePixels(_mm256_add_epi16(low, _mm256_unpacklo_epi16(blue, blue)), _mm256_sub_epi16(low, _mm256_unpacklo_epi16(green, green)),
              _mm256_add_epi16(low, _mm256_unpacklo_epi16(red, red)), _mm256_add_epi16(high, _mm256_unpackhi_epi16(blue, blue)),
              _mm256_sub_epi16(high, _mm256_unpackhi_epi16(green, green)), _mm256_add_epi16(high, _mm256_unpackhi_epi16(red, red)), a,
              out, swap);
}

// The order StoreUnpackedPixels needs its inputs in: dwords 0, 2, 4, 6 in the low lane and 1, 3,
// 5, 7 in the high one (bytes of 32 pixels, or the 16-bit terms of 16 difference samples).
__attribute__((target("avx2"))) inline __m256i SpreadDwords(__m256i v) {
  return _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7));
}

// StoreHalfChromaPixels for luminance, alpha and terms spread by SpreadDwords: packing and
// unpacking within lanes then leaves the pixels in order, so they are stored without the
// lane exchanges.
__attribute__((target("avx2"))) inline void StoreUnpackedPixels(__m256i y, __m256i blue, __m256i green, __m256i red, __m256i a,
                                                                uint8_t *out, bool swap) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i low = _mm256_unpacklo_epi8(y, zero), high = _mm256_unpackhi_epi8(y, zero);
  __m256i first = _mm256_packus_epi16(_mm256_add_epi16(low, _mm256_unpacklo_epi16(blue, blue)),
                                      _mm256_add_epi16(high, _mm256_unpackhi_epi16(blue, blue)));
  const __m256i g = _mm256_packus_epi16(_mm256_sub_epi16(low, _mm256_unpacklo_epi16(green, green)),
                                        _mm256_sub_epi16(high, _mm256_unpackhi_epi16(green, green)));
  __m256i third = _mm256_packus_epi16(_mm256_add_epi16(low, _mm256_unpacklo_epi16(red, red)),
                                      _mm256_add_epi16(high, _mm256_unpackhi_epi16(red, red)));
  if (swap) std::swap(first, third);
  const __m256i lowPairs = _mm256_unpacklo_epi8(first, g), highPairs = _mm256_unpackhi_epi8(first, g);
  const __m256i lowRest = _mm256_unpacklo_epi8(third, a), highRest = _mm256_unpackhi_epi8(third, a);
  auto *o = reinterpret_cast<__m256i *>(out);
  _mm256_storeu_si256(o, _mm256_unpacklo_epi16(lowPairs, lowRest));
  _mm256_storeu_si256(o + 1, _mm256_unpackhi_epi16(lowPairs, lowRest));
  _mm256_storeu_si256(o + 2, _mm256_unpacklo_epi16(highPairs, highRest));
  _mm256_storeu_si256(o + 3, _mm256_unpackhi_epi16(highPairs, highRest));
}

template <bool kHalf>
__attribute__((target("avx2"))) uint32_t ConvertLineAVX2(const uint8_t *luminance, const uint8_t *blueDifference,
                                                         const uint8_t *redDifference, const uint8_t *alpha, uint32_t count,
                                                         uint8_t *out, bool swap) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i opaque = _mm256_set1_epi8(static_cast<char>(0xFF));
  uint32_t i = 0;
  for (; i + 32 <= count; i += 32, out += 128) {
    const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(luminance + i));
    const __m256i a = alpha != nullptr ? _mm256_loadu_si256(reinterpret_cast<const __m256i *>(alpha + i)) : opaque;
    if constexpr (kHalf) {
      // Each difference sample's terms worked out once for its two pixels.
      __m256i blue, green, red;
      DifferenceTerms(blueDifference + i / 2, redDifference + i / 2, &blue, &green, &red);
      StoreHalfChromaPixels(y, blue, green, red, a, out, swap);
    } else {
      const __m256i u = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(blueDifference + i));
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(redDifference + i));
      __m256i b0, g0, r0, b1, g1, r1;
      ConvertSixteen(_mm256_unpacklo_epi8(y, zero), SignedLow16(u), SignedLow16(v), &b0, &g0, &r0);
      ConvertSixteen(_mm256_unpackhi_epi8(y, zero), SignedHigh16(u), SignedHigh16(v), &b1, &g1, &r1);
      StorePixels(b0, g0, r0, b1, g1, r1, a, out, swap);
    }
  }
  return i;
}

}  // namespace

__attribute__((target("avx2"))) uint32_t ConvertSampleLineAVX2(const uint8_t *luminance, const uint8_t *blueDifference,
                                                               const uint8_t *redDifference, const uint8_t *alpha, uint32_t count,
                                                               uint8_t *out, bool swap) {
  return ConvertLineAVX2<false>(luminance, blueDifference, redDifference, alpha, count, out, swap);
}

__attribute__((target("avx2"))) uint32_t ConvertHalfChromaLineAVX2(const uint8_t *luminance, const uint8_t *blueDifference,
                                                                   const uint8_t *redDifference, const uint8_t *alpha, uint32_t count,
                                                                   uint8_t *out, bool swap) {
  return ConvertLineAVX2<true>(luminance, blueDifference, redDifference, alpha, count, out, swap);
}

__attribute__((target("avx2"))) uint32_t ConvertHalfChromaLinePairAVX2(const uint8_t *luminance, size_t luminancePitch,
                                                                       const uint8_t *blueDifference, const uint8_t *redDifference,
                                                                       const uint8_t *alpha, uint32_t count, uint8_t *out,
                                                                       ptrdiff_t outPitch, bool swap) {
  const __m256i opaque = _mm256_set1_epi8(static_cast<char>(0xFF));
  uint8_t *second = out + outPitch;
  uint32_t i = 0;
  for (; i + 32 <= count; i += 32, out += 128, second += 128) {
    // The two lines' pixels share their difference samples' terms, spread once for both.
    __m256i blue, green, red;
    DifferenceTermsOf(SpreadDwords(LoadSigned16(blueDifference + i / 2)), SpreadDwords(LoadSigned16(redDifference + i / 2)), &blue,
                      &green, &red);
    const uint8_t *y = luminance + i;
    const __m256i a0 = alpha != nullptr ? SpreadDwords(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(alpha + i))) : opaque;
    StoreUnpackedPixels(SpreadDwords(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(y))), blue, green, red, a0, out, swap);
    const __m256i a1 =
        alpha != nullptr ? SpreadDwords(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(alpha + luminancePitch + i))) : opaque;
    StoreUnpackedPixels(SpreadDwords(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(y + luminancePitch))), blue, green, red, a1,
                        second, swap);
  }
  return i;
}

}  // namespace OLBIN
#endif
