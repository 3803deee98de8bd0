// The lock of containers' contents: one word, taken by exchange. Holders keep it for a few
// steps only, so it spins briefly and then yields rather than sleep. Not recursive.
// While no second thread can reach script objects (see LObjectSharing) the home thread holds it
// plainly instead: the word written without a locked exchange. A thread that comes meanwhile
// turns the sharing on and then takes words by exchange, so it waits for a plain hold only of
// the lock it takes.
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
    if (LObjectSharing::BeginPlainHold(m_nWord)) return true;
    for (int spins = 0; m_nWord.exchange(1, std::memory_order_acquire) == 1; ++spins) {
      if (spins >= 64) std::this_thread::yield();
    }
    return false;
  }
  void Unlock(bool plain) {
    if (plain) {
      LObjectSharing::EndPlainHold(m_nWord);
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
  // Held plainly (by the home thread while nothing was shared).
  bool Plain() const { return m_bPlain; }
  LSpinLocker(const LSpinLocker &) = delete;
  LSpinLocker &operator=(const LSpinLocker &) = delete;

 private:
  LSpinLock &m_lock;
  const bool m_bPlain;
};

}  // namespace Sorvath
