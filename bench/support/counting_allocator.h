// Counts the heap allocations the calling thread makes between Start and Stop, and the bytes
// they hold: the bench's malloc, calloc, realloc and free stand in front of the C library's
// own, so operator new and a library's allocations (Lua's included) are counted alike.
#pragma once

#include <cstdint>

namespace bench {

void StartCountingAllocations();
// The allocations since the start, on this thread.
uint64_t StopCountingAllocations();
// The usable bytes of the blocks allocated on this thread since the start, less those it
// freed since; blocks freed on another thread are not subtracted.
int64_t CountedLiveBytes();

}  // namespace bench
