// The process-wide reference lock, held while a value's storage grows, shrinks or is copied
// out, and while a reference changes its target. Script threads share values without any
// lock of their own: an update may then be lost, but the memory is never corrupted. It is
// recursive; nothing that can run script code or wait is called while it is held.
//
// A value reached by one native thread only needs no lock, so the lock is taken only once
// values may be shared: from the moment a machine of the process is about to start a second
// script thread (a Thread, a queued Runnable), takes a script call on another native thread
// or shares its classes with another machine. The thread that does so turns the locking on
// before the other thread can reach a value, and it stays on for the rest of the process.
#pragma once

#include <atomic>

#include "system/thread/s_critical_section.h"
#include "system/thread/system_locks.h"

namespace Calmeth {

class CMValueLock {
 public:
  CMValueLock() : lock_(Section()) {
    if (lock_ != nullptr) lock_->Lock();
  }
  ~CMValueLock() {
    if (lock_ != nullptr) lock_->Unlock();
  }
  CMValueLock(const CMValueLock &) = delete;
  CMValueLock &operator=(const CMValueLock &) = delete;

  // The reference lock while values may be shared, else null; a caller that locks and
  // unlocks by hand takes it once and keeps it for both steps.
  static SSystem::SCriticalSection *Section() {
    return sharing_.load(std::memory_order_relaxed) ? static_cast<SSystem::SCriticalSection *>(SSystem::ReferenceLock)
                                                    : nullptr;
  }
  static bool Sharing() { return sharing_.load(std::memory_order_relaxed); }
  // Called on the thread that is about to let another one reach values, before it does.
  static void StartSharing() { sharing_.store(true, std::memory_order_seq_cst); }

 private:
  static inline std::atomic<bool> sharing_{false};
  SSystem::SCriticalSection *lock_;
};

}  // namespace Calmeth
