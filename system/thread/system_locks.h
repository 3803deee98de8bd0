// The two process-wide locks of the system library, alive between the first system start and
// the last system end: ReferenceLock guards every synchronised reference list, the holder
// tables of sharable mutexes, dependent lists and the stock-thread pool; SystemLock is the
// script runtime's system lock.
//
// Lock order, outermost first:
//   1. SystemLock itself (and every other sharable mutex): waited for, held across calls;
//   2. that mutex's guard word: held for a few field updates, never across a sleep;
//   3. ReferenceLock (its own guard word is a leaf).
// The one nesting of 3 inside 2 is SSharableMutex::OnAcquired, which enters the new owner in
// the holder table while the guard word is held. So a thread holding ReferenceLock must not
// lock, unlock, drop (UnlockAllSystem) or restore (LockRestore) a sharable mutex: code that
// reads something under ReferenceLock and then calls out lets go of it first. The sanitizer
// build aborts on a breach (lock_order_check.h).
#pragma once

#include <atomic>
#include <cstdint>

#include "system/thread/s_critical_section.h"
#include "system/thread/s_sharable_mutex.h"

namespace SSystem {

// The process-wide pointer to one of the locks: set at the system's start and end and read by
// every thread that locks, so it is an atomic word (acquire and release, plain moves on
// x86-64). It reads and is assigned as the pointer it holds.
template <class Lock>
class SystemLockPointer {
 public:
  constexpr SystemLockPointer() = default;
  SystemLockPointer(const SystemLockPointer &) = delete;
  SystemLockPointer &operator=(const SystemLockPointer &) = delete;

  operator Lock *() const { return lock_.load(std::memory_order_acquire); }
  Lock *operator->() const { return lock_.load(std::memory_order_acquire); }
  SystemLockPointer &operator=(Lock *lock) {
    lock_.store(lock, std::memory_order_release);
    return *this;
  }

 private:
  std::atomic<Lock *> lock_{nullptr};
};

extern SystemLockPointer<SCriticalSection> ReferenceLock;
extern SystemLockPointer<SSharableMutex> SystemLock;

// Create and destroy both locks (system start and end).
void CreateSystemLocks();
void DestroySystemLocks();

// Drops the system lock while the caller waits for another thread: when the caller is its only
// holder, releases every level and returns their number for SMutex::LockRestore; otherwise
// (other threads admitted, or nobody holds it) releases nothing and returns 0.
int32_t UnlockAllSystem();

}  // namespace SSystem
