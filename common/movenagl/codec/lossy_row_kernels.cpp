/*
 * Turns decoded 8 x 8 blocks and planar sample lines into bytes ready for output: values are
 * limited, written into a plane, and later joined with colour differences into 4-byte pixels. The
 * scalar functions define the arithmetic, and the vector loops end by handing them the pixels that
 * don't fill a step. With SSE2 the line converters run in a chain: an AVX2 form, if the processor
 * has it, reports how many pixels it did, the SSE2 form goes on from there, and the scalar loop
 * finishes. Without SSE2 the same public names forward to the scalar forms. No state is shared
 * except a stored processor check in each dispatching function.
 */
#include "common/movenagl/codec/lossy_row_kernels.h"

#include <cstring>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>

#include <SDL3/SDL_cpuinfo.h>
#endif

namespace OLBIN {

namespace {

inline uint8_t LimitUnsigned(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }
// The int8_t step keeps the sign pattern in the byte: -200 is limited to -128 and stored as 0x80,
// which the line converters read back as -128.
inline uint8_t LimitSigned(int32_t v) { return static_cast<uint8_t>(static_cast<int8_t>(v < -128 ? -128 : v > 127 ? 127 : v)); }

}  // namespace

// The sample kind is tested once, outside the loops. A value of 300 becomes 255 for unsigned
// samples and 127 for signed ones; -5 becomes 0 or 0xFB.
void LimitBlockSamplesScalar(const int16_t *block, bool unsignedSamples, uint8_t *out) {
  if (unsignedSamples) {
    for (int i = 0; i < 64; ++i) out[i] = LimitUnsigned(block[i]);
  } else {
    for (int i = 0; i < 64; ++i) out[i] = LimitSigned(block[i]);
  }
}

// `limited` is packed, 8 bytes a row, while `plane` has its own line distance. A doubled block
// covers 16 x 16 bytes, so the plane needs 16 lines with 16 writable bytes each from `plane`.
void WriteBlockSamplesScalar(const uint8_t *limited, uint8_t *plane, size_t width, bool doubled) {
  for (size_t r = 0; r < 8; ++r) {
    if (!doubled) {
      std::memcpy(plane + r * width, limited + 8 * r, 8);
      continue;
    }
    uint8_t *line = plane + 2 * r * width;
    for (size_t c = 0; c < 8; ++c) line[2 * c] = line[2 * c + 1] = line[width + 2 * c] = line[width + 2 * c + 1] = limited[8 * r + c];
  }
}

namespace {

// Pixel i takes difference sample i, or i / 2 when `kHalf`.
template <bool kHalf>
void ConvertLineScalar(const uint8_t *luminance, const uint8_t *blueDifference, const uint8_t *redDifference, const uint8_t *alpha,
                       uint32_t count, uint8_t *out, bool swap) {
  for (uint32_t i = 0; i < count; ++i, out += 4) {
    // With kHalf an odd count still reads a difference sample for its last pixel: 5 pixels use
    // samples 0, 0, 1, 1, 2, so the line needs (count + 1) / 2 of them.
    const uint32_t c = kHalf ? i / 2 : i;
    const int32_t y = luminance[i], u = static_cast<int8_t>(blueDifference[c]), v = static_cast<int8_t>(redDifference[c]);
    // The shifts round down for negative sums, and the vector form depends on the same rounding.
    // With y = 100, u = -3, v = 5: blue is 100 + (-21 >> 2) = 94, green 100 - (21 >> 3) = 98 and
    // red 100 + (15 >> 1) = 107.
    const uint8_t b = LimitUnsigned(y + ((7 * u) >> 2));
    const uint8_t g = LimitUnsigned(y - ((6 * v + 3 * u) >> 3));
    const uint8_t r = LimitUnsigned(y + ((3 * v) >> 1));
    out[0] = swap ? r : b;
    out[1] = g;
    out[2] = swap ? b : r;
    out[3] = alpha != nullptr ? alpha[i] : 0xFF;
  }
}

}  // namespace

void ConvertSampleLineScalar(const uint8_t *luminance, const uint8_t *blueDifference, const uint8_t *redDifference,
                             const uint8_t *alpha, uint32_t count, uint8_t *out, bool swap) {
  ConvertLineScalar<false>(luminance, blueDifference, redDifference, alpha, count, out, swap);
}

void ConvertHalfChromaLineScalar(const uint8_t *luminance, const uint8_t *blueDifference, const uint8_t *redDifference,
                                 const uint8_t *alpha, uint32_t count, uint8_t *out, bool swap) {
  ConvertLineScalar<true>(luminance, blueDifference, redDifference, alpha, count, out, swap);
}

void CopyPixelLineScalar(const uint8_t *source, uint32_t count, uint8_t *out, bool swap, bool opaque) {
  for (uint32_t i = 0; i < count; ++i, source += 4, out += 4) {
    // Bytes 0 and 2 are read before anything is written, so the exchange also comes out right when
    // `out` is `source`.
    const uint8_t b0 = source[0], b2 = source[2];
    out[0] = swap ? b2 : b0;
    out[1] = source[1];
    out[2] = swap ? b0 : b2;
    out[3] = opaque ? 0xFF : source[3];
  }
}

#if defined(__SSE2__)

void LimitBlockSamples(const int16_t *block, bool unsignedSamples, uint8_t *out) {
  // packus and packs saturate to exactly the two ranges.
  const auto *in = reinterpret_cast<const __m128i *>(block);
  auto *o = reinterpret_cast<__m128i *>(out);
  // Each step packs sixteen 16-bit values, two vectors, into 16 bytes, so four steps cover the 64
  // samples. The loads and stores are unaligned forms, so neither pointer needs 16-byte alignment.
  for (int i = 0; i < 4; ++i) {
    const __m128i a = _mm_loadu_si128(in + 2 * i), b = _mm_loadu_si128(in + 2 * i + 1);
    _mm_storeu_si128(o + i, unsignedSamples ? _mm_packus_epi16(a, b) : _mm_packs_epi16(a, b));
  }
}

void WriteBlockSamples(const uint8_t *limited, uint8_t *plane, size_t width, bool doubled) {
  if (!doubled) {
    for (size_t r = 0; r < 8; ++r) std::memcpy(plane + r * width, limited + 8 * r, 8);
    return;
  }
  // Two source lines per load; each byte doubled across, each line written twice.
  for (size_t r = 0; r < 8; r += 2) {
    const __m128i two = _mm_loadu_si128(reinterpret_cast<const __m128i *>(limited + 8 * r));
    const __m128i first = _mm_unpacklo_epi8(two, two), second = _mm_unpackhi_epi8(two, two);
    uint8_t *line = plane + 2 * r * width;
    _mm_storeu_si128(reinterpret_cast<__m128i *>(line), first);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(line + width), first);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(line + 2 * width), second);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(line + 3 * width), second);
  }
}

