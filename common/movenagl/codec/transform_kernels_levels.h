// The fast cosine transform with stride 1 worked level by level instead of by recursion: every
// level is one straight pass over contiguous blocks, and the passes over many small blocks run
// four blocks at once in SSE2 lanes. Each value goes through the same float operations in the
// same order as in the recursive form (transform_kernels.cpp), so the values are the same bit
// for bit.
#pragma once

#include <cstddef>
#include <cstdint>

namespace OLBIN {

// Up to this many transforms go side by side in one call.
inline constexpr int kMaxLevelTransforms = 2;

// `count` forward transforms of degree 2 to 12 side by side: out[j] gets the transform of
// src[j]; src[j] and scratch[j] (n floats each) are overwritten. The three buffers of one
// transform are apart from each other and from the other transforms' buffers. The last two
// levels, which hold one or two long recurrences per transform, run every transform's
// recurrences in one loop so that their dependency chains overlap. With `alternate` set, out[j]
// then holds a[0] = 2 X[0], a[i] = 2 X[i] - a[i - 1] (the step the inverse transform takes over
// its odd half), run in the same pass as the last level.
void ForwardByLevels(float *const *out, float *const *src, float *const *scratch, int count, uint32_t degree,
                     bool alternate = false);

}  // namespace OLBIN
