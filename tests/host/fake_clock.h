// A clock for the host tests that moves only when the engine waits: each delay advances it at
// once, so grace periods and time-outs pass without the test waiting for them.
#pragma once

#include <atomic>
#include <thread>

#include "sdl3/internal/sdl_clock.h"

namespace host_test {

inline std::atomic<Uint64> g_fake_ns{1'000'000'000};
inline Uint64 FakeNow() { return g_fake_ns.load(); }
inline void FakeDelay(Uint64 ns) {
  g_fake_ns.fetch_add(ns);
  std::this_thread::yield();
}
inline const sdl3::ClockSource kFakeClock = {FakeNow, FakeDelay};

}  // namespace host_test