namespace {

// Signed bytes to 16-bit lanes.
inline __m128i SignedLow(__m128i v) { return _mm_srai_epi16(_mm_unpacklo_epi8(v, v), 8); }
// Pairing a byte with itself puts it in the top half of its lane, and the arithmetic shift brings
// it down with its sign: 0xFD becomes 0xFDFD, then 0xFFFD, which is -3.
inline __m128i SignedHigh(__m128i v) { return _mm_srai_epi16(_mm_unpackhi_epi8(v, v), 8); }

// Blue, green and red of eight pixels in 16-bit lanes, before limiting; every intermediate
// fits 16 bits, and srai rounds toward minus infinity as the 32-bit shifts do.
inline void ConvertEight(__m128i y, __m128i u, __m128i v, __m128i *b, __m128i *g, __m128i *r) {
  // The largest products are small: 7 x -128 is -896, and 6v + 3u reaches -1152 at the lowest, so
  // the low 16 bits that mullo keeps are the whole value.
  const __m128i seven = _mm_set1_epi16(7), six = _mm_set1_epi16(6), three = _mm_set1_epi16(3);
  *b = _mm_add_epi16(y, _mm_srai_epi16(_mm_mullo_epi16(u, seven), 2));
  *g = _mm_sub_epi16(y, _mm_srai_epi16(_mm_add_epi16(_mm_mullo_epi16(v, six), _mm_mullo_epi16(u, three)), 3));
  *r = _mm_add_epi16(y, _mm_srai_epi16(_mm_mullo_epi16(v, three), 1));
}

// Sixteen difference samples for pixels i to i + 15: loaded, or eight loaded and each doubled.
template <bool kHalf>
inline __m128i LoadDifferences(const uint8_t *differences, uint32_t i) {
  // For half resolution only eight bytes are read, since sixteen could run past the end of the
  // shorter line. Pixels 16 to 31 take samples 8 to 15, each twice; i has to be even for the pairs
  // to line up.
  if constexpr (kHalf) {
    const __m128i eight = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(differences + i / 2));
    return _mm_unpacklo_epi8(eight, eight);
  } else {
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(differences + i));
  }
}

