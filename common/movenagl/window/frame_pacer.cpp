#include "common/movenagl/window/frame_pacer.h"

#include <SDL3/SDL_timer.h>

#include <algorithm>

#include "system/platform/sleep.h"

namespace MovenaGL {

void FramePacer::Pace(uint32_t work, uint32_t divisor) {
  int32_t now = static_cast<int32_t>(SDL_GetTicks());
  int32_t elapsed = now - static_cast<int32_t>(lastTick);
  lastTick = now;
  if (rate == 0 || (flags & kPacingOn) == 0) {
    lastWork = work;
    return;
  }
  const int32_t r = static_cast<int32_t>(rate);
  const int32_t target = (static_cast<int32_t>(step) * 1000 + r / 2) / r;
  int32_t slack = target - (lateness + elapsed);
  int32_t next = 0;
  if (slack < 0) {
    const int32_t needed = (elapsed * r + 900) / 1000;
    const int32_t m = std::max(static_cast<int32_t>(step), needed);
    if (!(needed <= static_cast<int32_t>(step) && m < 5)) step = static_cast<uint32_t>(std::min(m, 4));
    next = lateness + elapsed - target;
  } else {
    if (flags & kShareSpareTime) {
      slack = divisor ? slack - 500 / static_cast<int32_t>(divisor) : slack / 2;
    } else {
      slack -= 1;
    }
    if (slack > 0) {
      SSystem::Sleep(static_cast<uint32_t>(slack));
      const int32_t after = static_cast<int32_t>(SDL_GetTicks());
      elapsed += after - now;
      lastTick = after;
    }
    next = lateness + elapsed - target;
    if (step < 2) {
      step = 1;
    } else {
      const int32_t margin = r < 120 ? 3 : 1;
      const int32_t r1 = ((static_cast<int32_t>(lastWork) + margin) * r + 999) / 1000;
      const int32_t r2 = ((static_cast<int32_t>(work) + margin) * r + 999) / 1000;
      const int32_t larger = std::max(r1, r2);
      if (larger < static_cast<int32_t>(step)) step = static_cast<uint32_t>(larger);
    }
  }
  next -= next >> 3;
  const int32_t bound = 4000 / r;
  lateness = std::clamp(next, -bound, bound);
  lastWork = work;
}

}  // namespace MovenaGL
