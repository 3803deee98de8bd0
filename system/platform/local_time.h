// Local date and time and the local offset from UTC, read through SDL's clock.
#pragma once

#include <cstdint>

#include "system/platform/date_time.h"

namespace SSystem {

// Fills the record with the local date and time; all zero when the clock or the conversion
// fails (the SDL error text says which).
void CurrentLocalDate(DateTime *date);

// Seconds to add to local time to obtain UTC (UTC+09:00 gives -32,400); 0 on failure. With a
// buffer of at least one character the zone name "UTC+hh:mm" is written, cut to fit.
int32_t DifferenceInLocalTime(wchar_t *text, uint32_t length);

}  // namespace SSystem
