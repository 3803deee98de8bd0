// The sums of a String and a Real that the value objects define although the built-in classes
// declare no operator for them: an operator of String taking a Real would take Integers too,
// whose "+" the String refuses, and one of Real taking a String would take it in every other
// place a Real is asked for. So the operator compilers know these two themselves.
#pragma once

#include <cstdint>

#include "lindrel/runtime/objects/bvs_object.h"
#include "lindrel/runtime/types/bvs_type_info.h"

namespace BVSTextNumberSums {

constexpr std::int32_t kAdd = 0;

inline bool HasKind(BVSObject* type, std::int32_t kind) { return type != nullptr && type->GetKind() == kind; }

// A String plus (or "+=") a Real: the String appends the Real's text.
inline bool AppendsRealText(BVSObject* leftType, const BVSTypeInfo& right, std::int32_t operation) {
  return operation == kAdd && HasKind(leftType, BVSKind::kString) &&
         HasKind(SkipTypeReferences(right.TypeObject), BVSKind::kReal);
}

// A Real plus a String: the Real adds the number the String's text reads as (0 when it holds
// none), as a declaration's folded initial value does.
inline bool AddsTextNumber(BVSObject* leftType, const BVSTypeInfo& right, std::int32_t operation) {
  return operation == kAdd && HasKind(leftType, BVSKind::kReal) &&
         HasKind(SkipTypeReferences(right.TypeObject), BVSKind::kString);
}

}  // namespace BVSTextNumberSums
