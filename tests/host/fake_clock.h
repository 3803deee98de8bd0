// A clock for the host tests that moves only when the engine waits: each delay advances it at
// once, so grace periods and time-outs pass without the test waiting for them.
#pragma once

#include <atomic>
#include <thread>

#include "sdl3/internal/sdl_clock.h"

namespace host_test {

inline std::atomic<Uint64> g_fake_ns{1'000'000'000};
// While held, delays do not move the clock: a script's timed sleep then lasts for as long as
// the test looks at it, instead of passing in a few of the host loop's frames.
inline std::atomic<bool> g_fake_held{false};
inline Uint64 FakeNow() { return g_fake_ns.load(); }
inline void FakeDelay(Uint64 ns) {
  if (!g_fake_held.load()) g_fake_ns.fetch_add(ns);
  std::this_thread::yield();
}
inline const sdl3::ClockSource kFakeClock = {FakeNow, FakeDelay};

}  // namespace host_test
