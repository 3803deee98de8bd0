// The logical processor count shared by the thread pool, parallel procedures and codecs.
#pragma once

#include <cstdint>

namespace SSystem {

// The online processor count, cached on first need; below 2 (or unknown) gives 1.
int32_t GetLogicalProcessorCount();
// The processors this process may run on (its affinity mask, read afresh: a system call), at
// most the logical count; the logical count when the mask cannot be read.
int32_t GetAllowedProcessorCount();
// Replaces the cached count (tests of the thread pool and parallel procedures); 0 forgets it.
void SetLogicalProcessorCountForTesting(int32_t count);

}  // namespace SSystem
