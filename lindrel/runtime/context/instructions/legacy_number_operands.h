// The number operations the operator instructions do themselves, without a copy of an operand
// or the objects' own operations: each gives what BVSInteger's and BVSReal's operations would
// give, and declines (false) whatever it leaves to them (an error, logic, other kinds).
#pragma once

#include <cstdint>

#include "lindrel/runtime/context/instructions/legacy_opcodes.h"
#include "lindrel/runtime/context/instructions/loaded_number.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/objects/bvs_object.h"

namespace BVSLegacy {

inline BVSInteger *AsInteger(BVSObject *object) {
  return object != nullptr && object->GetKind() == BVSKind::kInteger ? static_cast<BVSInteger *>(object) : nullptr;
}

inline BVSReal *AsReal(BVSObject *object) {
  return object != nullptr && object->GetKind() == BVSKind::kReal ? static_cast<BVSReal *>(object) : nullptr;
}

// An Integer or a Real as a double; false for any other object.
inline bool NumberOf(BVSObject *object, double &value) {
  if (BVSReal *real = AsReal(object)) {
    value = real->GetValue();
    return true;
  }
  if (BVSInteger *integer = AsInteger(object)) {
    value = static_cast<double>(integer->GetValue());
    return true;
  }
  return false;
}

// Integer arithmetic, wrapping in 64 bits. A division by zero is left to the objects, which
// report it; INT64_MIN / -1 gives INT64_MIN and its remainder 0, as the Integer does.
[[gnu::always_inline]] inline bool IntegerResult(uint32_t operation, int64_t v, int64_t w, int64_t &r) {
  const auto u = static_cast<uint64_t>(v), x = static_cast<uint64_t>(w);
  switch (operation) {
    case BVSOp::kAdd: r = static_cast<int64_t>(u + x); return true;
    case BVSOp::kSubtract: r = static_cast<int64_t>(u - x); return true;
    case BVSOp::kMultiply: r = static_cast<int64_t>(u * x); return true;
    case BVSOp::kDivide:
    case BVSOp::kRemainder:
      if (w == 0) return false;
      if (v == INT64_MIN && w == -1) {
        r = operation == BVSOp::kDivide ? INT64_MIN : 0;
      } else {
        r = operation == BVSOp::kDivide ? v / w : v % w;
      }
      return true;
    case BVSOp::kAnd: r = static_cast<int64_t>(u & x); return true;
    case BVSOp::kOr: r = static_cast<int64_t>(u | x); return true;
    case BVSOp::kXor: r = static_cast<int64_t>(u ^ x); return true;
    case BVSOp::kShiftRight: r = v >> (x & 63); return true;
    case BVSOp::kShiftLeft: r = static_cast<int64_t>(u << (x & 63)); return true;
    default: return false;
  }
}

// Arithmetic between a Real and a Real or an Integer (either side): a Real comes out.
inline bool RealResult(uint32_t operation, double v, double w, double &r) {
  switch (operation) {
    case BVSOp::kAdd: r = v + w; return true;
    case BVSOp::kSubtract: r = v - w; return true;
    case BVSOp::kMultiply: r = v * w; return true;
    case BVSOp::kDivide: r = v / w; return true;
    default: return false;
  }
}

// The truth of comparison `operation` (BVSOp::kNotEqual ... kGreaterEqual) between two
// Integers, as CompareTruth gives it for their three-way result; in line for the number paths.
[[gnu::always_inline]] inline bool CompareIntegers(uint32_t operation, int64_t v, int64_t w) {
  switch (operation) {
    case BVSOp::kNotEqual: return v != w;
    case BVSOp::kEqual: return v == w;
    case BVSOp::kLess: return v < w;
    case BVSOp::kLessEqual: return v <= w;
    case BVSOp::kGreater: return v > w;
    default: return v >= w;
  }
}

// The steps on loaded numbers that the joined steps and the runs of number steps share.

inline double AsDouble(const LoadedNumber &n) { return n.isReal ? n.real : static_cast<double>(n.integer); }

// What operator or comparison `opcode` with `operation` gives for two numbers on its number
// path: an Integer from two Integers or a comparison, else a Real. False where the handler
// would leave the work to the objects.
inline bool NumberOutcome(uint8_t opcode, uint8_t operation, const LoadedNumber &x, const LoadedNumber &y,
                          LoadedNumber &outcome) {
  const bool integers = !x.isReal && !y.isReal;
  if (opcode == kOpOperate) {
    outcome.isReal = !integers;
    return integers ? IntegerResult(operation, x.integer, y.integer, outcome.integer)
                    : RealResult(operation, AsDouble(x), AsDouble(y), outcome.real);
  }
  if (operation >= BVSOp::kNotSame) return false;
  const bool truth = integers ? CompareIntegers(operation, x.integer, y.integer)
                              : CompareReals(operation, AsDouble(x), AsDouble(y));
  outcome.isReal = false;
  outcome.integer = truth ? -1 : 0;
  return true;
}

// The number an Integer or a Real holds; false for any other object.
inline bool NumberIn(BVSObject *object, LoadedNumber &number) {
  if (BVSInteger *integer = AsInteger(object)) {
    number = LoadedNumber{false, integer->GetValue(), 0};
    return true;
  }
  if (BVSReal *real = AsReal(object)) {
    number = LoadedNumber{true, 0, real->GetValue()};
    return true;
  }
  return false;
}

// A store's number path: `code` (255: assignment, else an operator) of the source into an
// Integer or Real target, as the target's own assignment and operators would do it; false
// (nothing changed) where the store would leave it to them (a Real into an Integer, a division
// by zero, other kinds).
// What such a store leaves in an Integer holding `current` (before its width is applied) or a
// Real holding `current`; false where it is left to the target.
inline bool StoredInteger(int64_t current, uint8_t code, const LoadedNumber &source, int64_t &r) {
  constexpr uint8_t kAssign = 255;
  if (source.isReal) return false;
  r = source.integer;
  return code == kAssign || IntegerResult(code, current, source.integer, r);
}
inline bool StoredReal(double current, uint8_t code, const LoadedNumber &source, double &r) {
  constexpr uint8_t kAssign = 255;
  r = source.isReal ? source.real : static_cast<double>(source.integer);
  return code == kAssign || RealResult(code, current, r, r);
}

inline bool StoreNumber(BVSObject *target, uint8_t code, const LoadedNumber &source) {
  if (BVSInteger *integer = AsInteger(target)) {
    int64_t r = 0;
    if (!StoredInteger(integer->GetValue(), code, source, r)) return false;
    integer->SetValue(r);
    return true;
  }
  if (BVSReal *real = AsReal(target)) {
    double r = 0;
    if (!StoredReal(real->GetValue(), code, source, r)) return false;
    real->SetValue(r);
    return true;
  }
  return false;
}

}  // namespace BVSLegacy
