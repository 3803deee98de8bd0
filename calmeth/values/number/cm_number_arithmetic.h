// The arithmetic Numbers and Integers share: 64-bit results wrap, doubles follow IEEE.
#pragma once

#include <cmath>
#include <cstdint>

namespace Calmeth {

// ApplyInteger handles every one of these, ApplyDouble only the first five.
enum class CMArithmetic { kMultiply, kAdd, kSubtract, kDivide, kModulo, kShiftLeft, kShiftRight,
                          kShiftRightUnsigned, kAnd, kOr, kXor };
enum class CMComparison { kEqual, kNotEqual, kGreaterOrEqual, kGreater, kLessOrEqual, kLess };

// Division and remainder by zero are the caller's to refuse; INT64_MIN / -1 wraps.
inline int64_t ApplyInteger(CMArithmetic op, int64_t a, int64_t b) {
  // Unsigned copies, because overflow wraps in unsigned arithmetic but is undefined in signed.
  const auto ua = static_cast<uint64_t>(a);
  const auto ub = static_cast<uint64_t>(b);
  // Only the low six bits count, since a shift by 64 or more is undefined: 65 shifts by 1, and -1
  // by 63.
  const uint32_t count = static_cast<uint32_t>(ub & 63);
  switch (op) {
    case CMArithmetic::kMultiply: return static_cast<int64_t>(ua * ub);
    case CMArithmetic::kAdd: return static_cast<int64_t>(ua + ub);
    case CMArithmetic::kSubtract: return static_cast<int64_t>(ua - ub);
    // The quotient of INT64_MIN and -1 does not fit in 64 bits, so -1 is handled by an unsigned
    // negation.
    case CMArithmetic::kDivide: return b == -1 ? static_cast<int64_t>(0 - ua) : a / b;
    // The remainder by -1 is 0 for every a; INT64_MIN % -1 must not reach the operator.
    case CMArithmetic::kModulo: return b == -1 ? 0 : a % b;
    case CMArithmetic::kShiftLeft: return static_cast<int64_t>(ua << count);
    case CMArithmetic::kShiftRight: return a >> count;
    // Shifts zeros in from the top: -8 by 1 gives 9223372036854775804, where kShiftRight gives -4.
    case CMArithmetic::kShiftRightUnsigned: return static_cast<int64_t>(ua >> count);
    case CMArithmetic::kAnd: return a & b;
    case CMArithmetic::kOr: return a | b;
    case CMArithmetic::kXor: return a ^ b;
  }
  return 0;
}

inline double ApplyDouble(CMArithmetic op, double a, double b) {
  switch (op) {
    case CMArithmetic::kMultiply: return a * b;
    case CMArithmetic::kAdd: return a + b;
    case CMArithmetic::kSubtract: return a - b;
    case CMArithmetic::kDivide: return a / b;
    case CMArithmetic::kModulo: return std::fmod(a, b);
    // Shifts and masks have no meaning on doubles here and give 0.
    default: return 0;
  }
}

template <class T>
bool Compare(CMComparison op, T a, T b) {
  switch (op) {
    case CMComparison::kEqual: return a == b;
    case CMComparison::kNotEqual: return a != b;
    case CMComparison::kGreaterOrEqual: return a >= b;
    case CMComparison::kGreater: return a > b;
    case CMComparison::kLessOrEqual: return a <= b;
    case CMComparison::kLess: return a < b;
  }
  return false;
}

// Half away from zero, then the low 32 bits with their sign; not finite gives 0.
inline int64_t RoundToInt32Bits(double value) {
  if (!std::isfinite(value)) return 0;
  // The remainder is taken before the cast because a large double would not fit in int64_t.
  // 4294967295.0 passes through unchanged and comes out as -1.
  const double wrapped = std::fmod(std::round(value), 4294967296.0);
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(wrapped)));
}

// Half away from zero into 64 bits, saturating; NaN gives 0.
inline int64_t RoundToInt64(double value, bool *exact) {
  const double r = std::round(value);
  int64_t result = 0;
  if (std::isnan(r)) {
    result = 0;
  } else if (r >= 9223372036854775808.0) {
    result = INT64_MAX;
  } else if (r < -9223372036854775808.0) {
    result = INT64_MIN;
  } else {
    result = static_cast<int64_t>(r);
  }
  // Compared with the value before rounding: 2.5 gives 3 and is not exact, nor is NaN.
  if (exact != nullptr) *exact = static_cast<double>(result) == value;
  return result;
}

}  // namespace Calmeth
