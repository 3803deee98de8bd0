// The ZPH sound decoder's per-sample loops over whole sub-blocks: dequantisation, the pair
// rotation of two channels' coefficients and the rounding of transformed values to 16-bit samples. The SSE2
// forms do per lane the scalar forms' float and double operations, so they give the same
// values; the scalar forms are kept for the tests and for builds without SSE2.
#pragma once

#include <cstddef>
#include <cstdint>

#include "media/codec_tables.h"

namespace OLBIN {

// RotateInverse (the rotation cascade's inverse over 2^degree floats) with the same values: the
// cascade's first level, where every chain of seven rotations runs over eight values two
// apart, takes four chains at once in SSE2 lanes; the levels above it run as there.
void RotateZPHCascadeInverse(float *data, const RotationTable &table, uint32_t degree);

// RotateZPHPair(x[i], y[i], angle) for i < count, with `evenAngle` for even i and `oddAngle`
// for odd i.
void RotateZPHPairsScalar(float *x, float *y, uint32_t count, int32_t evenAngle, int32_t oddAngle);

// Dequantisation of coded values with a reciprocal weight curve w: out[i] = float(double(in[i])
// x (double(w[i]) x scale)) for i < count; and the odd-only form, which fills the odd
// positions of out from `count` values (out[2j + 1] from in[j] and w[2j + 1]) and zeros the
// even ones.
void ScaleZPHValues(const int16_t *in, const float *w, double scale, uint32_t count, float *out);
void ScaleZPHValuesScalar(const int16_t *in, const float *w, double scale, uint32_t count, float *out);
void ScaleZPHOddValues(const int16_t *in, const float *w, double scale, uint32_t count, float *out);
void ScaleZPHOddValuesScalar(const int16_t *in, const float *w, double scale, uint32_t count, float *out);

// Both channels of a pair dequantised with one curve and turned together: x from first's
// values and y from second's, left as ScaleZPHValues on each and then RotateZPHPairsScalar(x, y,
// count, evenAngle, oddAngle) leave them, in one pass.
// The pair forms take the AVX2 body on processors that have it; the SSE2 and AVX2 forms are
// named for the tests.
void ScaleZPHPairValues(const int16_t *first, const int16_t *second, const float *w, double scale, uint32_t count,
                        int32_t evenAngle, int32_t oddAngle, float *x, float *y);
void ScaleZPHPairValuesSSE2(const int16_t *first, const int16_t *second, const float *w, double scale, uint32_t count,
                            int32_t evenAngle, int32_t oddAngle, float *x, float *y);
void ScaleZPHPairValuesAVX2(const int16_t *first, const int16_t *second, const float *w, double scale, uint32_t count,
                            int32_t evenAngle, int32_t oddAngle, float *x, float *y);
void ScaleZPHPairValuesScalar(const int16_t *first, const int16_t *second, const float *w, double scale, uint32_t count,
                              int32_t evenAngle, int32_t oddAngle, float *x, float *y);
// The odd-only form: `count` values of each channel into the odd positions of x and y (2 x count
// floats each), as ScaleZPHOddValues on each and then RotateZPHPairsScalar(x, y, 2 x count, angle,
// angle).
void ScaleZPHOddPairValues(const int16_t *first, const int16_t *second, const float *w, double scale, uint32_t count,
                           int32_t angle, float *x, float *y);
void ScaleZPHOddPairValuesSSE2(const int16_t *first, const int16_t *second, const float *w, double scale, uint32_t count,
                               int32_t angle, float *x, float *y);
void ScaleZPHOddPairValuesAVX2(const int16_t *first, const int16_t *second, const float *w, double scale, uint32_t count,
                               int32_t angle, float *x, float *y);
void ScaleZPHOddPairValuesScalar(const int16_t *first, const int16_t *second, const float *w, double scale, uint32_t count,
                                 int32_t angle, float *x, float *y);

// out[i x step] = RoundToSample(in[i]) for i < count.
void RoundToSamples(const float *in, uint32_t count, int16_t *out, size_t step);
void RoundToSamplesScalar(const float *in, uint32_t count, int16_t *out, size_t step);

// The lapped step of a sub-block of n values after its rotation: each pair (x, y) of block
// becomes ((x + y) / 2, (x - y) / 2) = (p, q); t[2j] = overlap[2j] + q, t[2j + 1] = overlap[2j] - q;
// and the paired block becomes the next overlap. block itself is left as it was. It takes the
// AVX2 form on processors that have it.
void OverlapZPHPairs(const float *block, float *overlap, float *t, uint32_t n);
void OverlapZPHPairsSSE2(const float *block, float *overlap, float *t, uint32_t n);
void OverlapZPHPairsAVX2(const float *block, float *overlap, float *t, uint32_t n);
void OverlapZPHPairsScalar(const float *block, float *overlap, float *t, uint32_t n);

// The coded values of a frame from the Huffman architectures' byte halves: byte i x runs + r of
// each half belongs to value r x runLength + i, out[r x runLength + i] = UnfoldZPHValue(high[at],
// low[at]) with at = i x runs + r, for r < runs and i < runLength. It takes the AVX2 form on
// processors that have it.
void UnfoldZPHRuns(const uint8_t *high, const uint8_t *low, uint64_t runs, uint64_t runLength, int16_t *out);
void UnfoldZPHRunsSSE2(const uint8_t *high, const uint8_t *low, uint64_t runs, uint64_t runLength, int16_t *out);
void UnfoldZPHRunsAVX2(const uint8_t *high, const uint8_t *low, uint64_t runs, uint64_t runLength, int16_t *out);
void UnfoldZPHRunsScalar(const uint8_t *high, const uint8_t *low, uint64_t runs, uint64_t runLength, int16_t *out);

// Both channels of a pair interleaved: out[2i] = RoundToSample(left[i]), out[2i + 1] =
// RoundToSample(right[i]) for i < count.
void RoundToSamplePairs(const float *left, const float *right, uint32_t count, int16_t *out);
void RoundToSamplePairsSSE2(const float *left, const float *right, uint32_t count, int16_t *out);
void RoundToSamplePairsAVX2(const float *left, const float *right, uint32_t count, int16_t *out);

}  // namespace OLBIN
