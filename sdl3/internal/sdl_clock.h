// The clock seam of the layer: every tick, delay and time-out of SDL (and everything built on
// SDL_GetTicks) reads this, so tests can run on a fake clock without sleeping.
#pragma once

#include <SDL3/SDL_stdinc.h>

namespace sdl3 {

struct ClockSource {
  Uint64 (*now_ns)();          // monotonic nanoseconds since SDL's start
  void (*delay_ns)(Uint64 ns); // wait for the given time
};

// Replaces the clock; pass nullptr to return to the real one. Returns the previous source.
const ClockSource *SetClockSourceForTesting(const ClockSource *source);

}  // namespace sdl3
