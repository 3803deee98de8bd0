// The lock of containers' contents: one word, taken by exchange. Holders keep it for a few
// steps only, so it spins briefly and then yields rather than sleep. Not recursive.
// While no second thread can reach script objects (see LObjectSharing) the home thread holds it
// plainly instead: no locked exchange, only a mark; a thread that comes to a lock meanwhile
// turns the sharing on and waits for every plain hold to end before it takes the word.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "sorvath/objects/object_sharing.h"

namespace Sorvath {

class LSpinLock {
 public:
  LSpinLock() = default;
  LSpinLock(const LSpinLock &) = delete;
  LSpinLock &operator=(const LSpinLock &) = delete;

  // True when held plainly; Unlock takes the answer back.
  [[nodiscard]] bool Lock() {
    if (LObjectSharing::BeginPlainHold()) return true;
    for (int spins = 0; m_nWord.exchange(1, std::memory_order_acquire) == 1; ++spins) {
      if (spins >= 64) std::this_thread::yield();
    }
    return false;
  }
  void Unlock(bool plain) {
    if (plain) {
      LObjectSharing::EndPlainHold();
    } else {
      m_nWord.store(0, std::memory_order_release);
    }
  }

 private:
  std::atomic<uint32_t> m_nWord{0};
};

class LSpinLocker {
 public:
  explicit LSpinLocker(LSpinLock &lock) : m_lock(lock), m_bPlain(lock.Lock()) {}
  ~LSpinLocker() { m_lock.Unlock(m_bPlain); }
  // Held plainly: counts taken meanwhile need no step of their own (LObject::AddRefInStep).
  bool Plain() const { return m_bPlain; }
  LSpinLocker(const LSpinLocker &) = delete;
  LSpinLocker &operator=(const LSpinLocker &) = delete;

 private:
  LSpinLock &m_lock;
  const bool m_bPlain;
};

}  // namespace Sorvath
