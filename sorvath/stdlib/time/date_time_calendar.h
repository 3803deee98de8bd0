// The calendar of the script structure DateTime: the proleptic Gregorian calendar counted from
// 0001-01-01 (day 0), without leap seconds, independent of the system's time functions.
#pragma once

#include <cstdint>

#include "sorvath/stdlib/time/l_date_time.h"
#include "sorvath/text/l_string.h"

namespace Sorvath {

// The day number of the record's year, month and day.
int64_t DateToDays(const LDateTime &date);
// Sets year, month, day and week from a day number; other fields stay.
void DaysToDate(LDateTime &date, int64_t days);
// Microseconds since 0001-01-01 00:00 of the record.
int64_t DateTimeToMicros(const LDateTime &date);
// Sets every field from microseconds since 0001-01-01. Negative counts divide toward minus
// infinity, so the time of day never goes negative.
void MicrosToDateTime(LDateTime &date, int64_t micros);
// The text of the record by a pattern of the letters D M W Y c h m s w x (no escape).
LString FormatDateTime(const LDateTime &date, const std::u32string &form);

}  // namespace Sorvath