template <bool kHalf>
void ConvertLineSSE2(const uint8_t *luminance, const uint8_t *blueDifference, const uint8_t *redDifference, const uint8_t *alpha,
                     uint32_t count, uint8_t *out, bool swap) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i opaque = _mm_set1_epi8(static_cast<char>(0xFF));
  uint32_t i = 0;
  // `out` advances along with i, while the input pointers stay and are indexed. After the loop
  // `out` is already at the first pixel left: a count of 40 takes two steps and leaves 8 pixels to
  // the scalar form.
  for (; i + 16 <= count; i += 16, out += 64) {
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i *>(luminance + i));
    const __m128i u = LoadDifferences<kHalf>(blueDifference, i);
    const __m128i v = LoadDifferences<kHalf>(redDifference, i);
    __m128i b0, g0, r0, b1, g1, r1;
    ConvertEight(_mm_unpacklo_epi8(y, zero), SignedLow(u), SignedLow(v), &b0, &g0, &r0);
    ConvertEight(_mm_unpackhi_epi8(y, zero), SignedHigh(u), SignedHigh(v), &b1, &g1, &r1);
    // The saturating pack does the limiting to 0 to 255 that LimitUnsigned does in the scalar
    // loop.
    __m128i first = _mm_packus_epi16(b0, b1);
    const __m128i g = _mm_packus_epi16(g0, g1);
    __m128i third = _mm_packus_epi16(r0, r1);
    // Exchanging the two registers changes the byte order for all sixteen pixels, so the
    // interleaving below is the same for both orders.
    if (swap) std::swap(first, third);
    const __m128i a = alpha != nullptr ? _mm_loadu_si128(reinterpret_cast<const __m128i *>(alpha + i)) : opaque;
    // Two rounds of interleaving build the pixels: bytes first, giving B0 G0 B1 G1 and R0 A0 R1
    // A1, then 16-bit pairs, giving B0 G0 R0 A0. The low halves hold pixels 0 to 7 and the high
    // halves 8 to 15, hence the order of the four stores.
    const __m128i lowPairs = _mm_unpacklo_epi8(first, g), highPairs = _mm_unpackhi_epi8(first, g);
    const __m128i lowRest = _mm_unpacklo_epi8(third, a), highRest = _mm_unpackhi_epi8(third, a);
    auto *o = reinterpret_cast<__m128i *>(out);
    _mm_storeu_si128(o, _mm_unpacklo_epi16(lowPairs, lowRest));
    _mm_storeu_si128(o + 1, _mm_unpackhi_epi16(lowPairs, lowRest));
    _mm_storeu_si128(o + 2, _mm_unpacklo_epi16(highPairs, highRest));
    _mm_storeu_si128(o + 3, _mm_unpackhi_epi16(highPairs, highRest));
  }
  // i is even here, so the rest's differences start at i / 2.
  ConvertLineScalar<kHalf>(luminance + i, blueDifference + (kHalf ? i / 2 : i), redDifference + (kHalf ? i / 2 : i),
                           alpha != nullptr ? alpha + i : nullptr, count - i, out, swap);
}

}  // namespace

void ConvertSampleLine(const uint8_t *luminance, const uint8_t *blueDifference, const uint8_t *redDifference, const uint8_t *alpha,
                       uint32_t count, uint8_t *out, bool swap) {
  // The processor is asked on the first call only; later calls read the stored answer.
  static const bool avx2 = SDL_HasAVX2();
  const uint32_t done = avx2 ? ConvertSampleLineAVX2(luminance, blueDifference, redDifference, alpha, count, out, swap) : 0;
  // A null `alpha` must stay null: moved by `done` it would no longer compare equal to null, and
  // the next form would read from it instead of writing 255. If AVX2 did 64 of 70 pixels, this
  // call gets 6, at byte 256 of the output.
  ConvertSampleLineSSE2(luminance + done, blueDifference + done, redDifference + done, alpha != nullptr ? alpha + done : nullptr,
                        count - done, out + 4 * size_t{done}, swap);
}

void ConvertSampleLineSSE2(const uint8_t *luminance, const uint8_t *blueDifference, const uint8_t *redDifference,
                           const uint8_t *alpha, uint32_t count, uint8_t *out, bool swap) {
  ConvertLineSSE2<false>(luminance, blueDifference, redDifference, alpha, count, out, swap);
}

void ConvertHalfChromaLine(const uint8_t *luminance, const uint8_t *blueDifference, const uint8_t *redDifference, const uint8_t *alpha,
                           uint32_t count, uint8_t *out, bool swap) {
  static const bool avx2 = SDL_HasAVX2();
  const uint32_t done = avx2 ? ConvertHalfChromaLineAVX2(luminance, blueDifference, redDifference, alpha, count, out, swap) : 0;
  // `done` is a multiple of 32, so done / 2 is exact and the rest starts on the first pixel of a
  // pair.
  ConvertHalfChromaLineSSE2(luminance + done, blueDifference + done / 2, redDifference + done / 2,
                            alpha != nullptr ? alpha + done : nullptr, count - done, out + 4 * size_t{done}, swap);
}

