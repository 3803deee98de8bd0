// Handlers that free what they can when the heap cannot map a page; the list has a lock of
// its own, which is never held while allocating.
#pragma once

#include <cstdint>

namespace SSystem {

// Low-memory handlers, called with (user value, 0) before a failed mapping is retried.
void AddLowMemoryHandler(void (*handler)(void *user, int32_t reserved), void *user);
void RemoveAllLowMemoryHandlers();
void CallLowMemoryHandlers();

}  // namespace SSystem
