#include "system/thread/s_critical_section.h"

#include <algorithm>
#include <chrono>

#include "system/thread/guard_word.h"
#include "system/thread/lock_order_check.h"
#include "system/thread/system_locks.h"
#include "system/thread/thread_number.h"

namespace SSystem {

BSL_IMPLEMENT_RUNTIME_CLASS(SCriticalSection, "SSystem::SCriticalSection", BSLObject)

namespace {
constexpr int64_t kSectionSleepNs = 100000;  // 0.1 ms

int64_t SteadyNowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

void SCriticalSection::Lock() { LockUntil(-1); }

bool SCriticalSection::TryLock(int64_t milliseconds) {
  const int64_t now = SteadyNowNs();
  const int64_t span = std::clamp<int64_t>(milliseconds, 0, INT64_MAX / 2000000) * 1000000;
  return LockUntil(now + span);
}

bool SCriticalSection::LockUntil(int64_t deadlineNs) {
  const int32_t self = ThreadNumber();
  AcquireGuardWord(guard_);
  for (;;) {
    if (LoadWord(state_) == 1) {
      owner_ = self;
      ++recursion_;
      StoreWord(state_, 0);
      ReleaseGuardWord(guard_);
      if (this == ReferenceLock) NoteReferenceLockTaken();
      return true;
    }
    if (recursion_ > 0 && owner_ == self) {
      ++recursion_;
      ReleaseGuardWord(guard_);
      if (this == ReferenceLock) NoteReferenceLockTaken();
      return true;
    }
    int64_t sleepNs = kSectionSleepNs;
    if (deadlineNs >= 0) {
      const int64_t left = deadlineNs - SteadyNowNs();
      if (left <= 0) {
        ReleaseGuardWord(guard_);
        return false;
      }
      sleepNs = std::min(sleepNs, left);
    }
    ++waiters_;
    StoreWord(state_, -1);
    ReleaseGuardWord(guard_);
    SleepOnWord(state_, -1, sleepNs);
    AcquireGuardWord(guard_);
    --waiters_;
  }
}

void SCriticalSection::Unlock() {
  const int32_t self = ThreadNumber();
  AcquireGuardWord(guard_);
  if (this == ReferenceLock && recursion_ > 0 && owner_ == self) NoteReferenceLockReleased();
  if (recursion_ > 0 && owner_ == self && --recursion_ == 0) {
    const bool wake = waiters_ > 0 || LoadWord(state_) == -1;
    owner_ = 0;
    StoreWord(state_, 1);
    ReleaseGuardWord(guard_);
    if (wake) {
      WakeWord(state_, 1);
    }
    return;
  }
  ReleaseGuardWord(guard_);
}

}  // namespace SSystem
