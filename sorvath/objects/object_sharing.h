// Whether script objects may be reached by more than one native thread. Until then the one
// thread that has counted references so far (the home thread) counts them with plain steps
// instead of locked ones. The sharing goes on before a second thread can count, and stays on
// for the rest of the process:
// - a thread the machine starts for a script (a Task) is started after StartSharing, called on
//   the thread that starts it;
// - any other thread (an engine thread's call, a second machine's thread, a holder let go of on
//   the render thread) turns it on at its first count or container lock, and waits until the
//   home thread's plain step under way has ended: the home thread marks it, and the thread
//   turning the sharing on makes every thread of the process pass a memory barrier before it
//   reads the mark.
// A plain hold of a lock writes the lock's own word with a plain store, so once the sharing is
// on the holds still open show in their words: a thread arriving waits only for the locks it
// takes, never for a hold of another one (the home thread may be in one while it waits for the
// arriving thread). A thread is told by its thread pointer; only the home thread marks steps.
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
  // Always inline: a count is a few instructions around it, and a call would double them.
  [[gnu::always_inline]] static bool BeginPlain() {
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
  [[gnu::always_inline]] static void EndPlain() { s_bInStep.store(false, std::memory_order_release); }
  // BeginPlain for a caller with another way to go: false, without a call, on any thread but the
  // home thread (whose choosing BeginPlain makes), as for a locked step.
  [[gnu::always_inline]] static bool BeginPlainAtHome() {
    if (s_bSharing.load(std::memory_order_relaxed)) return false;
    if (ThisThread() != s_nHome.load(std::memory_order_relaxed)) return false;
    s_bInStep.store(true, std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (!s_bSharing.load(std::memory_order_relaxed)) return true;
    EndPlain();
    return false;
  }

  // Begins a plain hold of the lock whose word (0 free, 1 held) is given: true on the home
  // thread while nothing is shared, the word then reading 1 until EndPlainHold; false when the
  // lock is to be taken by exchange. The store is made within a step, so a thread turning the
  // sharing on sees it once the step has ended. Holds of different locks nest; a count inside
  // one is a step of its own, as anywhere (an arriving thread does not wait for the hold).
  static bool BeginPlainHold(std::atomic<uint32_t> &word) {
    if (s_bSharing.load(std::memory_order_relaxed)) return false;
    if (ThisThread() != s_nHome.load(std::memory_order_relaxed)) [[unlikely]] return BeginPlainHoldElsewhere(word);
    s_bInStep.store(true, std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (s_bSharing.load(std::memory_order_relaxed)) {
      EndPlain();
      return false;
    }
    word.store(1, std::memory_order_relaxed);
    EndPlain();
    return true;
  }
  // Ends a plain hold; a thread that came meanwhile and waits on the word takes it next.
  static void EndPlainHold(std::atomic<uint32_t> &word) { word.store(0, std::memory_order_release); }

  // Called on the thread about to let another one reach objects (before it starts it).
  static void StartSharing() { s_bSharing.store(true, std::memory_order_seq_cst); }

 private:
  // The first count of a thread that is not the home thread: it becomes the home thread when
  // there is none yet, else it turns the sharing on and waits for the home thread's open step.
  static bool BeginPlainElsewhere();
  static bool BeginPlainHoldElsewhere(std::atomic<uint32_t> &word);
  // Turns the sharing on and waits for the home thread's open step.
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
};

}  // namespace Sorvath