void ConvertHalfChromaLineSSE2(const uint8_t *luminance, const uint8_t *blueDifference, const uint8_t *redDifference,
                               const uint8_t *alpha, uint32_t count, uint8_t *out, bool swap) {
  ConvertLineSSE2<true>(luminance, blueDifference, redDifference, alpha, count, out, swap);
}

void ConvertHalfChromaLinePair(const uint8_t *luminance, size_t luminancePitch, const uint8_t *blueDifference,
                               const uint8_t *redDifference, const uint8_t *alpha, uint32_t count, uint8_t *out, ptrdiff_t outPitch,
                               bool swap) {
  static const bool avx2 = SDL_HasAVX2();
  const uint32_t done =
      avx2 ? ConvertHalfChromaLinePairAVX2(luminance, luminancePitch, blueDifference, redDifference, alpha, count, out, outPitch, swap) : 0;
  // `done` counts pixels of each line, so both lines resume at the same column and at the same
  // difference samples. The cast keeps the product signed, so a negative `outPitch` places the
  // second line before the first in memory.
  for (size_t line = 0; line < 2; ++line) {
    ConvertHalfChromaLineSSE2(luminance + line * luminancePitch + done, blueDifference + done / 2, redDifference + done / 2,
                              alpha != nullptr ? alpha + line * luminancePitch + done : nullptr, count - done,
                              out + static_cast<ptrdiff_t>(line) * outPitch + 4 * size_t{done}, swap);
  }
}

void CopyPixelLine(const uint8_t *source, uint32_t count, uint8_t *out, bool swap, bool opaque) {
  const __m128i alpha = _mm_set1_epi32(opaque ? static_cast<int32_t>(0xFF000000u) : 0);
  // When swapping, only bytes 1 and 3 of each little-endian pixel pass the mask; otherwise all
  // four do.
  const __m128i kept = _mm_set1_epi32(swap ? static_cast<int32_t>(0xFF00FF00u) : -1);
  const __m128i low = _mm_set1_epi32(0xFF);
  uint32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i *>(source + 4 * i));
    __m128i q = _mm_and_si128(p, kept);
    // Byte 0 moves up to byte 2 and byte 2 down to byte 0: 0xAABBCCDD keeps 0xAA00CC00, gains
    // 0x00DD0000 and 0x000000BB, and becomes 0xAADDCCBB.
    if (swap) q = _mm_or_si128(q, _mm_or_si128(_mm_slli_epi32(_mm_and_si128(p, low), 16), _mm_and_si128(_mm_srli_epi32(p, 16), low)));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 4 * i), _mm_or_si128(q, alpha));
  }
  // Neither pointer moved in the loop, so both are offset here by the 4 x i bytes done, leaving at
  // most three pixels.
  CopyPixelLineScalar(source + 4 * i, count - i, out + 4 * i, swap, opaque);
}

#else

void LimitBlockSamples(const int16_t *block, bool unsignedSamples, uint8_t *out) { LimitBlockSamplesScalar(block, unsignedSamples, out); }
void WriteBlockSamples(const uint8_t *limited, uint8_t *plane, size_t width, bool doubled) {
  WriteBlockSamplesScalar(limited, plane, width, doubled);
}
void ConvertSampleLine(const uint8_t *luminance, const uint8_t *blueDifference, const uint8_t *redDifference, const uint8_t *alpha,
                       uint32_t count, uint8_t *out, bool swap) {
  ConvertSampleLineScalar(luminance, blueDifference, redDifference, alpha, count, out, swap);
}
void ConvertHalfChromaLine(const uint8_t *luminance, const uint8_t *blueDifference, const uint8_t *redDifference, const uint8_t *alpha,
                           uint32_t count, uint8_t *out, bool swap) {
  ConvertHalfChromaLineScalar(luminance, blueDifference, redDifference, alpha, count, out, swap);
}
void ConvertHalfChromaLinePair(const uint8_t *luminance, size_t luminancePitch, const uint8_t *blueDifference,
                               const uint8_t *redDifference, const uint8_t *alpha, uint32_t count, uint8_t *out, ptrdiff_t outPitch,
                               bool swap) {
  // Only luminance, alpha and output step to the second line; both lines read the difference
  // samples from their start.
  for (size_t line = 0; line < 2; ++line) {
    ConvertHalfChromaLineScalar(luminance + line * luminancePitch, blueDifference, redDifference,
                                alpha != nullptr ? alpha + line * luminancePitch : nullptr, count,
                                out + static_cast<ptrdiff_t>(line) * outPitch, swap);
  }
}
void CopyPixelLine(const uint8_t *source, uint32_t count, uint8_t *out, bool swap, bool opaque) {
  CopyPixelLineScalar(source, count, out, swap, opaque);
}

#endif

}  // namespace OLBIN
