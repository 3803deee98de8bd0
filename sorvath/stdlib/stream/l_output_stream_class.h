// The script class "OutputStream": a native object holding an LOutputStream, written with
// writeString and <<, and leading back to its file with getFile.
#pragma once

#include <cstdint>

#include "sorvath/classes/l_object_classes.h"

namespace Sorvath {

class LContext;

class LOutputStreamClass : public LNativeObjClass {
 public:
  using LNativeObjClass::LNativeObjClass;

  void ImportNativeClass() override;

  static void method_writeString(LContext &context);
  static void method_getFile(LContext &context);
  static uint64_t operator_shift_left0(uint64_t left, uint64_t right, uint64_t data);
  static uint64_t operator_shift_left1(uint64_t left, uint64_t right, uint64_t data);
  static uint64_t operator_shift_left2(uint64_t left, uint64_t right, uint64_t data);
};

}  // namespace Sorvath
