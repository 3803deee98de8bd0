// The spin-then-sleep lock on one 32-bit word that guards the fields of every lock and event:
// 1 = free, 0 = held, -1 = held and a thread may be sleeping on the word.
#pragma once

#include <atomic>
#include <cstdint>

namespace SSystem {

// Atomic access to a plain 32-bit field that another thread may read or sleep on. A waiter
// that sees a signal or a release must also see what was written before it, so loads
// acquire and stores release (plain moves on x86-64).
inline int32_t LoadWord(const int32_t &word) {
  return std::atomic_ref<int32_t>(const_cast<int32_t &>(word)).load(std::memory_order_acquire);
}
inline void StoreWord(int32_t &word, int32_t value) {
  std::atomic_ref<int32_t>(word).store(value, std::memory_order_release);
}
inline int32_t ExchangeWord(int32_t &word, int32_t value) {
  return std::atomic_ref<int32_t>(word).exchange(value, std::memory_order_acq_rel);
}

// Sleeps on a word while it holds value, for at most the given nanoseconds.
void SleepOnWord(int32_t &word, int32_t value, int64_t timeout_ns);
// Wakes up to count sleepers of the word; returns how many were woken.
int32_t WakeWord(int32_t &word, int32_t count);

// The wait of AcquireGuardWord once its first exchange found the word taken (seen: what
// that exchange read).
void WaitForGuardWord(int32_t &word, int32_t seen);

// Spins 4,096 exchanges, then sleeps on the word in 0.1 ms steps until it is free. The free
// case is one exchange here, without a call: every lock and every registry join takes one.
inline void AcquireGuardWord(int32_t &word) {
  const int32_t seen = ExchangeWord(word, 0);
  if (seen != 1) [[unlikely]] {
    WaitForGuardWord(word, seen);
  }
}
// Frees the word and wakes one sleeper when one may be waiting.
inline void ReleaseGuardWord(int32_t &word) {
  if (ExchangeWord(word, 1) == -1) [[unlikely]] {
    WakeWord(word, 1);
  }
}

// Holds a guard word for a scope.
class GuardWordLock {
 public:
  explicit GuardWordLock(int32_t &word) : word_(word) { AcquireGuardWord(word_); }
  ~GuardWordLock() { ReleaseGuardWord(word_); }
  GuardWordLock(const GuardWordLock &) = delete;
  GuardWordLock &operator=(const GuardWordLock &) = delete;

 private:
  int32_t &word_;
};

}  // namespace SSystem
