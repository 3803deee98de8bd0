/*
 * Answers the time in microseconds from a process-wide atomic function pointer: a replacement is
 * called when set, and std::chrono::steady_clock answers when it is null.
 */
#include "sorvath/objects/sorvath_clock.h"

#include <atomic>
#include <chrono>

namespace Sorvath {

namespace {

std::atomic<SorvathClockFn> g_pfnSorvathClock{nullptr};

}  // namespace

int64_t SorvathNowMicros() {
  // Loaded once, so the null check and the call see the same pointer even if the clock is replaced
  // meanwhile.
  SorvathClockFn clock = g_pfnSorvathClock.load(std::memory_order_acquire);
  if (clock != nullptr) return clock();
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void SetSorvathClock(SorvathClockFn clock) {
  g_pfnSorvathClock.store(clock, std::memory_order_release);
}

}  // namespace Sorvath
