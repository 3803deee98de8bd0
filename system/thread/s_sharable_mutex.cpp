#include "system/thread/s_sharable_mutex.h"

#include "system/thread/lock_order_check.h"
#include "system/thread/system_locks.h"
#include "system/thread/thread_number.h"

namespace SSystem {

BSL_IMPLEMENT_RUNTIME_CLASS(SSharableMutex, "SSystem::SSharableMutex", SMutex)

int64_t SSharableMutex::FindHolder(int32_t thread) const {
  for (int64_t i = 0; i < holder_count_; ++i) {
    if (holders_[i].thread == thread) {
      return i;
    }
  }
  return -1;
}

int64_t SSharableMutex::FindLastHolder(int32_t thread) const {
  for (int64_t i = holder_count_ - 1; i >= 0; --i) {
    if (holders_[i].thread == thread) {
      return i;
    }
  }
  return -1;
}

void SSharableMutex::RemoveHolder(int64_t index) {
  for (int64_t i = index + 1; i < holder_count_; ++i) {
    holders_[i - 1] = holders_[i];
  }
  --holder_count_;
  holders_[holder_count_] = {};
}

void SSharableMutex::OnAcquired() {
  SMutex::OnAcquired();
  const int32_t self = ThreadNumber();
  SCriticalSection::ScopedLock scoped(ReferenceLock);
  // Only the owner's nested take joins entry 0: a sharer left at 0 by a departed owner that now
  // takes the mutex gets an owner entry of its own, so giving back its share cannot free it.
  if (recursion_ > 1 && holder_count_ > 0 && holders_[0].thread == self) {
    ++holders_[0].count;
    return;
  }
  // The entry that unlocks the mutex goes first. Sharers admitted under an owner that has left
  // keep their entries; a new owner without an entry of its own at 0 would never unlock it.
  for (int64_t i = holder_count_; i > 0; --i) holders_[i] = holders_[i - 1];
  holders_[0] = {self, 1};
  ++holder_count_;
}

int32_t SSharableMutex::Wait(int64_t timeout_ms) {
  CheckSharableMutexOrder("Wait");
  if (SMutex::Wait(0) == 0) {
    return 0;
  }
  {
    SCriticalSection::ScopedLock scoped(ReferenceLock);
    const int64_t index = FindHolder(ThreadNumber());
    if (index >= 0) {
      ++holders_[index].count;
      return 0;
    }
  }
  return SMutex::Wait(timeout_ms);
}

void SSharableMutex::Unlock() {
  CheckSharableMutexOrder("Unlock");
  bool owner_entry = false;
  {
    SCriticalSection::ScopedLock scoped(ReferenceLock);
    const int64_t index = holder_count_ == 0 ? -1 : FindHolder(ThreadNumber());
    if (index < 0) {
      return;
    }
    if (--holders_[index].count == 0) {
      RemoveHolder(index);
    }
    owner_entry = index == 0;
  }
  if (owner_entry) {
    SMutex::Unlock();
  }
}

int32_t SSharableMutex::LockShared() {
  CheckSharableMutexOrder("LockShared");
  if (SMutex::Wait(0) == 0) {
    return 0;
  }
  SCriticalSection::ScopedLock scoped(ReferenceLock);
  const int32_t self = ThreadNumber();
  const int64_t index = FindHolder(self);
  if (index >= 0) {
    ++holders_[index].count;
    return 0;
  }
  if (holder_count_ >= kMaxHolders) {
    return 1;
  }
  holders_[holder_count_++] = {self, 1};
  return 0;
}

int32_t SSharableMutex::UnlockShared() {
  CheckSharableMutexOrder("UnlockShared");
  bool owner_entry = false;
  {
    SCriticalSection::ScopedLock scoped(ReferenceLock);
    // A share is the thread's last entry: one that also owns the mutex has its owner entry first.
    const int64_t index = FindLastHolder(ThreadNumber());
    if (index < 0) {
      return 1;
    }
    if (--holders_[index].count == 0) {
      RemoveHolder(index);
    }
    owner_entry = index == 0;
  }
  if (owner_entry) {
    SMutex::Unlock();
  }
  return 0;
}

}  // namespace SSystem
