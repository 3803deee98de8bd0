// The sum of a String and a Real that the value objects define although the String class
// declares no operator for it: an operator of String taking a Real would take Integers too,
// whose "+" the String refuses. So the operator compilers know this one themselves. (A Real
// meeting a String needs no such rule: the Real class declares its operators taking a String.)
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

}  // namespace BVSTextNumberSums
