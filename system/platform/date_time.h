// The local date-time record shared by the clock calls and the file status records.
#pragma once

#include <cstddef>
#include <cstdint>

namespace SSystem {

struct DateTime {
  uint16_t year;       // full year
  uint16_t month;      // 1 to 12
  uint16_t day;        // 1 to 31
  uint16_t dayOfWeek;  // 0 Sunday to 6 Saturday
  uint16_t hour;
  uint16_t minute;
  uint16_t second;
  uint16_t milliSecond;
};
static_assert(sizeof(DateTime) == 16);
static_assert(offsetof(DateTime, dayOfWeek) == 6);
static_assert(offsetof(DateTime, milliSecond) == 14);

}  // namespace SSystem
