// Sleeping the calling thread.
#pragma once

#include <cstdint>
#include <ctime>

namespace SSystem {

// Sleeps the given milliseconds, resuming after signals; a value that is negative when read as
// signed (0xFFFFFFFF included) returns at once.
void Sleep(uint32_t milliseconds);

// Replaces nanosleep (tests); null restores it.
using NanosleepFunction = int (*)(const timespec *request, timespec *remaining);
void SetNanosleepForTesting(NanosleepFunction function);

}  // namespace SSystem
