/*
 * Checks the conversions between day counts, microsecond counts and calendar fields, and the
 * formatting of those fields as text. Day 0 and microsecond 0 are both 0001-01-01, a Monday, and
 * weeks count from Sunday as 0. Day conversion is compared with the standard library's civil
 * calendar, while the other tests use tables of expected texts. The date and text helpers keep
 * those tables short.
 */
#include <chrono>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "sorvath/stdlib/time/date_time_calendar.h"

namespace {

using namespace Sorvath;

// The weekday is not set here; a test that needs it must have DaysToDate work it out. The casts
// narrow without checking, so pass values that fit the fields.
LDateTime Date(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int msec = 0,
               int usec = 0) {
  LDateTime date;
  date.year = static_cast<int16_t>(year);
  date.month = static_cast<uint8_t>(month);
  date.day = static_cast<uint8_t>(day);
  date.hour = static_cast<uint8_t>(hour);
  date.minute = static_cast<uint8_t>(minute);
  date.second = static_cast<uint8_t>(second);
  date.msec = static_cast<uint16_t>(msec);
  date.usec = static_cast<uint16_t>(usec);
  return date;
}

// Milliseconds and microseconds are separate fields of three digits each, printed side by side as
// one six-digit fraction.
std::string Text(const LDateTime &d) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d w%d %02d:%02d:%02d.%03d%03d", d.year, d.month, d.day, d.week,
                d.hour, d.minute, d.second, d.msec, d.usec);
  return buffer;
}

TEST(SorvathDateTimeCalendar, EveryDayOfYearsOneTo9999AgreesWithCivilDates) {
  using namespace std::chrono;
  const sys_days epoch = sys_days(year{1} / January / 1);
  const int64_t last = (sys_days(year{9999} / December / 31) - epoch).count();
  // The loop covers 3652059 days, each checked in both directions, and stops at the first
  // mismatch.
  for (int64_t n = 0; n <= last; ++n) {
    const year_month_day civil{epoch + days{n}};
    LDateTime date;
    DaysToDate(date, n);
    const unsigned week = weekday(epoch + days{n}).c_encoding();
    if (date.year != int{civil.year()} || date.month != unsigned{civil.month()} ||
        date.day != unsigned{civil.day()} || date.week != week || DateToDays(date) != n) {
      FAIL() << "day " << n << " gives " << Text(date) << " round trip " << DateToDays(date);
    }
  }
}

// 146097 days are exactly 400 years, so that count lands on 0401-01-01 and one microsecond less on
// the last moment of year 400. Negative counts round down: -1 is the end of the last day of year
// 0, not a negative time of day.
TEST(SorvathDateTimeCalendar, MicrosecondCountsConvertBothWays) {
  struct Row {
    int64_t micros;
    const char *text;
  };
  const Row rows[] = {
      {0, "0001-01-01 w1 00:00:00.000000"},
      {86400000000LL, "0001-01-02 w2 00:00:00.000000"},
      {146097LL * 86400000000LL, "0401-01-01 w1 00:00:00.000000"},
      {146097LL * 86400000000LL - 1, "0400-12-31 w0 23:59:59.999999"},
      {1500000, "0001-01-01 w1 00:00:01.500000"},
      {-1, "0000-12-31 w0 23:59:59.999999"},
  };
  for (const Row &row : rows) {
    LDateTime date;
    MicrosToDateTime(date, row.micros);
    EXPECT_EQ(Text(date), row.text) << row.micros;
    EXPECT_EQ(DateTimeToMicros(date), row.micros) << row.micros;
  }
  // Extremes convert without faults.
  LDateTime date;
  MicrosToDateTime(date, INT64_MIN);
  MicrosToDateTime(date, INT64_MAX);
}

// 1900 is divisible by 100 but not by 400 and has no February 29; 2000 has one.
TEST(SorvathDateTimeCalendar, AddingADayCrossesMonthsAndLeapDays) {
  struct Row {
    LDateTime from;
    const char *next;
  };
  const Row rows[] = {
      {Date(1900, 2, 28), "1900-03-01"},
      {Date(2000, 2, 28), "2000-02-29"},
      {Date(2024, 12, 31), "2025-01-01"},
  };
  for (const Row &row : rows) {
    LDateTime next;
    MicrosToDateTime(next, DateTimeToMicros(row.from) + 86400000000LL);
    // The first 10 characters are the date alone, without weekday and time.
    EXPECT_EQ(Text(next).substr(0, 10), row.next);
  }
  LDateTime precise = Date(2024, 3, 5, 7, 8, 9, 123, 456);
  // The remainder within a second is 123 * 1000 + 456.
  EXPECT_EQ(DateTimeToMicros(precise) % 1000000, 123456);
}

TEST(SorvathDateTimeCalendar, FormatReplacesEveryPatternLetter) {
  LDateTime date = Date(2024, 3, 5, 7, 8, 9, 987);
  // Fills in the weekday, Tuesday, which the "W" and "w" patterns read; the time fields stay as
  // they were.
  DaysToDate(date, DateToDays(date));
  struct Row {
    const char32_t *form;
    const char32_t *text;
  };
  // "c" gives hundredths cut off, not rounded: 987 milliseconds become 98. Punctuation passes
  // through unchanged.
  const Row rows[] = {
      {U"Y/M/D h:m:s", U"2024/03/05 07:08:09"},
      {U"W w", U"Tuesday Tue"},
      {U"c x", U"98 987"},
      {U"(-: ,.!)", U"(-: ,.!)"},
      {U"", U""},
  };
  for (const Row &row : rows) EXPECT_EQ(FormatDateTime(date, row.form).Text(), std::u32string(row.text));
  date.msec = 7;
  EXPECT_EQ(FormatDateTime(date, U"x").Text(), U"007");
  // The sign takes one of the four places of the year, hence "-012". A weekday outside 0 to 6,
  // such as 9, formats as nothing.
  date.year = -12;
  EXPECT_EQ(FormatDateTime(date, U"Y").Text(), U"-012");
  date.week = 9;
  EXPECT_EQ(FormatDateTime(date, U"[W][w]").Text(), U"[][]");
}

}  // namespace
