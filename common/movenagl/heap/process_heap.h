// The process's page heap: made once at system start, pointed at by the allocation hooks, and
// handed back to the C library at system end.
#pragma once

#include <cstddef>

#include "common/movenagl/heap/s_heap_memory.h"

namespace SSystem {

// The process heap: created once, installed into the allocation hooks.
void InitializeHeapMemory();
// Hands the hooks back to the C library; a heap that still holds blocks stays mapped and
// keeps receiving its own blocks.
void FinalizeHeapMemory();
SHeapMemory *GetHeapMemory();

void *HeapAllocate(std::size_t size);
void *HeapReallocate(void *address, std::size_t size);
void HeapFree(void *address);

}  // namespace SSystem
