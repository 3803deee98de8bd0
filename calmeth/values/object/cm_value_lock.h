// The process-wide reference lock, held while a value's storage grows, shrinks or is copied
// out, and while a reference changes its target. Script threads share values without any
// lock of their own: an update may then be lost, but the memory is never corrupted. It is
// recursive; nothing that can run script code or wait is called while it is held.
#pragma once

#include "system/thread/s_critical_section.h"
#include "system/thread/system_locks.h"

namespace Calmeth {

class CMValueLock {
 public:
  CMValueLock() : lock_(SSystem::ReferenceLock) {
    if (lock_ != nullptr) lock_->Lock();
  }
  ~CMValueLock() {
    if (lock_ != nullptr) lock_->Unlock();
  }
  CMValueLock(const CMValueLock &) = delete;
  CMValueLock &operator=(const CMValueLock &) = delete;

 private:
  SSystem::SCriticalSection *lock_;
};

}  // namespace Calmeth
