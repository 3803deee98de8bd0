// The codecs' transforms: a fast cosine transform of any power-of-two length (the sound codec
// and the image encoder's 8 x 8 blocks), the image encoder's two forward block transforms
// (plain DCT and the lapped transform) and the image decoder's integer inverses of both.
// Encoder and decoder agree on one scale: a forward block transform, the encoder's factor
// 2/8 and the integer inverse give the samples back.
#pragma once

#include <cstddef>
#include <cstdint>

namespace OLBIN {

// X[k] = c(k) sum x[i] cos(pi (2i + 1) k / 2N), c(0) = 1/2, else 1; N = 2^degree, degree 2
// to 12. `source` (N floats) is overwritten; X[k] goes to destination[k * stride]; scratch
// holds N floats.
void ForwardDCT(float *destination, size_t stride, float *source, float *scratch, uint32_t degree);

// x[i] = sum X[k] cos(pi (2i + 1) k / 2N); X[k] is source[k * stride]; N samples are written
// contiguously; scratch holds N floats. After ForwardDCT it gives N/2 times the input.
void InverseDCT(float *destination, const float *source, size_t stride, float *scratch, uint32_t degree);
// InverseDCT with stride 1 of two inputs of one length at once (two channels of a block): the
// same values as two calls, in less time (their recurrences overlap). It takes the AVX2 form
// on processors that have it; both forms are named for the tests.
void InverseDCTPair(float *firstDestination, const float *firstSource, float *firstScratch, float *secondDestination,
                    const float *secondSource, float *secondScratch, uint32_t degree);
void InverseDCTPairSSE2(float *firstDestination, const float *firstSource, float *firstScratch, float *secondDestination,
                        const float *secondSource, float *secondScratch, uint32_t degree);
void InverseDCTPairAVX2(float *firstDestination, const float *firstSource, float *firstScratch, float *secondDestination,
                        const float *secondSource, float *secondScratch, uint32_t degree);

// Two-dimensional forward DCT of an 8 x 8 block in place: block[8v + u], v the vertical
// frequency.
void ForwardDCT8x8(float *block);

// The lapped transform of one block in place; each carry holds 64 floats and is zero before
// the first block of its row (rowCarry) or column (columnCarry). The output lags one block
// in each direction.
void ForwardLOT8x8(float *block, float *rowCarry, float *columnCarry);

// Integer inverse DCT of 64 coefficients in place (16-bit values, 32-bit products). The vector
// forms give the scalar form's values bit for bit; the scalar form is kept for the tests and
// for builds without SSE2.
void InverseDCT8x8(int16_t *block);
void InverseDCT8x8Scalar(int16_t *block);
#if defined(__SSE2__)
// InverseDCT8x8's two vector forms; it takes the AVX2 one on processors that have it.
void InverseDCT8x8SSE2(int16_t *block);
void InverseDCT8x8AVX2(int16_t *block);
#endif

// InverseDCT8x8 of a block whose non-zero coefficients all lie in its top-left 4 x 4 corner
// (block[8v + k], v and k below 4), with the same values; the zero rows and columns are left
// out of both passes.
void InverseDCT8x8Corner(int16_t *block);
#if defined(__SSE2__)
// Its SSE2 and AVX2 forms; it takes the AVX2 one on processors that have it.
void InverseDCT8x8CornerSSE2(int16_t *block);
void InverseDCT8x8CornerAVX2(int16_t *block);
#endif

// InverseDCT8x8 (InverseDCT8x8Corner when `corner`), its values limited to samples (0 to 255
// when `unsignedSamples`, else -128 to 127 kept as two's-complement bytes) and written as
// 8 lines of 8 at `plane`, lines `pitch` apart; the block is left all zero. One step, so the
// transformed values go from registers to the plane.
void InverseDCT8x8ToSamples(int16_t *block, bool corner, bool unsignedSamples, uint8_t *plane, size_t pitch);
void InverseDCT8x8ToSamplesScalar(int16_t *block, bool unsignedSamples, uint8_t *plane, size_t pitch);
#if defined(__SSE2__)
// Its forms: the full and the corner transform, each in SSE2 and in AVX2 (taken on processors
// that have it).
void InverseDCT8x8ToSamplesSSE2(int16_t *block, bool unsignedSamples, uint8_t *plane, size_t pitch);
void InverseDCT8x8ToSamplesAVX2(int16_t *block, bool unsignedSamples, uint8_t *plane, size_t pitch);
void InverseDCT8x8CornerToSamples(int16_t *block, bool unsignedSamples, uint8_t *plane, size_t pitch);
void InverseDCT8x8CornerToSamplesAVX2(int16_t *block, bool unsignedSamples, uint8_t *plane, size_t pitch);
#endif

// The inverse matrix's first entry, shared by every output of the first coefficient.
inline constexpr int32_t kInverseDCTFirstEntry = 16385;

// The one value every sample of InverseDCT8x8 takes when all coefficients but the first are
// zero (both passes multiply the first coefficient by the same entry, with the same wrapping
// 32-bit sums and 16-bit narrowing).
inline int16_t InverseDCT8x8FlatValue(int16_t first) {
  constexpr auto entry = static_cast<uint32_t>(kInverseDCTFirstEntry);
  const auto row = static_cast<int16_t>(static_cast<int32_t>(entry * static_cast<uint32_t>(int32_t{first})) >> 14);
  return static_cast<int16_t>(static_cast<int32_t>(entry * static_cast<uint32_t>(int32_t{row})) >> 16);
}

// InverseDCT8x8ToSamples' form for one kind of block, chosen once for this processor (the
// corner form when `corner`), so that a caller going over many blocks calls it directly.
using BlockToSamplesFunction = void (*)(int16_t *block, bool unsignedSamples, uint8_t *plane, size_t pitch);
BlockToSamplesFunction ChooseInverseDCT8x8ToSamples(bool corner);

// Integer inverse lapped transform in place; carries of 64 values, zero at the start of their
// row or column. Rebuilds the block one up and one left of the coefficients' position.
void InverseLOT8x8(int16_t *block, int16_t *rowCarry, int16_t *columnCarry);

// The rotation constants of the lapped transform, float and times 16,384.
struct LappedRotation {
  float cosine;
  float sine;
  int32_t integerCosine;
  int32_t integerSine;
};
inline constexpr LappedRotation kLappedRotations[3] = {
    {0.678598f, 0.73451f, 11118, 12034},
    {0.460917f, 0.887443f, 7552, 14540},
    {0.24203f, 0.970269f, 3965, 15897},
};

}  // namespace OLBIN
