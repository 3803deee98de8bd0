#include "system/thread/s_critical_section.h"

#include <SDL3/SDL_timer.h>

#include "system/thread/guard_word.h"
#include "system/thread/lock_order_check.h"
#include "system/thread/system_locks.h"
#include "system/thread/thread_number.h"

namespace SSystem {

BSL_IMPLEMENT_RUNTIME_CLASS(SCriticalSection, "SSystem::SCriticalSection", BSLObject)

namespace {
constexpr int64_t kSectionSleepNs = 100000;  // 0.1 ms
}  // namespace

// Under the guard word: takes the section when it is free or already the caller's, then
// gives the guard word back. False, guard word still held, when another thread owns it.
bool SCriticalSection::TakeUnderGuard(int32_t self) {
  if (LoadWord(state_) == 1) {
    owner_ = self;
    ++recursion_;
    StoreWord(state_, 0);
  } else if (recursion_ > 0 && owner_ == self) {
    ++recursion_;
  } else {
    return false;
  }
  ReleaseGuardWord(guard_);
  if (this == ReferenceLock) NoteReferenceLockTaken();
  return true;
}

// The uncontended take stays out of the timed wait's frame.
void SCriticalSection::Lock() {
  const int32_t self = ThreadNumber();
  AcquireGuardWord(guard_);
  if (TakeUnderGuard(self)) return;
  ReleaseGuardWord(guard_);
  LockWithin(-1);
}

bool SCriticalSection::TryLock(int64_t milliseconds) { return LockWithin(milliseconds < 0 ? 0 : milliseconds); }

bool SCriticalSection::LockWithin(int64_t timeoutMs) {
  // SDL's ticks, as the other timed waits of the system count them.
  const uint64_t start = timeoutMs >= 0 ? SDL_GetTicks() : 0;
  const int32_t self = ThreadNumber();
  AcquireGuardWord(guard_);
  for (;;) {
    if (TakeUnderGuard(self)) return true;
    if (timeoutMs >= 0 && SDL_GetTicks() - start >= static_cast<uint64_t>(timeoutMs)) {
      ReleaseGuardWord(guard_);
      return false;
    }
    ++waiters_;
    StoreWord(state_, -1);
    ReleaseGuardWord(guard_);
    SleepOnWord(state_, -1, kSectionSleepNs);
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
