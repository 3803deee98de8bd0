/*
 * Creates and destroys the two process-wide locks and lets a thread give up the system lock in
 * full. The holder table is checked and cleared under ReferenceLock, which is let go before the
 * mutex itself is released.
 */
#include "system/thread/system_locks.h"

#include "system/thread/lock_order_check.h"
#include "system/thread/thread_number.h"

namespace SSystem {

SystemLockPointer<SCriticalSection> ReferenceLock;
SystemLockPointer<SSharableMutex> SystemLock;

void CreateSystemLocks() {
  SystemLock = new SSharableMutex;
  ReferenceLock = new SCriticalSection;
}

void DestroySystemLocks() {
  SSharableMutex *system = SystemLock;
  // Cleared before the delete, so a later read finds null rather than a freed mutex.
  SystemLock = nullptr;
  delete system;
  SCriticalSection *reference = ReferenceLock;
  ReferenceLock = nullptr;
  delete reference;
}

int32_t UnlockAllSystem() {
  SSharableMutex *lock = SystemLock;
  if (!lock) {
    return 0;
  }
  {
    SCriticalSection::ScopedLock scoped(ReferenceLock);
    if (lock->holder_count_ != 1) {
      return 0;
    }
    if (lock->holders_[0].thread == ThreadNumber()) {
      lock->holder_count_ = 0;
    }
  }
  // Only from here on is the mutex's guard word taken.
  CheckSharableMutexOrder("UnlockAllSystem");
  return lock->UnlockAll();
}

}  // namespace SSystem
