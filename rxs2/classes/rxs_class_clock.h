// The calendar clock the built-in classes seed and date from, in seconds since the epoch.
// Tests replace it; null puts the C library's `time` back.
#pragma once

#include <cstdint>

namespace RXS {

int64_t ClassClockSeconds();
void SetClassClock(int64_t (*clock)());

}  // namespace RXS
