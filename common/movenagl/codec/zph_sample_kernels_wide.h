// The AVX2 bodies of the ZPH decoder's pair loops, chosen at run time by zph_sample_kernels.cpp
// on processors that have AVX2. Each works whole groups from the start and returns how many
// values it did; the caller finishes the rest with the narrow forms. Per lane they do the
// SSE2 forms' float and double operations, so the values are the same.
#pragma once

#include <cstdint>

namespace OLBIN {

// The turn RotateZPHPair gives at even and odd positions, lane by lane (even, odd, even, odd):
// `kept` lanes are left as they are (their angle turns nothing).
struct ZPHLaneTurn {
  float cosine[4], sine[4];
  int32_t kept[4];
};

// ScaleZPHPairValues over the first groups of four values.
uint32_t ScaleZPHPairValuesWide(const int16_t *first, const int16_t *second, const float *w, double scale, uint32_t count,
                                const ZPHLaneTurn &turn, bool turns, float *x, float *y);
// ScaleZPHOddPairValues over the first groups of four values of each channel.
uint32_t ScaleZPHOddPairValuesWide(const int16_t *first, const int16_t *second, const float *w, double scale, uint32_t count,
                                   const ZPHLaneTurn &turn, bool turns, float *x, float *y);
// OverlapZPHPairs over the first groups of sixteen values.
uint32_t OverlapZPHPairsWide(const float *block, float *overlap, float *t, uint32_t n);
// UnfoldZPHRuns over the first groups of eight runs when runLength is a multiple of 16 (else
// none); returns the runs done.
uint64_t UnfoldZPHRunsWide(const uint8_t *high, const uint8_t *low, uint64_t runs, uint64_t runLength, int16_t *out);
// RoundToSamplePairs over the first groups of eight samples.
uint32_t RoundToSamplePairsWide(const float *left, const float *right, uint32_t count, int16_t *out);

}  // namespace OLBIN
