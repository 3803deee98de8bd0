/*
 * Serves time readings and delays through one replaceable clock source, so a test can control both
 * together. Millisecond and performance-counter calls are derived from the nanosecond ones.
 */
#include <SDL3/SDL_timer.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "sdl3/internal/sdl_clock.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

// Ticks count from this moment of static initialization, not from the first call.
const SteadyClock::time_point g_start = SteadyClock::now();

Uint64 RealNowNs() {
  return static_cast<Uint64>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now() - g_start).count());
}

void RealDelayNs(Uint64 ns) { std::this_thread::sleep_for(std::chrono::nanoseconds(ns)); }

const sdl3::ClockSource kRealClock = {RealNowNs, RealDelayNs};
std::atomic<const sdl3::ClockSource *> g_clock{&kRealClock};

}  // namespace

namespace sdl3 {

// Null restores the real clock, and null is returned when that was active, so passing the result
// back undoes the change. Only the pointer is kept, so the source must outlive its use.
const ClockSource *SetClockSourceForTesting(const ClockSource *source) {
  const ClockSource *previous = g_clock.exchange(source ? source : &kRealClock);
  return previous == &kRealClock ? nullptr : previous;
}

}  // namespace sdl3

extern "C" {

Uint64 SDL_GetTicksNS(void) { return g_clock.load(std::memory_order_acquire)->now_ns(); }

Uint64 SDL_GetTicks(void) { return SDL_GetTicksNS() / SDL_NS_PER_MS; }

Uint64 SDL_GetPerformanceCounter(void) { return SDL_GetTicksNS(); }

Uint64 SDL_GetPerformanceFrequency(void) { return SDL_NS_PER_SECOND; }

void SDL_DelayNS(Uint64 ns) { g_clock.load(std::memory_order_acquire)->delay_ns(ns); }

void SDL_Delay(Uint32 ms) { SDL_DelayNS(SDL_MS_TO_NS(ms)); }

}  // extern "C"
