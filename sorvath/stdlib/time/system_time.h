// The real-time clock Clock and DateTime read (seconds and nanoseconds since 1970 UTC); tests
// replace it to fix the moment or make it fail.
#pragma once

#include <cstdint>

namespace Sorvath {

struct SystemTime {
  int64_t seconds = 0;
  int64_t nanoseconds = 0;  // 0-999999999
};

// False when the clock cannot be read.
using SystemTimeFn = bool (*)(SystemTime &now);

bool ReadSystemTime(SystemTime &now);
// Null restores the system's real-time clock.
void SetSystemTimeSource(SystemTimeFn source);

}  // namespace Sorvath
