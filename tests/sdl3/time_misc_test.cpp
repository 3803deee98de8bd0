/*
 * Checks SDL's time conversions and calendar helpers, its environment store, its CPU and memory
 * queries and the packed layout of its pixel formats. The time tests rest on two fixed instants,
 * one in winter and one in summer, which LocalUnder converts under a chosen TZ value. TZ belongs
 * to the whole process, so it is put back before any result is compared. The environment test
 * covers both the process environment and a private one made from nothing.
 */
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <set>
#include <string>

namespace {

// Runs the conversion under a time zone and restores the previous one.
SDL_DateTime LocalUnder(const char *tz, SDL_Time ticks) {
  // The null result is kept as a flag, so that a TZ that was unset is unset again rather than left
  // as an empty string.
  const char *old = std::getenv("TZ");
  // The text is copied because the setenv below may invalidate the pointer that getenv returned.
  std::string saved = old ? old : "";
  setenv("TZ", tz, 1);
  SDL_DateTime dt{};
  // An EXPECT is used because an ASSERT returns from a void function only; on failure the zeroed
  // dt is returned and the caller's comparisons fail too.
  EXPECT_TRUE(SDL_TimeToDateTime(ticks, &dt, true)) << SDL_GetError();
  if (old)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  // The C library caches the zone, so it must read TZ again after the restore or later local
  // conversions could keep the test zone.
  tzset();
  return dt;
}

constexpr SDL_Time kJan15Noon = 1705320000LL * SDL_NS_PER_SECOND + 123456789;  // 2024-01-15 12:00 UTC, Monday
constexpr SDL_Time kJul15Noon = 1721044800LL * SDL_NS_PER_SECOND;              // 2024-07-15 12:00 UTC, Monday

}  // namespace

TEST(SdlTime, LocalConversionFollowsTheTimeZone) {
  // The last row starts at 23:00 UTC on Sunday 14 July; nine hours more give 08:00 on Monday the
  // 15th, so day and weekday must both roll over.
  struct Row {
    const char *tz;
    SDL_Time ticks;
    int day, hour, minute, utc_offset;
  } rows[] = {
      {"Asia/Tokyo", kJan15Noon, 15, 21, 0, 9 * 3600},
      {"America/St_Johns", kJan15Noon, 15, 8, 30, -(3 * 3600 + 1800)},  // standard time
      {"America/St_Johns", kJul15Noon, 15, 9, 30, -(2 * 3600 + 1800)},  // daylight time
      {"Asia/Tokyo", kJul15Noon - 13 * 3600 * SDL_NS_PER_SECOND, 15, 8, 0, 9 * 3600},
  };
  for (const Row &r : rows) {
    SDL_DateTime dt = LocalUnder(r.tz, r.ticks);
    EXPECT_EQ(dt.year, 2024) << r.tz;
    EXPECT_EQ(dt.day, r.day) << r.tz;
    EXPECT_EQ(dt.hour, r.hour) << r.tz;
    EXPECT_EQ(dt.minute, r.minute) << r.tz;
    EXPECT_EQ(dt.utc_offset, r.utc_offset) << r.tz;
    EXPECT_EQ(dt.day_of_week, 1) << r.tz;
  }
  SDL_DateTime tokyo = LocalUnder("Asia/Tokyo", kJan15Noon);
  EXPECT_EQ(tokyo.month, 1);
  EXPECT_EQ(tokyo.nanosecond, 123456789);
  SDL_Time back = 0;
  // TZ is already restored here, so the offset has to come from the structure: 21:00 less 32400
  // seconds is 12:00 UTC again, nanoseconds included.
  ASSERT_TRUE(SDL_DateTimeToTime(&tokyo, &back));
  EXPECT_EQ(back, kJan15Noon);
}

