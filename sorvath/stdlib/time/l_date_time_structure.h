// The script structure "DateTime": a 12-byte date and time of day on the library's own
// calendar, built from microseconds or seconds since year 1, formatted by a pattern and moved
// by seconds with + - += -=.
#pragma once

#include <cstdint>

#include "sorvath/classes/l_object_classes.h"
#include "sorvath/stdlib/time/l_date_time.h"

namespace Sorvath {

class LContext;
struct SystemTime;

class LDateTimeStructure : public LStructureClass {
 public:
  using LStructureClass::LStructureClass;

  void ImportNativeClass() override;

  static void method_init0(LContext &context);
  static void method_init1(LContext &context);
  static void method_init2(LContext &context);
  static void method_usec(LContext &context);
  static void method_sec(LContext &context);
  static void method_days(LContext &context);
  static void method_format(LContext &context);
  static uint64_t operator_add(uint64_t left, uint64_t right, uint64_t data);
  static uint64_t operator_sub(uint64_t left, uint64_t right, uint64_t data);
  static uint64_t operator_add_assign(uint64_t left, uint64_t right, uint64_t data);
  static uint64_t operator_sub_assign(uint64_t left, uint64_t right, uint64_t data);
};

// The calendar fields from the C library's local or UTC time of the moment (left as they are
// when the conversion fails), msec and usec from its nanoseconds.
void FillFromSystemTime(LDateTime &date, const SystemTime &now, bool local);

}  // namespace Sorvath
