// The result types of built-in operators and functions are mostly plain Integers (a range and
// a value of 0), copied into an operand at every use. The operands share the process's
// lasting type object for the value and range instead (BVSLastingIntegers).
#pragma once

#include "lindrel/runtime/types/bvs_type_info.h"

class BVSPlainIntegerTypes {
 public:
  // What `result = type` does: every field of `type`; a plain Integer type object is the
  // lasting one for its value and range, shared, the others duplicated.
  void CopyInto(BVSTypeInfo& result, const BVSTypeInfo& type);
};
