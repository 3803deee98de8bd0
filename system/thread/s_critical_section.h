// The recursive lock used throughout the system library. The owning thread may take it
// again; other threads sleep on the state word in 0.1 ms steps.
#pragma once

#include <cstdint>

#include "base/bsl_object.h"

namespace SSystem {

class SCriticalSection : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(SCriticalSection)

 public:
  SCriticalSection() = default;
  ~SCriticalSection() override = default;
  SCriticalSection(const SCriticalSection &) = delete;
  SCriticalSection &operator=(const SCriticalSection &) = delete;

  void Lock();
  // Lock that gives up once the milliseconds have passed (0: one attempt); true when locked.
  // For waits that must see a stop between their slices.
  bool TryLock(int64_t milliseconds);
  // Ignored when the caller does not own the section.
  void Unlock();

  // Locks a section for a scope. Code that hands the lock on clears the pointer first.
  class ScopedLock {
   public:
    explicit ScopedLock(SCriticalSection *section) : section_(section) {
      if (section_) section_->Lock();
    }
    ~ScopedLock() { UnlockHeld(); }
    ScopedLock(const ScopedLock &) = delete;
    ScopedLock &operator=(const ScopedLock &) = delete;

    SCriticalSection *section_;

   private:
    void UnlockHeld() {
      if (section_) section_->Unlock();
    }
  };

 private:
  // Lock within the milliseconds (negative: no end).
  bool LockWithin(int64_t timeoutMs);
  void TakeOwnership(int32_t self);

  // 1 free, 0 owned, -1 owned and a thread may sleep on it. The uncontended take is one
  // exchange of this word; the owner's fields below are only written by the owner.
  int32_t state_ = 1;
  int32_t owner_ = 0;      // thread number of the owner (read by others without the lock)
  int32_t recursion_ = 0;  // how often the owner has locked it
};

}  // namespace SSystem
