// The steady clock every timed behaviour of the machine reads (slices, waits, sleeps); tests
// replace it to advance time themselves.
#pragma once

#include <cstdint>

namespace Sorvath {

using SorvathClockFn = int64_t (*)();

// Microseconds of the steady clock, or of the replacement.
int64_t SorvathNowMicros();
// Null restores the steady clock.
void SetSorvathClock(SorvathClockFn clock);

}  // namespace Sorvath
