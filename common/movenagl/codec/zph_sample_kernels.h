// The ZPH sound decoder's per-sample loops over whole sub-blocks: dequantisation, the pair
// rotation of two channels' coefficients and the rounding of transformed values to 16-bit samples. The SSE2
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

// Dequantisation of coded values with a reciprocal weight curve w: out[i] = float(double(in[i])
// x (double(w[i]) x scale)) for i < count; and the odd-only form, which fills the odd
// positions of out from `count` values (out[2j + 1] from in[j] and w[2j + 1]) and zeros the
// even ones.
void ScaleZPHValues(const int16_t *in, const float *w, double scale, uint32_t count, float *out);
void ScaleZPHValuesScalar(const int16_t *in, const float *w, double scale, uint32_t count, float *out);
void ScaleZPHOddValues(const int16_t *in, const float *w, double scale, uint32_t count, float *out);
void ScaleZPHOddValuesScalar(const int16_t *in, const float *w, double scale, uint32_t count, float *out);

// out[i x step] = RoundToSample(in[i]) for i < count.
void RoundToSamples(const float *in, uint32_t count, int16_t *out, size_t step);
void RoundToSamplesScalar(const float *in, uint32_t count, int16_t *out, size_t step);

// Both channels of a pair interleaved: out[2i] = RoundToSample(left[i]), out[2i + 1] =
// RoundToSample(right[i]) for i < count.
void RoundToSamplePairs(const float *left, const float *right, uint32_t count, int16_t *out);

}  // namespace OLBIN
