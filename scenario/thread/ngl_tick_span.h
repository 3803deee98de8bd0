// Tick arithmetic for waits whose start and length come from modules and saved states: any
// two 64-bit values give an answer, never an overflow.
#pragma once

#include <cstdint>

namespace SellundraGL {

// a + b, held to the range.
inline int64_t NGLTickAdd(int64_t a, int64_t b) {
  int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) return b < 0 ? INT64_MIN : INT64_MAX;
  return sum;
}

// Whether tick has reached start + length; a sum past the range is never reached (or always,
// for a negative length).
inline bool NGLTickReached(int64_t tick, int64_t start, int64_t length) { return tick >= NGLTickAdd(start, length); }

// tick - start, held to the range.
inline int64_t NGLTicksSince(int64_t tick, int64_t start) {
  int64_t elapsed = 0;
  if (__builtin_sub_overflow(tick, start, &elapsed)) return start < 0 ? INT64_MAX : INT64_MIN;
  return elapsed;
}

}  // namespace SellundraGL
