// The two process-wide locks of the system library, alive between the first system start and
// the last system end: ReferenceLock guards every synchronised reference list, the holder
// tables of sharable mutexes, dependent lists and the stock-thread pool; SystemLock is the
// script runtime's system lock.
#pragma once

#include <cstdint>

#include "system/thread/s_critical_section.h"
#include "system/thread/s_sharable_mutex.h"

namespace SSystem {

extern SCriticalSection *ReferenceLock;
extern SSharableMutex *SystemLock;

// Create and destroy both locks (system start and end).
void CreateSystemLocks();
void DestroySystemLocks();

// Drops the system lock while the caller waits for another thread: when the caller is its only
// holder, releases every level and returns their number for SMutex::LockRestore; otherwise
// (other threads admitted, or nobody holds it) releases nothing and returns 0.
int32_t UnlockAllSystem();

}  // namespace SSystem
