/*
 * Checks the zone name, the bias in seconds and the current local date against zones set through
 * the TZ variable. TZ belongs to the whole process, so the fixture saves it before each test and
 * puts it back afterwards. Each change needs a tzset call before the C library follows it.
 */
#include "system/platform/local_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

time_t RealTimeSeconds() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec;
}

using namespace SSystem;

class LocalTimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *tz = std::getenv("TZ");
    // Kept apart from the text because an unset TZ and an empty one are different states to
    // restore.
    had_tz_ = tz != nullptr;
    if (tz) old_tz_ = tz;
  }
  void TearDown() override {
    if (had_tz_) {
      setenv("TZ", old_tz_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  static void SetZone(const char *zone) {
    setenv("TZ", zone, 1);
    tzset();
  }

 private:
  bool had_tz_ = false;
  std::string old_tz_;
};

TEST_F(LocalTimeTest, NamesTheZoneAndReturnsTheBias) {
  // TZ counts hours west of UTC, so JST-9 lies nine hours ahead. The bias has the same sign as TZ,
  // -9 * 3600 = -32400, while the name shows the opposite one, +09:00.
  struct Row {
    const char *tz;
    const wchar_t *name;
    int32_t bias;
  } rows[] = {
      {"JST-9", L"UTC+09:00", -32400},
      {"XST3:30", L"UTC-03:30", 12600},
      {"UTC0", L"UTC+00:00", 0},
      {"IST-5:30", L"UTC+05:30", -19800},
  };
  for (const Row &row : rows) {
    SetZone(row.tz);
    wchar_t name[32];
    EXPECT_EQ(DifferenceInLocalTime(name, 32), row.bias) << row.tz;
    EXPECT_STREQ(name, row.name) << row.tz;
  }
}

TEST_F(LocalTimeTest, CutsTheNameToTheBuffer) {
  SetZone("JST-9");
  wchar_t name[4] = {L'x', L'x', L'x', L'x'};
  // Four characters hold three letters and the terminator. Cutting the name does not change the
  // bias.
  EXPECT_EQ(DifferenceInLocalTime(name, 4), -32400);
  EXPECT_STREQ(name, L"UTC");
  wchar_t one[1] = {L'x'};
  EXPECT_EQ(DifferenceInLocalTime(one, 1), -32400);
  EXPECT_EQ(one[0], 0);
  EXPECT_EQ(DifferenceInLocalTime(nullptr, 32), -32400);
  EXPECT_EQ(DifferenceInLocalTime(name, 0), -32400);
  EXPECT_EQ(name[0], L'U');  // a zero length leaves the buffer alone
}

TEST_F(LocalTimeTest, CurrentLocalDateMatchesTheCLibrary) {
  // A zone away from UTC, so a date wrongly given in UTC would differ in its hour.
  SetZone("JST-9");
  for (int attempt = 0; attempt < 3; ++attempt) {
    // The fine real-time clock, as the engine reads it: time() reads a coarser clock that
    // can lag a few milliseconds behind it at a second boundary.
    const time_t before = RealTimeSeconds();
    DateTime date{};
    CurrentLocalDate(&date);
    const time_t after = RealTimeSeconds();
    if (before != after) continue;  // a second boundary in between: try again
    tm expected{};
    localtime_r(&before, &expected);
    // The C library counts years from 1900 and months from 0, while DateTime holds the calendar
    // numbers.
    EXPECT_EQ(date.year, expected.tm_year + 1900);
    EXPECT_EQ(date.month, expected.tm_mon + 1);
    EXPECT_EQ(date.day, expected.tm_mday);
    EXPECT_EQ(date.dayOfWeek, expected.tm_wday);
    EXPECT_EQ(date.hour, expected.tm_hour);
    EXPECT_EQ(date.minute, expected.tm_min);
    EXPECT_EQ(date.second, expected.tm_sec);
    EXPECT_LT(date.milliSecond, 1000);
    return;
  }
  // Reached only if the second changed during all three attempts.
  FAIL() << "the clock kept crossing second boundaries";
}

}  // namespace
