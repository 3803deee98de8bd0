// The motion runtime's storage reader: PSB files open through the game environment (its
// folders, URL roots and mounted archives), within the sizes the runtime's PSB reader takes.
// The user value is the BVSEnvironment.
#pragma once

#include <cstddef>
#include <cstdint>

namespace BVSMotionObjects {

constexpr uint64_t kSmallestPsb = 56;
constexpr uint64_t kLargestPsb = 268435456;

// 1 present (*size set; with data, *data a malloc'd copy of the whole file), 0 absent (nothing
// written), -1 failure with the text in `error` when one was given.
int ReadMotionStorage(void *user, const char *path, void **data, uint64_t *size, char *error, size_t errorSize);
// Frees a buffer ReadMotionStorage returned.
void ReleaseMotionStorage(void *user, void *data, size_t size);

}  // namespace BVSMotionObjects
