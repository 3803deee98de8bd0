#include "system/thread/guard_word.h"

#include <ctime>

#include "system/thread/futex.h"

namespace SSystem {

namespace {
constexpr int kSpinCount = 4096;
constexpr int64_t kGuardSleepNs = 100000;  // 0.1 ms
}  // namespace

void SleepOnWord(int32_t &word, int32_t value, int64_t timeout_ns) {
  const timespec timeout{static_cast<time_t>(timeout_ns / 1000000000),
                         static_cast<long>(timeout_ns % 1000000000)};
  Futex(&word, kFutexWait, value, &timeout, nullptr, 0);
}

int32_t WakeWord(int32_t &word, int32_t count) {
  const int32_t woken = Futex(&word, kFutexWake, count, nullptr, nullptr, 0);
  return woken < 0 ? 0 : woken;
}

void WaitForGuardWord(int32_t &word, int32_t seen) {
  // Put back the sleeper mark once it has been seen, so that no sleeper is forgotten.
  int32_t mark = seen == -1 ? -1 : 0;
  for (int i = 0; i < kSpinCount; ++i) {
    const int32_t old = ExchangeWord(word, mark);
    if (old == 1) {
      return;
    }
    if (old == -1) {
      mark = -1;
    }
  }
  while (ExchangeWord(word, -1) != 1) {
    SleepOnWord(word, -1, kGuardSleepNs);
  }
}

}  // namespace SSystem
