// The ZPH sound decoder's per-sample loops over whole sub-blocks: the pair rotation of two
// channels' coefficients and the rounding of transformed values to 16-bit samples. The SSE2
// forms do per lane the scalar forms' float and double operations, so they give the same
// values; the scalar forms are kept for the tests and for builds without SSE2.
#pragma once

#include <cstddef>
#include <cstdint>

namespace OLBIN {

// RotateZPHPair(x[i], y[i], angle) for i < count, with `evenAngle` for even i and `oddAngle`
// for odd i.
void RotateZPHPairs(float *x, float *y, uint32_t count, int32_t evenAngle, int32_t oddAngle);
void RotateZPHPairsScalar(float *x, float *y, uint32_t count, int32_t evenAngle, int32_t oddAngle);

// out[i x step] = RoundToSample(in[i]) for i < count.
void RoundToSamples(const float *in, uint32_t count, int16_t *out, size_t step);
void RoundToSamplesScalar(const float *in, uint32_t count, int16_t *out, size_t step);

// Both channels of a pair interleaved: out[2i] = RoundToSample(left[i]), out[2i + 1] =
// RoundToSample(right[i]) for i < count.
void RoundToSamplePairs(const float *left, const float *right, uint32_t count, int16_t *out);

}  // namespace OLBIN
