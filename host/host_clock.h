// The session's monotonic clock in nanoseconds. It reads SDL's tick clock, whose source tests
// can replace (sdl3/internal/sdl_clock.h).
#pragma once

#include <SDL3/SDL_timer.h>

#include <cstdint>

namespace PDRuxalTez {

inline std::int64_t MonotonicNs() { return static_cast<std::int64_t>(SDL_GetTicksNS()); }

}  // namespace PDRuxalTez
