// A replaceable SDL clock for the timed waits: frozen, or advancing a fixed step at every read.
#pragma once

#include <atomic>
#include <cstdint>

#include "sdl3/internal/sdl_clock.h"

namespace ruxal_test {

class FakeClock {
 public:
  explicit FakeClock(uint64_t step_ns = 0) {
    now_ns_.store(1000000000, std::memory_order_relaxed);
    step_ns_.store(step_ns, std::memory_order_relaxed);
    previous_ = sdl3::SetClockSourceForTesting(&kSource);
  }
  ~FakeClock() { sdl3::SetClockSourceForTesting(previous_); }
  FakeClock(const FakeClock &) = delete;
  FakeClock &operator=(const FakeClock &) = delete;

  static uint64_t NowMs() { return now_ns_.load() / 1000000; }
  static void AdvanceMs(uint64_t ms) { now_ns_.fetch_add(ms * 1000000); }

 private:
  static uint64_t Now() { return now_ns_.fetch_add(step_ns_.load(std::memory_order_relaxed)); }
  static void Delay(uint64_t ns) { now_ns_.fetch_add(ns); }

  static inline std::atomic<uint64_t> now_ns_{0};
  static inline std::atomic<uint64_t> step_ns_{0};
  static constexpr sdl3::ClockSource kSource = {Now, Delay};
  const sdl3::ClockSource *previous_ = nullptr;
};

}  // namespace ruxal_test
