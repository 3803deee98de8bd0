#include "system/thread/s_critical_section.h"

#include <SDL3/SDL_timer.h>

#include <atomic>

#include "system/thread/guard_word.h"
#include "system/thread/lock_order_check.h"
#include "system/thread/system_locks.h"
#include "system/thread/thread_number.h"

namespace SSystem {

BSL_IMPLEMENT_RUNTIME_CLASS(SCriticalSection, "SSystem::SCriticalSection", BSLObject)

namespace {
constexpr int64_t kSectionSleepNs = 100000;  // 0.1 ms

// The owner word is read by threads that do not hold the section (is it mine?); only the
// owner writes it, so a thread that reads its own number is the owner.
int32_t LoadOwner(const int32_t &owner) {
  return std::atomic_ref<int32_t>(const_cast<int32_t &>(owner)).load(std::memory_order_relaxed);
}
void StoreOwner(int32_t &owner, int32_t value) {
  std::atomic_ref<int32_t>(owner).store(value, std::memory_order_relaxed);
}
bool TakeFree(int32_t &state, int32_t owned) {
  int32_t expected = 1;
  return std::atomic_ref<int32_t>(state).compare_exchange_strong(expected, owned, std::memory_order_acquire,
                                                                 std::memory_order_relaxed);
}
}  // namespace

void SCriticalSection::TakeOwnership(int32_t self) {
  StoreOwner(owner_, self);
  recursion_ = 1;
  if (this == ReferenceLock) NoteReferenceLockTaken();
}

// Free: one compare-exchange. Already the caller's: no atomic operation at all.
void SCriticalSection::Lock() {
  const int32_t self = ThreadNumber();
  if (LoadOwner(owner_) == self) {
    ++recursion_;
    if (this == ReferenceLock) NoteReferenceLockTaken();
    return;
  }
  if (TakeFree(state_, 0)) [[likely]] {
    TakeOwnership(self);
    return;
  }
  LockWithin(-1);
}

bool SCriticalSection::TryLock(int64_t milliseconds) { return LockWithin(milliseconds < 0 ? 0 : milliseconds); }

bool SCriticalSection::LockWithin(int64_t timeoutMs) {
  const int32_t self = ThreadNumber();
  if (LoadOwner(owner_) == self) {
    ++recursion_;
    if (this == ReferenceLock) NoteReferenceLockTaken();
    return true;
  }
  if (TakeFree(state_, 0)) {
    TakeOwnership(self);
    return true;
  }
  // SDL's ticks, as the other timed waits of the system count them.
  const uint64_t start = timeoutMs >= 0 ? SDL_GetTicks() : 0;
  // Contended: the word says -1 from now on, so that the owner's release wakes a sleeper;
  // a take through the exchange keeps it at -1 (another thread may still sleep on it).
  for (;;) {
    if (ExchangeWord(state_, -1) == 1) {
      TakeOwnership(self);
      return true;
    }
    if (timeoutMs >= 0 && SDL_GetTicks() - start >= static_cast<uint64_t>(timeoutMs)) return false;
    SleepOnWord(state_, -1, kSectionSleepNs);
  }
}

void SCriticalSection::Unlock() {
  const int32_t self = ThreadNumber();
  // The owner word first: only the owner may read its count.
  if (LoadOwner(owner_) != self || recursion_ <= 0) return;
  if (this == ReferenceLock) NoteReferenceLockReleased();
  if (--recursion_ > 0) return;
  StoreOwner(owner_, 0);
  if (ExchangeWord(state_, 1) == -1) [[unlikely]] {
    WakeWord(state_, 1);
  }
}

}  // namespace SSystem
