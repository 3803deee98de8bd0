/*
 * Waits through a replaceable nanosleep pointer and repeats the wait with the time left whenever a
 * signal cuts it short.
 */
#include "system/platform/sleep.h"

#include <atomic>
#include <cerrno>
#include <ctime>

namespace SSystem {

namespace {
std::atomic<NanosleepFunction> g_nanosleep{::nanosleep};
}

void SetNanosleepForTesting(NanosleepFunction function) {
  g_nanosleep.store(function ? function : ::nanosleep);
}

void Sleep(uint32_t milliseconds) {
  if (static_cast<int32_t>(milliseconds) < 0) {
    return;
  }
  // 1500 becomes 1 s and 500000000 ns.
  timespec remaining{static_cast<time_t>(milliseconds / 1000),
                     static_cast<long>(milliseconds % 1000) * 1000000L};
  const NanosleepFunction sleep = g_nanosleep.load();
  for (;;) {
    // Cleared so that an EINTR left by an earlier call cannot cause another round.
    errno = 0;
    const timespec request = remaining;
    if (sleep(&request, &remaining) == 0 || errno != EINTR) {
      return;
    }
  }
}

}  // namespace SSystem
