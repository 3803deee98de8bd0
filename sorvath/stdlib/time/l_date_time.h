// The date-time record of the script structure DateTime, also held by file states.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Sorvath {

struct LDateTime {
  int16_t year = 0;
  uint8_t month = 0;  // 1-12
  uint8_t day = 0;    // 1-31
  uint8_t week = 0;   // 0 Sunday to 6 Saturday
  uint8_t hour = 0;
  uint8_t minute = 0;
  uint8_t second = 0;
  uint16_t msec = 0;
  uint16_t usec = 0;
};

// Script code reads the record field by field: its layout is the structure's.
static_assert(sizeof(LDateTime) == 12);
static_assert(offsetof(LDateTime, msec) == 8 && offsetof(LDateTime, usec) == 10);

}  // namespace Sorvath
