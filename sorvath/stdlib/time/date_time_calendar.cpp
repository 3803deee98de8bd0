/*
 * Turns calendar fields into a single count of days or microseconds and back, and writes them as
 * text. Going forward, whole years, months and the day are added up; going back, the count is
 * split into cycles of 400, 100, 4 and 1 years. The microsecond functions put the time of day on
 * top of the day functions. No state is kept between calls, and month indexes are 0-based inside
 * but 1-based in LDateTime.
 */
#include "sorvath/stdlib/time/date_time_calendar.h"

#include <cstdlib>

namespace Sorvath {

namespace {

// 400 * 365 plus 97 leap days.
constexpr int64_t kDaysOf400Years = 146097;
constexpr int64_t kMicrosOfDay = 86400000000LL;
constexpr uint8_t kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

bool IsLeap(int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int64_t FloorDiv(int64_t a, int64_t b) {
  const int64_t q = a / b;
  // C++ division cuts toward zero, so -1 / 400 is 0, while this gives -1. The step down is needed
  // only with a remainder and operands of opposite sign.
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Floor divisions, so years before 1 count the same way as the day numbers below 0.
int64_t DaysBeforeYear(int64_t year) {
  const int64_t y = year - 1;
  // Year 1 gives 0, year 2 gives 365, and year 0, a leap year, gives -365 - 1 + 1 - 1 = -366.
  return y * 365 + FloorDiv(y, 4) - FloorDiv(y, 100) + FloorDiv(y, 400);
}

int64_t MonthLength(int64_t year, int month) {
  return month == 1 && IsLeap(year) ? 29 : kMonthDays[month];
}

void AppendTwo(std::u32string &out, unsigned value) {
  out += static_cast<char32_t>(U'0' + value / 10 % 10);
  out += static_cast<char32_t>(U'0' + value % 10);
}

}  // namespace

int64_t DateToDays(const LDateTime &date) {
  const int64_t year = date.year;
  int64_t days = DaysBeforeYear(year);
  // March of year 1 adds 31 + 28, making March 1 day 59. The second condition keeps a month field
  // above 12 inside the table.
  for (int month = 0; month + 1 < date.month && month < 12; ++month) days += MonthLength(year, month);
  return days + date.day - 1;
}

void DaysToDate(LDateTime &date, int64_t days) {
  const int64_t a = FloorDiv(days, kDaysOf400Years);
  const int64_t r1 = days - a * kDaysOf400Years;
  // A century has 36524 days and four years have 1461, leap day included. On the last day of a
  // long cycle b or e reaches 4.
  const int64_t b = r1 / 36524, r2 = r1 % 36524;
  const int64_t c = r2 / 1461, r3 = r2 % 1461;
  const int64_t e = r3 / 365;
  int64_t f = r3 % 365;
  int64_t year = 400 * a + 100 * b + 4 * c + e + 1;
  // The last day of a 4- or 400-year cycle lands on day 0 of the year after.
  if (f == 0 && days + 1 == DaysBeforeYear(year)) {
    // Day 1460 gives e = 4 and year 5, but 1461 days precede year 5; so it is December 31 of year
    // 4.
    --year;
    f = 365;
  }
  int month = 0;
  while (month < 11 && f >= MonthLength(year, month)) f -= MonthLength(year, month++);
  date.year = static_cast<int16_t>(year);
  date.month = static_cast<uint8_t>(month + 1);
  date.day = static_cast<uint8_t>(f + 1);
  // The remainder of days + 1 by 7, never negative: day 0 is a Monday (1), day -1 a Sunday (0).
  date.week = static_cast<uint8_t>(FloorDiv(days + 1, 7) * -7 + days + 1);
}

int64_t DateTimeToMicros(const LDateTime &date) {
  const int64_t seconds = DateToDays(date) * 86400 + date.hour * 3600 + date.minute * 60 + date.second;
  // Negative seconds wrap as unsigned and convert back correctly: -1 second with msec 500 gives
  // -500000.
  return static_cast<int64_t>(static_cast<uint64_t>(seconds) * 1000000u + date.msec * 1000u + date.usec);
}

void MicrosToDateTime(LDateTime &date, int64_t micros) {
  const int64_t days = FloorDiv(micros, kMicrosOfDay);
  // The remainder, not days * kMicrosOfDay, which overflows for the lowest counts.
  int64_t ofDay = micros % kMicrosOfDay;
  // A count of -1 becomes day -1 with 86399999999 left, which is 23:59:59.999999.
  if (ofDay < 0) ofDay += kMicrosOfDay;
  const int64_t q = ofDay / 1000000;
  const int64_t r = ofDay % 1000000;
  date.second = static_cast<uint8_t>(q % 60);
  date.minute = static_cast<uint8_t>(q / 60 % 60);
  date.hour = static_cast<uint8_t>(q / 3600);
  DaysToDate(date, days);
  date.msec = static_cast<uint16_t>(r / 1000);
  date.usec = static_cast<uint16_t>(r % 1000);
}

LString FormatDateTime(const LDateTime &date, const std::u32string &form) {
  static const char32_t *const kNames[7] = {U"Sunday",   U"Monday", U"Tuesday", U"Wednesday",
                                            U"Thursday", U"Friday", U"Saturday"};
  std::u32string out;
  for (char32_t letter : form) {
    switch (letter) {
      case U'Y': {
        const unsigned year = static_cast<unsigned>(std::abs(static_cast<int>(date.year)));
        // The minus sign takes the place of the thousands digit, so the width stays four: -44
        // gives -044.
        out += date.year < 0 ? U'-' : static_cast<char32_t>(U'0' + year / 1000 % 10);
        out += static_cast<char32_t>(U'0' + year / 100 % 10);
        AppendTwo(out, year);
        break;
      }
      case U'M': AppendTwo(out, date.month); break;
      case U'D': AppendTwo(out, date.day); break;
      case U'h': AppendTwo(out, date.hour); break;
      case U'm': AppendTwo(out, date.minute); break;
      case U's': AppendTwo(out, date.second); break;
      // Hundredths are cut, not rounded: 987 milliseconds give 98.
      case U'c': AppendTwo(out, date.msec / 10u); break;
      case U'x':
        out += static_cast<char32_t>(U'0' + date.msec / 100 % 10);
        AppendTwo(out, date.msec);
        break;
      case U'W':
        if (date.week < 7) out += kNames[date.week];
        break;
      case U'w':
        if (date.week < 7) out += std::u32string(kNames[date.week], 3);
        break;
      default: out += letter;
    }
  }
  return LString(std::move(out));
}

}  // namespace Sorvath