TEST(SdlTime, UtcConversionAndCalendarHelpers) {
  SDL_DateTime dt{};
  // One nanosecond before zero must round down to second -1 with 999999999 ns, not toward zero,
  // which gives 23:59:59 on the last day of 1969.
  ASSERT_TRUE(SDL_TimeToDateTime(-1, &dt, false));  // just before the epoch
  EXPECT_EQ(dt.year, 1969);
  EXPECT_EQ(dt.second, 59);
  EXPECT_EQ(dt.nanosecond, 999999999);
  EXPECT_EQ(dt.utc_offset, 0);
  EXPECT_FALSE(SDL_TimeToDateTime(0, nullptr, false));
  EXPECT_STREQ(SDL_GetError(), "Parameter 'dt' is invalid");
  EXPECT_EQ(SDL_GetDaysInMonth(2024, 2), 29);
  // 1900 divides by 100 but not by 400, so it is no leap year, while 2024 is one.
  EXPECT_EQ(SDL_GetDaysInMonth(1900, 2), 28);
  // Days of the year count from 0, so the 366th day of a leap year is 365.
  EXPECT_EQ(SDL_GetDayOfYear(2024, 12, 31), 365);
  EXPECT_EQ(SDL_GetDayOfWeek(2024, 1, 15), 1);
  EXPECT_EQ(SDL_GetDayOfWeek(2024, 13, 1), -1);

  SDL_Time now = 0;
  ASSERT_TRUE(SDL_GetCurrentTime(&now));
  // Two clocks are read one after the other, so whole seconds are compared with a tolerance of
  // two.
  EXPECT_NEAR(static_cast<double>(now / SDL_NS_PER_SECOND), static_cast<double>(std::time(nullptr)), 2.0);
}

TEST(SdlSystem, EnvironmentListIsOneBlockOfNameValueTexts) {
  setenv("RUXAL_ENV_PROBE", "a=b", 1);  // before the first use of the process environment
  SDL_Environment *env = SDL_GetEnvironment();
  ASSERT_NE(env, nullptr);
  // Only the first equals sign separates name from value, so the value keeps its own.
  EXPECT_STREQ(SDL_GetEnvironmentVariable(env, "RUXAL_ENV_PROBE"), "a=b");
  char **list = SDL_GetEnvironmentVariables(env);
  ASSERT_NE(list, nullptr);
  std::set<std::string> all;
  for (char **e = list; *e; ++e) all.insert(*e);
  // The list and its texts share one allocation, so one free is enough; the texts were copied into
  // the set before it.
  SDL_free(list);
  EXPECT_TRUE(all.count("RUXAL_ENV_PROBE=a=b"));

  SDL_Environment *own = SDL_CreateEnvironment(false);
  EXPECT_TRUE(SDL_SetEnvironmentVariable(own, "K", "1", true));
  EXPECT_TRUE(SDL_SetEnvironmentVariable(own, "K", "2", false));  // no overwrite
  EXPECT_STREQ(SDL_GetEnvironmentVariable(own, "K"), "1");
  // A name holding an equals sign could not be told apart from its value in the list, so it is
  // refused and K stays the only entry.
  EXPECT_FALSE(SDL_SetEnvironmentVariable(own, "A=B", "1", true));
  char **one = SDL_GetEnvironmentVariables(own);
  ASSERT_NE(one, nullptr);
  EXPECT_STREQ(one[0], "K=1");
  EXPECT_EQ(one[1], nullptr);
  SDL_free(one);
  SDL_DestroyEnvironment(own);
}

TEST(SdlSystem, CpuAndMemoryFigures) {
  EXPECT_GT(SDL_GetSystemRAM(), 0);
  EXPECT_GE(SDL_GetNumLogicalCPUCores(), 1);
#if defined(__x86_64__)
  EXPECT_TRUE(SDL_HasSSE2());  // every x86-64 processor has it
  EXPECT_TRUE(SDL_HasMMX());
#endif
  EXPECT_FALSE(SDL_HasNEON());
}

TEST(SdlPixels, FormatValuesDecodeAsSdlDefinesThem) {
  // The low byte holds the bytes per pixel and the next one the bits: 0x1804 means 24 bits stored
  // in 4 bytes.
  static_assert(SDL_PIXELFORMAT_XRGB8888 == 0x16161804u);
  static_assert(SDL_PIXELFORMAT_RGBA32 == SDL_PIXELFORMAT_ABGR8888);
  static_assert(SDL_PIXELFORMAT_RGB24 == 0x17101803u);
  EXPECT_EQ(SDL_BYTESPERPIXEL(SDL_PIXELFORMAT_XRGB8888), 4u);
  EXPECT_EQ(SDL_BITSPERPIXEL(SDL_PIXELFORMAT_XRGB8888), 24u);
  EXPECT_TRUE(SDL_ISPIXELFORMAT_ALPHA(SDL_PIXELFORMAT_RGBA32));
  EXPECT_FALSE(SDL_ISPIXELFORMAT_ALPHA(SDL_PIXELFORMAT_XRGB8888));
  EXPECT_TRUE(SDL_ISPIXELFORMAT_FOURCC(SDL_PIXELFORMAT_YUY2));
  EXPECT_EQ(SDL_BYTESPERPIXEL(SDL_PIXELFORMAT_YUY2), 2u);
}
