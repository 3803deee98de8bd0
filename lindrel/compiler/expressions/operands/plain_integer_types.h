// The result types of built-in operators and functions are mostly plain Integers (a range and
// a value of 0), copied into an operand at every use. One type object per value and range is
// kept for the compilation and shared by the operands instead.
#pragma once

#include <cstdint>
#include <vector>

#include "lindrel/runtime/types/bvs_type_info.h"

class BVSPlainIntegerTypes {
 public:
  BVSPlainIntegerTypes() { kept_.reserve(kKeptLimit); }
  // What `result = type` does: every field of `type`; a plain Integer type object is the kept
  // one for its value and range, shared, the others duplicated.
  void CopyInto(BVSTypeInfo& result, const BVSTypeInfo& type);
  void Clear() {
    kept_.clear();
    last_ = 0;
  }

 private:
  struct Kept {
    std::int64_t value;
    std::int64_t range;
    BVSTypeInfo record;
  };
  // Distinct ranges and values are few; past this many the rest are duplicated.
  static constexpr std::size_t kKeptLimit = 64;
  std::vector<Kept> kept_;
  // The entry the last copy took: most copies repeat it (the pairs are distinct, so it is the
  // one the search would find).
  std::size_t last_ = 0;
};
