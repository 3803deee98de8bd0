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
// A section held without the lock is counted by its thread: a thread that turns the locking on
// from outside (an engine thread's first call) waits until the sections the machine's own
// thread began unlocked have ended, so that it never reaches a value halfway through an
// unlocked change. A thread's count is written by that thread alone, with plain stores: the
// thread turning the locking on makes every thread of the process pass a memory barrier
// before it reads the count.
#pragma once

#include <atomic>
#include <cstdint>

#include "system/thread/s_critical_section.h"
#include "system/thread/system_locks.h"

namespace Calmeth {

class CMValueLock {
 public:
  CMValueLock() : lock_(Enter()) {}
  ~CMValueLock() { Leave(lock_); }
  CMValueLock(const CMValueLock &) = delete;
  CMValueLock &operator=(const CMValueLock &) = delete;

  // The reference lock while values may be shared, else null; a caller that locks and
  // unlocks by hand takes it once and keeps it for both steps.
  static SSystem::SCriticalSection *Section() {
    return sharing_.load(std::memory_order_relaxed) ? static_cast<SSystem::SCriticalSection *>(SSystem::ReferenceLock)
                                                    : nullptr;
  }
  static bool Sharing() { return sharing_.load(std::memory_order_relaxed); }
  // A section by hand: the lock taken (and returned) while values may be shared, else null
  // with the section counted; Leave ends the section Enter began.
  static SSystem::SCriticalSection *Enter() {
    if (!sharing_.load(std::memory_order_relaxed)) {
      std::atomic<uint32_t> &sections = ThreadSections();
      sections.store(sections.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
      // Read again after the count: a thread turning the locking on meanwhile either sees
      // the count (its barrier orders the two) or is seen here.
      std::atomic_signal_fence(std::memory_order_seq_cst);
      if (!sharing_.load(std::memory_order_relaxed)) return nullptr;
      sections.store(sections.load(std::memory_order_relaxed) - 1, std::memory_order_release);
    }
    auto *lock = static_cast<SSystem::SCriticalSection *>(SSystem::ReferenceLock);
    // No system locks (before their set-up or after their end): nothing to take.
    if (lock == nullptr) return NoLock();
    lock->Lock();
    return lock;
  }
  static void Leave(SSystem::SCriticalSection *lock) {
    if (lock == nullptr) {
      std::atomic<uint32_t> &sections = ThreadSections();
      sections.store(sections.load(std::memory_order_relaxed) - 1, std::memory_order_release);
    } else if (lock != NoLock()) {
      lock->Unlock();
    }
  }
  // Called on the thread that is about to let another one reach values, before it does: the
  // one thread that has run unlocked sections so far.
  static void StartSharing() { sharing_.store(true, std::memory_order_seq_cst); }
  // Called on a thread that reaches values the first time, while the thread that ran them so
  // far (whose ThreadSections are given) may be inside an unlocked section: waits for those
  // sections to end. Never called while the calling thread holds a section.
  static void StartSharingFromAnotherThread(const std::atomic<uint32_t> &homeSections);
  // The calling thread's count of unlocked sections; made on first use and kept for the
  // process (a thread that has run no section before the locking went on has none).
  static std::atomic<uint32_t> &ThreadSections() {
    static thread_local std::atomic<uint32_t> *mine = nullptr;
    if (mine == nullptr) [[unlikely]] mine = NewThreadSections();
    return *mine;
  }

 private:
  // Enter's answer while values are shared but there is no lock to take: not null (nothing
  // was counted), never locked.
  static SSystem::SCriticalSection *NoLock() { return reinterpret_cast<SSystem::SCriticalSection *>(&sharing_); }
  static std::atomic<uint32_t> *NewThreadSections();
  static inline std::atomic<bool> sharing_{false};
  SSystem::SCriticalSection *lock_;
};

}  // namespace Calmeth
