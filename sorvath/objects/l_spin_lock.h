// The lock of containers' contents: one word, taken by exchange. Holders keep it for a few
// steps only, so it spins briefly and then yields rather than sleep. Not recursive.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

namespace Sorvath {

class LSpinLock {
 public:
  LSpinLock() = default;
  LSpinLock(const LSpinLock &) = delete;
  LSpinLock &operator=(const LSpinLock &) = delete;

  void Lock() {
    for (int spins = 0; m_nWord.exchange(1, std::memory_order_acquire) == 1; ++spins) {
      if (spins >= 64) std::this_thread::yield();
    }
  }
  void Unlock() { m_nWord.store(0, std::memory_order_release); }

 private:
  std::atomic<uint32_t> m_nWord{0};
};

class LSpinLocker {
 public:
  explicit LSpinLocker(LSpinLock &lock) : m_lock(lock) { m_lock.Lock(); }
  ~LSpinLocker() { m_lock.Unlock(); }
  LSpinLocker(const LSpinLocker &) = delete;
  LSpinLocker &operator=(const LSpinLocker &) = delete;

 private:
  LSpinLock &m_lock;
};

}  // namespace Sorvath
