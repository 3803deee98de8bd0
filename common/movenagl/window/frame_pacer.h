// The frame pacer of a window's forced redraw: after each update it sleeps the spare time of
// the frame period and adapts how many periods an update may take (1 to 4) to how late the
// updates run. Times are milliseconds of SDL's tick counter, arithmetic is 32-bit.
#pragma once

#include <cstdint>

namespace MovenaGL {

struct FramePacer {
  static constexpr uint64_t kShareSpareTime = 1;  // flag bit 0
  static constexpr uint64_t kPacingOn = 2;        // flag bit 1

  uint64_t flags = 0;
  uint32_t rate = 0;  // frames per second; 0 turns pacing off
  uint32_t step = 1;  // frame periods one update may take, 1 to 4
  int64_t lastTick = 0;
  uint32_t lastWork = 0;
  int32_t lateness = 0;

  // Called after each forced redraw with the milliseconds it took.
  void Pace(uint32_t workMilliseconds, uint32_t divisor);
};

}  // namespace MovenaGL
