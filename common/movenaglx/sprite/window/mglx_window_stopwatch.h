// The stopwatch of the window classes: microseconds of the SDL tick clock (replaceable in
// tests), so a step of the wall clock never stalls the timers.
#pragma once

#include <SDL3/SDL_timer.h>

#include <atomic>
#include <cstdint>

namespace MovenaGL {

class MGLWindowStopwatch {
 public:
  static constexpr int64_t kTicksPerSecond = 1000000;

  MGLWindowStopwatch() { Restart(); }

  static int64_t Now() { return static_cast<int64_t>(SDL_GetTicksNS() / 1000); }
  void Restart() { start_.store(Now(), std::memory_order_relaxed); }
  // Whole milliseconds since the last restart.
  int64_t ElapsedMilliseconds() const {
    return (Now() - start_.load(std::memory_order_relaxed)) * 1000 / kTicksPerSecond;
  }
  // Whole milliseconds since the last restart, restarting at the same reading.
  int64_t LapMilliseconds() {
    const int64_t now = Now();
    const int64_t start = start_.exchange(now, std::memory_order_relaxed);
    return (now - start) * 1000 / kTicksPerSecond;
  }
  // The same with their fraction.
  double ElapsedMillisecondsExact() const {
    return static_cast<double>(Now() - start_.load(std::memory_order_relaxed)) * 1000.0 / kTicksPerSecond;
  }

 private:
  // Read by other threads (the frame status).
  std::atomic<int64_t> start_{0};
};

}  // namespace MovenaGL
