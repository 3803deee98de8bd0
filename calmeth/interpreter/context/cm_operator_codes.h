// The interpreter's binary operator codes as the number classes' operations: 0 +, 1 -, 2 *,
// 3 /, 4 %, 5 &, 6 |, 7 ^, 9 >>>, 10 <<, 11 >>, and the comparisons 14 ==, 15 !=, 16 <=, 17 <,
// 18 >=, 19 >. Other codes are no plain arithmetic or comparison.
#pragma once

#include <cstdint>

#include "calmeth/values/number/cm_number_arithmetic.h"

namespace Calmeth {

// An unlisted code returns false and leaves op as it was, so a caller reads op only after true.
// Code 8 has no case: 7 gives kXor and 9 gives kShiftRightUnsigned.
inline bool CMArithmeticOfCode(int64_t code, CMArithmetic &op) {
  switch (code) {
    case 0: op = CMArithmetic::kAdd; return true;
    case 1: op = CMArithmetic::kSubtract; return true;
    case 2: op = CMArithmetic::kMultiply; return true;
    case 3: op = CMArithmetic::kDivide; return true;
    case 4: op = CMArithmetic::kModulo; return true;
    case 5: op = CMArithmetic::kAnd; return true;
    case 6: op = CMArithmetic::kOr; return true;
    case 7: op = CMArithmetic::kXor; return true;
    case 9: op = CMArithmetic::kShiftRightUnsigned; return true;
    case 10: op = CMArithmetic::kShiftLeft; return true;
    case 11: op = CMArithmetic::kShiftRight; return true;
    default: return false;
  }
}

// No code stands in both switches, so a caller may try one after the other, as Combine does with
// arithmetic first. Code 17 fails there, then sets kLess here; code 12 fails in both and op keeps
// its value.
inline bool CMComparisonOfCode(int64_t code, CMComparison &op) {
  switch (code) {
    case 14: op = CMComparison::kEqual; return true;
    case 15: op = CMComparison::kNotEqual; return true;
    case 16: op = CMComparison::kLessOrEqual; return true;
    case 17: op = CMComparison::kLess; return true;
    case 18: op = CMComparison::kGreaterOrEqual; return true;
    case 19: op = CMComparison::kGreater; return true;
    default: return false;
  }
}

}  // namespace Calmeth
