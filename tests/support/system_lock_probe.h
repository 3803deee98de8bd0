// Lock tests: whether the system lock is free for a thread other than the caller, which tells
// a level left held by an ended thread (or by the caller) from a lock given back.
#pragma once

#include <thread>

#include "system/thread/s_sharable_mutex.h"
#include "system/thread/system_locks.h"

namespace RuxalTest {

inline bool SystemLockFreeElsewhere() {
  bool free = false;
  std::thread probe([&free] {
    if (SSystem::SystemLock->Wait(0) == 0) {
      free = true;
      SSystem::SystemLock->Unlock();
    }
  });
  probe.join();
  return free;
}

}  // namespace RuxalTest
