#include "common/movenagl/window/frame_pacer.h"

#include <SDL3/SDL_timer.h>

#include <algorithm>

#include "system/platform/sleep.h"

namespace MovenaGL {

void FramePacer::Pace(uint32_t work, uint32_t divisor) {
  const uint32_t now = static_cast<uint32_t>(SDL_GetTicks());
  // Ticks are compared as 32-bit counts, but the arithmetic is kept wide: after a device sleeps
  // for hours the products below leave 32 bits, and a gap past 2^31 ms must still read as late
  // rather than as a sleep of weeks.
  int64_t elapsed = static_cast<uint32_t>(now - static_cast<uint32_t>(lastTick));
  lastTick = now;
  if (rate == 0 || (flags & kPacingOn) == 0) {
    lastWork = work;
    return;
  }
  const int64_t r = rate;
  const int64_t target = (int64_t{step} * 1000 + r / 2) / r;
  int64_t slack = target - (lateness + elapsed);
  int64_t next = 0;
  if (slack < 0) {
    const int64_t needed = (elapsed * r + 900) / 1000;
    const int64_t m = std::max(int64_t{step}, needed);
    if (!(needed <= int64_t{step} && m < 5)) step = static_cast<uint32_t>(std::min<int64_t>(m, 4));
    next = lateness + elapsed - target;
  } else {
    if (flags & kShareSpareTime) {
      slack = divisor ? slack - 500 / int64_t{divisor} : slack / 2;
    } else {
      slack -= 1;
    }
    if (slack > 0) {
      SSystem::Sleep(static_cast<uint32_t>(slack));
      const uint32_t after = static_cast<uint32_t>(SDL_GetTicks());
      elapsed += static_cast<uint32_t>(after - now);
      lastTick = after;
    }
    next = lateness + elapsed - target;
    if (step < 2) {
      step = 1;
    } else {
      const int64_t margin = r < 120 ? 3 : 1;
      const int64_t r1 = ((int64_t{lastWork} + margin) * r + 999) / 1000;
      const int64_t r2 = ((int64_t{work} + margin) * r + 999) / 1000;
      const int64_t larger = std::max(r1, r2);
      if (larger < int64_t{step}) step = static_cast<uint32_t>(larger);
    }
  }
  next -= next >> 3;
  const int64_t bound = 4000 / r;
  lateness = static_cast<int32_t>(std::clamp(next, -bound, bound));
  lastWork = work;
}

}  // namespace MovenaGL
