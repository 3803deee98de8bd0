/*
 * Reads SDL's clock afresh on each call and converts it to local time, either as a full date
 * record or as the offset from UTC with an optional name.
 */
#include "system/platform/local_time.h"

#include <SDL3/SDL_time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace SSystem {

namespace {

bool ReadLocalTime(SDL_DateTime &local) {
  SDL_Time now = 0;
  return SDL_GetCurrentTime(&now) && SDL_TimeToDateTime(now, &local, true);
}

}  // namespace

void CurrentLocalDate(DateTime *date) {
  // Zeroed before the clock is read, so the early return on failure leaves a defined record.
  std::memset(date, 0, sizeof(*date));
  SDL_DateTime local{};
  if (!ReadLocalTime(local)) {
    return;
  }
  date->year = static_cast<uint16_t>(local.year);
  date->month = static_cast<uint16_t>(local.month);
  date->day = static_cast<uint16_t>(local.day);
  date->dayOfWeek = static_cast<uint16_t>(local.day_of_week);
  date->hour = static_cast<uint16_t>(local.hour);
  date->minute = static_cast<uint16_t>(local.minute);
  date->second = static_cast<uint16_t>(local.second);
  date->milliSecond = static_cast<uint16_t>(local.nanosecond / 1000000);
}

int32_t DifferenceInLocalTime(wchar_t *text, uint32_t length) {
  const bool wants_name = text && length != 0;
  if (wants_name) {
    text[0] = 0;
  }
  SDL_DateTime local{};
  if (!ReadLocalTime(local)) {
    return 0;
  }
  const int32_t offset = local.utc_offset;  // seconds east of UTC
  if (!wants_name) {
    // The sign turns round: 32,400 seconds east is returned as -32,400, while the name built below
    // keeps the sign and reads "UTC+09:00".
    return -offset;
  }
  const int32_t minutes = std::abs(offset) / 60;
  char name[24];
  std::snprintf(name, sizeof(name), "UTC%c%02d:%02d", offset < 0 ? '-' : '+', minutes / 60,
                minutes % 60);
  uint32_t i = 0;
  // Keeps one place for the terminator: a length of 4 yields "UTC", a length of 1 the empty
  // string.
  for (; i + 1 < length && name[i] != 0; ++i) {
    text[i] = static_cast<wchar_t>(static_cast<unsigned char>(name[i]));
  }
  text[i] = 0;
  return -offset;
}

}  // namespace SSystem
