/*
 * Converts between nanoseconds since 1970 and calendar fields, and answers calendar questions.
 * Splitting a time relies on the C library for time zones, while the reverse direction and the day
 * queries use DaysFromCivil's integer arithmetic. CheckDate must pass before that arithmetic,
 * because month also indexes a table.
 */
#include <SDL3/SDL_time.h>

#include <SDL3/SDL_error.h>

#include <cerrno>
#include <ctime>
#include <sys/time.h>

namespace {

// The largest whole second that still fits in signed 64-bit nanoseconds.
constexpr Sint64 kMaxSeconds = 9223372035LL;

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// `month` must be 1 to 12; callers check it first.
int DaysInMonth(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool CheckDate(int year, int month, int day) {
  if (month < 1 || month > 12) return SDL_InvalidParamError("month");
  if (day < 1 || day > DaysInMonth(year, month)) return SDL_InvalidParamError("day");
  return true;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
Sint64 DaysFromCivil(Sint64 y, int m, int d) {
  // Counts years from March, so a leap day falls at the end of the year and January and February
  // belong to the year before.
  y -= m <= 2;
  // Rounds down for negative years as well: -1 gives era -1 and year 399 within it.
  const Sint64 era = (y >= 0 ? y : y - 399) / 400;
  const Sint64 yoe = y - era * 400;
  const Sint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const Sint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1970-01-01, y is 1969, era 4, yoe 369, doy 306 and doe 135080; 584388 + 135080 - 719468
  // gives 0.
  return era * 146097 + doe - 719468;
}

}  // namespace

extern "C" {

bool SDL_GetDateTimeLocalePreferences(SDL_DateFormat *dateFormat, SDL_TimeFormat *timeFormat) {
  if (dateFormat) *dateFormat = SDL_DATE_FORMAT_YYYYMMDD;
  if (timeFormat) *timeFormat = SDL_TIME_FORMAT_24HR;
  return true;
}

bool SDL_GetCurrentTime(SDL_Time *ticks) {
  if (!ticks) return SDL_InvalidParamError("ticks");
  struct timeval tv;
  if (gettimeofday(&tv, nullptr) != 0) return SDL_SetError("Failed to retrieve system time (%i)", errno);
  Sint64 seconds = tv.tv_sec;
  // Clamped so that the multiplication below cannot overflow.
  if (seconds > kMaxSeconds) seconds = kMaxSeconds;
  if (seconds < -kMaxSeconds) seconds = -kMaxSeconds;
  *ticks = seconds * SDL_NS_PER_SECOND + static_cast<Sint64>(tv.tv_usec) * SDL_NS_PER_US;
  return true;
}

bool SDL_TimeToDateTime(SDL_Time ticks, SDL_DateTime *dt, bool localTime) {
  if (!dt) return SDL_InvalidParamError("dt");
  // Floor division, so that times before 1970 keep a positive sub-second part.
  Sint64 seconds = ticks / SDL_NS_PER_SECOND;
  Sint64 nanos = ticks % SDL_NS_PER_SECOND;
  // For -1, the division gives 0 and -1, corrected to second -1 and 999999999 ns, the last
  // nanosecond of 1969.
  if (nanos < 0) {
    nanos += SDL_NS_PER_SECOND;
    --seconds;
  }
  const time_t tval = static_cast<time_t>(seconds);
  struct tm tm_value;
  errno = 0;
  struct tm *result;
  if (localTime) {
    tzset();  // follow a TZ that changed since the last conversion
    result = localtime_r(&tval, &tm_value);
  } else {
    result = gmtime_r(&tval, &tm_value);
  }
  if (!result) return SDL_SetError("SDL_DateTime conversion failed (%i)", errno);
  dt->year = tm_value.tm_year + 1900;
  dt->month = tm_value.tm_mon + 1;
  dt->day = tm_value.tm_mday;
  dt->hour = tm_value.tm_hour;
  dt->minute = tm_value.tm_min;
  dt->second = tm_value.tm_sec;
  dt->nanosecond = static_cast<int>(nanos);
  dt->day_of_week = tm_value.tm_wday;
  dt->utc_offset = localTime ? static_cast<int>(tm_value.tm_gmtoff) : 0;
  return true;
}

bool SDL_DateTimeToTime(const SDL_DateTime *dt, SDL_Time *ticks) {
  if (!dt) return SDL_InvalidParamError("dt");
  if (!ticks) return SDL_InvalidParamError("ticks");
  if (!CheckDate(dt->year, dt->month, dt->day)) return false;
  if (dt->hour < 0 || dt->hour > 23) return SDL_InvalidParamError("hour");
  if (dt->minute < 0 || dt->minute > 59) return SDL_InvalidParamError("minute");
  // Second 60 is accepted for leap seconds and simply carries into the next minute.
  if (dt->second < 0 || dt->second > 60) return SDL_InvalidParamError("second");
  if (dt->nanosecond < 0 || dt->nanosecond >= SDL_NS_PER_SECOND) return SDL_InvalidParamError("nanosecond");
  // utc_offset is subtracted to reach UTC: 01:00 with an offset of 3600 is 00:00 UTC. The
  // day_of_week field is ignored.
  const Sint64 seconds = DaysFromCivil(dt->year, dt->month, dt->day) * 86400 + dt->hour * 3600 +
                         dt->minute * 60 + dt->second - dt->utc_offset;
  if (seconds > kMaxSeconds || seconds < -kMaxSeconds) return SDL_SetError("Date out of range");
  *ticks = seconds * SDL_NS_PER_SECOND + dt->nanosecond;
  return true;
}

int SDL_GetDaysInMonth(int year, int month) {
  if (month < 1 || month > 12) {
    SDL_InvalidParamError("month");
    return -1;
  }
  return DaysInMonth(year, month);
}

int SDL_GetDayOfYear(int year, int month, int day) {
  if (!CheckDate(year, month, day)) return -1;
  // Zero-based: January 1 gives 0, and December 31 gives 365 in a leap year.
  return static_cast<int>(DaysFromCivil(year, month, day) - DaysFromCivil(year, 1, 1));
}

int SDL_GetDayOfWeek(int year, int month, int day) {
  if (!CheckDate(year, month, day)) return -1;
  const Sint64 days = DaysFromCivil(year, month, day);  // 1970-01-01 was a Thursday
  // Sunday is 0, so day 0 gives 4. Adding 7 keeps dates before 1970 positive: day -1 gives (-1 + 7
  // + 4) % 7 = 3, a Wednesday.
  return static_cast<int>(((days % 7) + 7 + 4) % 7);
}

}  // extern "C"
