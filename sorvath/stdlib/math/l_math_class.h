// The script class "Math": the C library's elementary functions, minimum, maximum, absolute
// value and clamping for long and double, a uniform random number, and PI and E. Only statics.
#pragma once

#include "sorvath/classes/l_class.h"

namespace Sorvath {

class LContext;

class LMathClass : public LClass {
 public:
  using LClass::LClass;

  void ImportNativeClass() override;

  static void method_sqrt(LContext &context);
  static void method_pow(LContext &context);
  static void method_exp(LContext &context);
  static void method_log(LContext &context);
  static void method_log10(LContext &context);
  static void method_sin(LContext &context);
  static void method_cos(LContext &context);
  static void method_tan(LContext &context);
  static void method_asin(LContext &context);
  static void method_acos(LContext &context);
  static void method_atan(LContext &context);
  static void method_atan2(LContext &context);
  static void method_floor(LContext &context);
  static void method_round(LContext &context);
  static void method_abs_long(LContext &context);
  static void method_abs_double(LContext &context);
  static void method_max_long(LContext &context);
  static void method_max_double(LContext &context);
  static void method_min_long(LContext &context);
  static void method_min_double(LContext &context);
  static void method_clamp_long(LContext &context);
  static void method_clamp_double(LContext &context);
  static void method_random(LContext &context);
};

}  // namespace Sorvath
