// Calendar dates from day counts (day 0 = 1 January of year 1, proleptic Gregorian), for the
// script Date classes that count milliseconds since 1970.
#pragma once

#include <cstdint>

#include "system/platform/date_time.h"

namespace SSystem {

// Fills year, month, day and dayOfWeek; the time fields are left alone. Day numbers past
// 31 December 32767 (11,967,899) do not fit the 16-bit year and leave the record untouched.
void SetDateFromDayNumber(DateTime &date, uint64_t day_number);

}  // namespace SSystem
