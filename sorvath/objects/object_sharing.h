// Whether script objects may be reached by more than one native thread. Until then the one
// thread that has counted references so far (the home thread) counts them with plain steps
// instead of locked ones. The sharing goes on before a second thread can count, and stays on
// for the rest of the process:
// - a thread the machine starts for a script (a Task) is started after StartSharing, called on
//   the thread that starts it;
// - any other thread (an engine thread's call, a second machine's thread, a holder let go of on
//   the render thread) turns it on at its first count or container lock, and waits until the
//   home thread's plain step and plain holds under way have ended: the home thread marks them,
//   and the thread turning the sharing on makes every thread of the process pass a memory
//   barrier before it reads the marks.
// A thread is told by its thread pointer; only the home thread marks its steps and holds.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

namespace Sorvath {

class LObjectSharing {
 public:
  static bool Sharing() { return s_bSharing.load(std::memory_order_relaxed); }

  // Begins a plain step: true on the home thread while nothing is shared, and the step is then
  // open until EndPlain; false when the step is to be a locked one. Steps do not nest: a step
  // is one count's load and store.
  static bool BeginPlain() {
    if (s_bSharing.load(std::memory_order_relaxed)) return false;
    if (ThisThread() != s_nHome.load(std::memory_order_relaxed)) [[unlikely]] return BeginPlainElsewhere();
    s_bInStep.store(true, std::memory_order_relaxed);
    // Read again after the mark: a thread turning the sharing on meanwhile either sees the
    // mark (its barrier orders the two) or is seen here.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (!s_bSharing.load(std::memory_order_relaxed)) return true;
    EndPlain();
    return false;
  }
  static void EndPlain() { s_bInStep.store(false, std::memory_order_release); }

  // Begins a plain hold of a container lock: true on the home thread while nothing is shared,
  // and the hold is then open until EndPlainHold; false when the lock is to be taken by its
  // word. Holds nest, and a count inside one is a step of its own or, where the holder knows it
  // is in one, a plain count without a step (LObject::AddRefInStep).
  static bool BeginPlainHold() {
    if (s_bSharing.load(std::memory_order_relaxed)) return false;
    if (ThisThread() != s_nHome.load(std::memory_order_relaxed)) [[unlikely]] return BeginPlainHoldElsewhere();
    s_nHolds.store(s_nHolds.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (!s_bSharing.load(std::memory_order_relaxed)) return true;
    EndPlainHold();
    return false;
  }
  static void EndPlainHold() {
    s_nHolds.store(s_nHolds.load(std::memory_order_relaxed) - 1, std::memory_order_release);
  }

  // Called on the thread about to let another one reach objects (before it starts it).
  static void StartSharing() { s_bSharing.store(true, std::memory_order_seq_cst); }

 private:
  // The first count of a thread that is not the home thread: it becomes the home thread when
  // there is none yet, else it turns the sharing on and waits for the home thread's open step.
  static bool BeginPlainElsewhere();
  static bool BeginPlainHoldElsewhere();
  // Turns the sharing on and waits for the home thread's open step and holds.
  static void TurnSharingOn();
  // One word per thread of the process, read without a call where the compiler can.
  static uintptr_t ThisThread() {
#if defined(__has_builtin)
#if __has_builtin(__builtin_thread_pointer)
#define SORVATH_THREAD_POINTER 1
#endif
#endif
#if defined(SORVATH_THREAD_POINTER)
    return reinterpret_cast<uintptr_t>(__builtin_thread_pointer());
#else
    return static_cast<uintptr_t>(pthread_self());
#endif
  }

  static std::atomic<bool> s_bSharing;
  static std::atomic<uintptr_t> s_nHome;
  static std::atomic<bool> s_bInStep;
  // The home thread's open plain holds; written by that thread only.
  static std::atomic<uint32_t> s_nHolds;
};

}  // namespace Sorvath
