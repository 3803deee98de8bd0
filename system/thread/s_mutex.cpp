/*
 * Implements a recursive mutex on a state word that is 1 when free and 0 when held. Owner, depth
 * and the waiter count change under the guard word, which is dropped for each sleep. Wait and
 * LockRestore share the same sleep loop and finish through OnAcquired, while Unlock and UnlockAll
 * set the word back to 1.
 */
#include "system/thread/s_mutex.h"

#include <atomic>

#include "system/thread/guard_word.h"
#include "system/thread/lock_order_check.h"
#include "system/thread/system_locks.h"
#include "system/thread/thread_number.h"

namespace SSystem {

BSL_IMPLEMENT_RUNTIME_CLASS(SMutex, "SSystem::SMutex", SSynchronism)

namespace {
constexpr int64_t kMutexSleepNs = 1000000;  // 1 ms
}

int32_t SMutex::Wait(int64_t timeout_ms) {
  const uint64_t start = Ticks();
  const int32_t self = ThreadNumber();
  AcquireGuardWord(guard_);
  while (LoadWord(state_) < 1) {
    if (recursion_ > 0 && owner_ == self) {
      break;
    }
    // Reached only while another thread holds the mutex, so a free or already owned one is taken
    // even with time-out 0.
    if (TimedOut(start, timeout_ms)) {
      ReleaseGuardWord(guard_);
      return 4;
    }
    // Counted before the guard is dropped, so that an Unlock in between sees a waiter and wakes
    // it.
    StoreWord(waiters_, LoadWord(waiters_) + 1);
    std::atomic_ref<uint64_t>(sleeps_).fetch_add(1, std::memory_order_relaxed);
    const int32_t seen = LoadWord(state_);
    ReleaseGuardWord(guard_);
    SleepOnWord(state_, seen, kMutexSleepNs);
    AcquireGuardWord(guard_);
    StoreWord(waiters_, LoadWord(waiters_) - 1);
  }
  OnAcquired();
  ReleaseGuardWord(guard_);
  return 0;
}

// Runs with the guard held, once per level. Only a first level by a new thread counts as a
// handoff: thread 5 locking twice in a row adds 1, then thread 7 adds another.
void SMutex::OnAcquired() {
  owner_ = ThreadNumber();
  if (++recursion_ == 1 && owner_ != lastOwner_) {
    lastOwner_ = owner_;
    std::atomic_ref<uint64_t>(handoffs_).fetch_add(1, std::memory_order_relaxed);
  }
  StoreWord(state_, 0);
}

void SMutex::Unlock() {
  const int32_t self = ThreadNumber();
  AcquireGuardWord(guard_);
  if (recursion_ > 0 && owner_ == self && --recursion_ == 0) {
    owner_ = 0;
    StoreWord(state_, 1);
    const bool wake = LoadWord(waiters_) >= 1;
    ReleaseGuardWord(guard_);
    // Woken after the guard is released, since the sleeper needs the guard next.
    if (wake) {
      WakeWord(state_, 1);
    }
    return;
  }
  ReleaseGuardWord(guard_);
}

int32_t SMutex::GetLockCount() {
  const int32_t self = ThreadNumber();
  GuardWordLock guard(guard_);
  return owner_ == self ? recursion_ : 0;
}

int32_t SMutex::UnlockAll() {
  const int32_t self = ThreadNumber();
  GuardWordLock guard(guard_);
  if (recursion_ > 0 && owner_ == self) {
    const int32_t count = recursion_;
    recursion_ = 0;
    owner_ = 0;
    StoreWord(state_, 1);
    // Sleepers for the mutex see the release at their next 1 ms step.
    return count;
  }
  return 0;
}

// Undoes UnlockAll: a returned 3 runs OnAcquired three times. If the caller already holds one
// level, the depth becomes 4.
void SMutex::LockRestore(int32_t count) {
  if (count <= 0) {
    return;
  }
  if (this == SystemLock) CheckSharableMutexOrder("LockRestore");
  const int32_t self = ThreadNumber();
  AcquireGuardWord(guard_);
  while (LoadWord(state_) <= 0 && !(owner_ == self && recursion_ > 0)) {
    StoreWord(waiters_, LoadWord(waiters_) + 1);
    std::atomic_ref<uint64_t>(sleeps_).fetch_add(1, std::memory_order_relaxed);
    const int32_t seen = LoadWord(state_);
    ReleaseGuardWord(guard_);
    SleepOnWord(state_, seen, kMutexSleepNs);
    AcquireGuardWord(guard_);
    StoreWord(waiters_, LoadWord(waiters_) - 1);
  }
  for (int32_t i = 0; i < count; ++i) {
    OnAcquired();
  }
  ReleaseGuardWord(guard_);
}

bool SMutex::HasWaiters() { return LoadWord(waiters_) > 0; }

uint64_t SMutex::GetSleepCount() const {
  return std::atomic_ref<uint64_t>(const_cast<uint64_t &>(sleeps_)).load(std::memory_order_relaxed);
}

uint64_t SMutex::GetHandoffCount() const {
  return std::atomic_ref<uint64_t>(const_cast<uint64_t &>(handoffs_)).load(std::memory_order_relaxed);
}

}  // namespace SSystem
