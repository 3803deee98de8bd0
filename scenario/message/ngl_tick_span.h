// Tick arithmetic for waits whose start and length come from modules and saved states: any
// two 64-bit values give an answer, never an overflow.
#pragma once

#include <cstdint>

namespace SellundraGL {

// Whether tick has reached start + length; a sum past the range is never reached (or always,
// for a negative length).
inline bool NGLTickReached(int64_t tick, int64_t start, int64_t length) {
  int64_t end = 0;
  if (__builtin_add_overflow(start, length, &end)) return length < 0;
  return tick >= end;
}

// tick - start, held to the range.
inline int64_t NGLTicksSince(int64_t tick, int64_t start) {
  int64_t elapsed = 0;
  if (__builtin_sub_overflow(tick, start, &elapsed)) return start < 0 ? INT64_MAX : INT64_MIN;
  return elapsed;
}

}  // namespace SellundraGL
