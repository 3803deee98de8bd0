#include "system/platform/day_number.h"

namespace SSystem {

namespace {

constexpr uint64_t kLastRepresentableDay = 11967899;  // 31 December 32767

bool IsLeapYear(uint64_t year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// Day number of 1 January of the year after `elapsed` full years.
uint64_t FirstDayAfterYears(uint64_t elapsed) {
  return elapsed / 4 - elapsed / 100 + elapsed / 400 + 365 * elapsed;
}

}  // namespace

void SetDateFromDayNumber(DateTime &date, uint64_t n) {
  if (n > kLastRepresentableDay) {
    return;
  }
  const uint64_t r400 = n % 146097;
  const uint64_t c = r400 / 36524;
  const uint64_t rc = r400 % 36524;
  uint64_t years = 400 * (n / 146097) + 100 * c + 4 * (rc / 1461) + (rc % 1461) / 365;
  uint64_t day_of_year = (rc % 1461) % 365;
  // The leap day that ends a four-year (or 400-year) run lands on "day 0 of the next year".
  if (day_of_year == 0 && n + 1 == FirstDayAfterYears(years)) {
    --years;
    day_of_year = 365;
  }
  const uint64_t year = years + 1;
  static constexpr uint16_t kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  unsigned month = 0;
  for (; month < 11; ++month) {
    const uint64_t length = kMonthDays[month] + (month == 1 && IsLeapYear(year) ? 1 : 0);
    if (day_of_year < length) {
      break;
    }
    day_of_year -= length;
  }
  date.year = static_cast<uint16_t>(year);
  date.month = static_cast<uint16_t>(month + 1);
  date.day = static_cast<uint16_t>(day_of_year + 1);
  date.dayOfWeek = static_cast<uint16_t>((n + 1) % 7);
}

}  // namespace SSystem
