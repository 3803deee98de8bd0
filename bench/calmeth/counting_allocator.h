// Counts the heap allocations the calling thread makes between Start and Stop: the bench's
// malloc, calloc and realloc stand in front of the C library's own.
#pragma once

#include <cstdint>

namespace CalmethBench {

void StartCountingAllocations();
// The allocations since the start, on this thread.
uint64_t StopCountingAllocations();

}  // namespace CalmethBench
