/*
 * Checks the conversion of a day number, with 0 as 1 January of year 1, into the date fields of a
 * DateTime. Fixed rows pin down known dates, a sweep compares each accepted day with std::chrono,
 * and a last test covers the upper limit. The time fields must come through unchanged.
 */
#include "system/platform/day_number.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using SSystem::DateTime;
using SSystem::SetDateFromDayNumber;

// Expected values from Python's date.fromordinal(n + 1).
TEST(DayNumberTest, MatchesPythonOrdinals) {
  struct Row {
    uint64_t n;
    uint16_t year, month, day, day_of_week;
  };
  const Row rows[] = {
      {0, 1, 1, 1, 1},           {719162, 1970, 1, 1, 4},  {730119, 2000, 1, 1, 6},
      {730484, 2000, 12, 31, 0}, {693654, 1900, 3, 1, 4},  {738944, 2024, 2, 29, 4},
      {146096, 400, 12, 31, 0},  {146095, 400, 12, 30, 6}, {1460, 4, 12, 31, 5},
      {36524, 101, 1, 1, 6},
  };
  for (const Row &row : rows) {
    // The time fields get distinct values, so a conversion that clears or swaps them is noticed.
    DateTime date{0, 0, 0, 0, 11, 22, 33, 444};
    SetDateFromDayNumber(date, row.n);
    EXPECT_EQ(date.year, row.year) << row.n;
    EXPECT_EQ(date.month, row.month) << row.n;
    EXPECT_EQ(date.day, row.day) << row.n;
    EXPECT_EQ(date.dayOfWeek, row.day_of_week) << row.n;
    // The time half is not touched.
    EXPECT_EQ(date.hour, 11);
    EXPECT_EQ(date.minute, 22);
    EXPECT_EQ(date.second, 33);
    EXPECT_EQ(date.milliSecond, 444);
  }
}

// Every representable day against the standard library's civil calendar.
TEST(DayNumberTest, AgreesWithCivilCalendarOnEveryDay) {
  using namespace std::chrono;
  // Turns a day number into days since 1970: 719162 becomes 0, which is 1 January 1970.
  constexpr int64_t kDaysBeforeEpoch = 719162;
  int mismatches = 0;
  // Stops after five mismatches, so a broken conversion does not print millions of failures.
  for (uint64_t n = 0; n <= 11967899 && mismatches < 5; ++n) {
    const year_month_day expected{sys_days{days{static_cast<int64_t>(n) - kDaysBeforeEpoch}}};
    const weekday expected_weekday{sys_days{days{static_cast<int64_t>(n) - kDaysBeforeEpoch}}};
    DateTime date{};
    SetDateFromDayNumber(date, n);
    if (date.year != static_cast<int>(expected.year()) ||
        date.month != static_cast<unsigned>(expected.month()) ||
        date.day != static_cast<unsigned>(expected.day()) ||
        date.dayOfWeek != expected_weekday.c_encoding()) {
      ++mismatches;
      ADD_FAILURE() << "day " << n << ": " << date.year << "-" << date.month << "-" << date.day
                    << " (" << date.dayOfWeek << ")";
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(DayNumberTest, DaysPastYear32767LeaveTheRecordAlone) {
  DateTime date{1, 2, 3, 4, 5, 6, 7, 8};
  // Day 11967899 is 31 December 32767. One day more is refused without touching the record, so the
  // caller's old date stays.
  SetDateFromDayNumber(date, 11967900);
  EXPECT_EQ(date.year, 1);
  EXPECT_EQ(date.month, 2);
  SetDateFromDayNumber(date, 11967899);
  EXPECT_EQ(date.year, 32767);
  EXPECT_EQ(date.month, 12);
  EXPECT_EQ(date.day, 31);
}

}  // namespace
