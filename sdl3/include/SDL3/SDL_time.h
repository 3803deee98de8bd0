/* Wall-clock time and calendar conversion. */
#ifndef RUXAL_SDL3_SDL_TIME_H
#define RUXAL_SDL3_SDL_TIME_H

#include <SDL3/SDL_stdinc.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct SDL_DateTime {
  int year;        /* e.g. 2024 */
  int month;       /* 1-12 */
  int day;         /* 1-31 */
  int hour;        /* 0-23 */
  int minute;      /* 0-59 */
  int second;      /* 0-60 */
  int nanosecond;  /* 0-999999999 */
  int day_of_week; /* 0 = Sunday */
  int utc_offset;  /* seconds east of UTC */
} SDL_DateTime;

typedef enum SDL_DateFormat {
  SDL_DATE_FORMAT_YYYYMMDD = 0,
  SDL_DATE_FORMAT_DDMMYYYY = 1,
  SDL_DATE_FORMAT_MMDDYYYY = 2
} SDL_DateFormat;

typedef enum SDL_TimeFormat {
  SDL_TIME_FORMAT_24HR = 0,
  SDL_TIME_FORMAT_12HR = 1
} SDL_TimeFormat;

bool SDL_GetDateTimeLocalePreferences(SDL_DateFormat *dateFormat, SDL_TimeFormat *timeFormat);
bool SDL_GetCurrentTime(SDL_Time *ticks);
/* localTime chooses whether the fields are in local time or UTC; utc_offset records which offset
   they carry. */
bool SDL_TimeToDateTime(SDL_Time ticks, SDL_DateTime *dt, bool localTime);
/* Takes utc_offset into account: 12:00 with an offset of 3600 is the instant 11:00 UTC. Set it to
   0 for fields that are in UTC. */
bool SDL_DateTimeToTime(const SDL_DateTime *dt, SDL_Time *ticks);
int SDL_GetDaysInMonth(int year, int month);
/* Counts from 0, unlike day and month: 1 January gives 0 and 31 December of a leap year 365. */
int SDL_GetDayOfYear(int year, int month, int day);
int SDL_GetDayOfWeek(int year, int month, int day);

#ifdef __cplusplus
}
#endif

#endif
