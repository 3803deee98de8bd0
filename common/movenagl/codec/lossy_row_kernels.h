// The per-sample kernels of the lossy decoder's reconstruction: limiting a transformed block
// to its sample range, turning sample lines into pixels and copying pixel lines into the
// output's byte order. Each has an SSE2 form and the scalar form it must match byte for byte;
// the scalar forms are kept for the tests and for builds without SSE2.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace OLBIN {

// Limits 64 transformed values to bytes: 0 to 255 for unsigned samples, else -128 to 127 kept
// as their two's-complement bytes.
void LimitBlockSamples(const int16_t *block, bool unsignedSamples, uint8_t *out);
void LimitBlockSamplesScalar(const int16_t *block, bool unsignedSamples, uint8_t *out);

// Writes a limited block's 8 x 8 samples at `plane` (lines `width` apart), each as 2 x 2
// samples when `doubled`.
void WriteBlockSamples(const uint8_t *limited, uint8_t *plane, size_t width, bool doubled);
void WriteBlockSamplesScalar(const uint8_t *limited, uint8_t *plane, size_t width, bool doubled);

// Writes one value over a block's 8 x 8 samples at `plane` (16 x 16 when `doubled`): the
// samples of a block whose coefficients are all zero but the first. Each line is one store of
// the value in all eight bytes; the eight lines unrolled.
inline void FillBlockSamples(uint8_t value, uint8_t *plane, size_t width, bool doubled) {
  const uint64_t eight = value * uint64_t{0x0101010101010101};
  if (doubled) {
    for (size_t r = 0; r < 16; ++r) {
      std::memcpy(plane + r * width, &eight, 8);
      std::memcpy(plane + r * width + 8, &eight, 8);
    }
    return;
  }
#pragma GCC unroll 8
  for (size_t r = 0; r < 8; ++r) std::memcpy(plane + r * width, &eight, 8);
}

// `count` pixels from luminance (unsigned) and two colour-difference lines (signed bytes),
// written as bytes blue, green, red, alpha, or red, green, blue, alpha when `swap`. Alpha is
// taken from `alpha` (unsigned), or 255 when it is null.
void ConvertSampleLine(const uint8_t *luminance, const uint8_t *blueDifference, const uint8_t *redDifference, const uint8_t *alpha,
                       uint32_t count, uint8_t *out, bool swap);
void ConvertSampleLineScalar(const uint8_t *luminance, const uint8_t *blueDifference, const uint8_t *redDifference,
                             const uint8_t *alpha, uint32_t count, uint8_t *out, bool swap);
#if defined(__SSE2__)
// ConvertSampleLine's forms: SSE2 for the whole line (16 pixels a step, then the scalar
// form), and AVX2, 32 pixels a step, returning how many it converted (the rest is the SSE2
// form's). ConvertSampleLine takes the AVX2 form on processors that have it.
void ConvertSampleLineSSE2(const uint8_t *luminance, const uint8_t *blueDifference, const uint8_t *redDifference,
                           const uint8_t *alpha, uint32_t count, uint8_t *out, bool swap);
uint32_t ConvertSampleLineAVX2(const uint8_t *luminance, const uint8_t *blueDifference, const uint8_t *redDifference,
                               const uint8_t *alpha, uint32_t count, uint8_t *out, bool swap);
#endif

// ConvertSampleLine for colour differences at half resolution across: pixel i takes
// difference sample i / 2 (the 4:2:0 planes as they are stored, with no doubled copy).
void ConvertHalfChromaLine(const uint8_t *luminance, const uint8_t *blueDifference, const uint8_t *redDifference,
                           const uint8_t *alpha, uint32_t count, uint8_t *out, bool swap);
void ConvertHalfChromaLineScalar(const uint8_t *luminance, const uint8_t *blueDifference, const uint8_t *redDifference,
                                 const uint8_t *alpha, uint32_t count, uint8_t *out, bool swap);
#if defined(__SSE2__)
// Its forms as ConvertSampleLine's: the AVX2 one converts a multiple of 32 pixels and returns
// how many; the SSE2 one the whole line (starting at an even pixel, the differences from
// `blueDifference` and `redDifference` as given).
void ConvertHalfChromaLineSSE2(const uint8_t *luminance, const uint8_t *blueDifference, const uint8_t *redDifference,
                               const uint8_t *alpha, uint32_t count, uint8_t *out, bool swap);
uint32_t ConvertHalfChromaLineAVX2(const uint8_t *luminance, const uint8_t *blueDifference, const uint8_t *redDifference,
                                   const uint8_t *alpha, uint32_t count, uint8_t *out, bool swap);
#endif

// ConvertHalfChromaLine for two lines that share their colour-difference samples: luminance
// and alpha lines `luminancePitch` apart, output lines `outPitch` apart; the same pixels as two
// calls.
void ConvertHalfChromaLinePair(const uint8_t *luminance, size_t luminancePitch, const uint8_t *blueDifference,
                               const uint8_t *redDifference, const uint8_t *alpha, uint32_t count, uint8_t *out, ptrdiff_t outPitch,
                               bool swap);
#if defined(__SSE2__)
// Its AVX2 form, which works each difference sample's terms once for both lines: a multiple of
// 32 pixels of each line, returning how many (the rest is ConvertHalfChromaLineSSE2's).
uint32_t ConvertHalfChromaLinePairAVX2(const uint8_t *luminance, size_t luminancePitch, const uint8_t *blueDifference,
                                       const uint8_t *redDifference, const uint8_t *alpha, uint32_t count, uint8_t *out,
                                       ptrdiff_t outPitch, bool swap);
#endif

// Copies `count` 4-byte pixels, exchanging bytes 0 and 2 when `swap` and setting byte 3 to 255
// when `opaque`.
void CopyPixelLine(const uint8_t *source, uint32_t count, uint8_t *out, bool swap, bool opaque);
void CopyPixelLineScalar(const uint8_t *source, uint32_t count, uint8_t *out, bool swap, bool opaque);

}  // namespace OLBIN
