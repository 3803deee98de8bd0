// The script class "Clock": the system clock as elapsed-time counters, the local and UTC date
// now, and the time zone.
#pragma once

#include "sorvath/classes/l_class.h"

namespace Sorvath {

class LContext;

class LClockClass : public LClass {
 public:
  using LClass::LClass;

  void ImportNativeClass() override;

  static void method_sec(LContext &context);
  static void method_msec(LContext &context);
  static void method_usec(LContext &context);
  static void method_localDate(LContext &context);
  static void method_utcDate(LContext &context);
  static void method_timeZone(LContext &context);
  static void method_timeZoneName(LContext &context);
};

}  // namespace Sorvath
