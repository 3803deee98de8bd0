// The AVX2 steps of the float inverse transform's levels (transform_kernels_avx2.cpp), taken by
// InverseDCTPair on processors that have AVX2. Each works from the start in groups of eight and
// returns how far it got; the caller finishes with the narrow forms. The same float operation
// for every value as those.
#pragma once

#include <cstddef>

namespace OLBIN {

// SplitEvenOdd over the first groups of eight of the h values of each half.
size_t SplitEvenOddWide(const float *s, const float *cosines, size_t h, float *evens, float *odds);
// CombineHalves over the first groups of eight pairs from each end.
size_t CombineHalvesWide(float *d, size_t h, size_t n);

}  // namespace OLBIN
