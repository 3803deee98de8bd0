// Naked mode: an operand into a named register (the machine's constant registers for the
// commonest constants), and the in-place conversions to Integer, Boolean and Real that naked
// arithmetic and conditions need. Object mode writes nothing here.
#include <cmath>

#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/compiler/expressions/conversions/conversion_support.h"
#include "lindrel/compiler/expressions/expression_common.h"
#include "lindrel/compiler/expressions/conversions/naked_integer_width.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/types/bvs_class_info.h"

using namespace BVSExpressions;
using namespace BVSConversions;

namespace {

constexpr char kNotNakedEvaluable[] = "naked モードで評価できない型です";
constexpr char kRealToBoolean[] = "実数型をブール型に変換しようとしています";
constexpr char kNoBoolean[] = "boolean に変換出来ません";
constexpr double kPi = 3.14159265358979323846;

// The constant register that holds the value, or -1.
std::int32_t ConstantRegister(std::int64_t value) {
  // The keys are 64-bit values, so 0xFFFFFFFF here is 4294967295 and stays distinct from -1, whose
  // upper 32 bits are set as well.
  switch (value) {
    case 0: return kZero;
    case 1: return kOne;
    case -1: return kAllOnes;
    case 0xFF: return kByteMask;
    case 0xFFFF: return kWordMask;
    case 0xFFFFFFFF: return kDwordMask;
    default: return -1;
  }
}

}  // namespace

// Tries the operand's forms in turn: a memory operand gives its address, worked out from base,
// index and displacement, a register operand gives a move, and anything else must be a constant
// held in the type object. The contents of memory are not read here; a caller that wants the
// stored value loads it beforehand.
void BVSCompiler::LoadIntoRegister(std::int32_t reg, const BVSTypeInfo& operand) {
  if (!NakedMode) return;
  const auto d = static_cast<std::uint32_t>(reg);
  if (OperandLocation::IsMemory(operand)) {
    // Written back before the address is formed, since code that follows may reach the variable
    // through that address.
    ReportEncoderResult(Output->WriteBackRegisters());
    const std::int32_t base = OperandLocation::BaseRegister(operand);
    const std::int32_t index = OperandLocation::IndexRegister(operand);
    const std::int32_t shift = OperandLocation::IndexShift(operand);
    const std::int32_t displacement = OperandLocation::Displacement(operand);
    const auto b = static_cast<std::uint32_t>(base);
    const auto x = static_cast<std::uint32_t>(index);
    // Without an index one add does it all; a displacement of 0 still copies the base into the
    // target.
    if (index < 0) {
      ReportEncoderResult(Output->EmitAddImmediate(d, b, displacement));
      return;
    }
    if (shift <= 0) {
      // The target already holds the base here, so the index is added onto it; starting with the
      // index would overwrite the base before it is read.
      if (reg == base) {
        ReportEncoderResult(Output->EmitArithmetic(d, x));
        if (displacement != 0) ReportEncoderResult(Output->EmitAddImmediate(d, d, displacement));
      } else {
        // Also right when the target is the index register, which is read by the same instruction
        // that overwrites it. With base 1000, index 24 and displacement 16 the target holds 40,
        // then 1040.
        ReportEncoderResult(Output->EmitAddImmediate(d, x, displacement));
        ReportEncoderResult(Output->EmitArithmetic(d, b));
      }
      return;
    }
    if (reg == base) {
      // Shifting straight into the target would destroy the base, so the shifted index goes
      // through a temporary that is given back at once.
      const auto scratch = static_cast<std::uint32_t>(AllocTempRegister());
      ReportEncoderResult(Output->EmitShiftImmediate(scratch, x, shift));
      ReportEncoderResult(Output->EmitArithmetic(d, scratch));
      ReleaseTempRegister();
    } else {
      ReportEncoderResult(Output->EmitShiftImmediate(d, x, shift));
      ReportEncoderResult(Output->EmitArithmetic(d, b));
    }
    if (displacement != 0) ReportEncoderResult(Output->EmitAddImmediate(d, d, displacement));
    return;
  }
  if (OperandLocation::InRegister(operand)) {
    const std::int32_t value = OperandLocation::ValueRegister(operand);
    if (value != reg) ReportEncoderResult(Output->EmitMove(d, static_cast<std::uint32_t>(value)));
    return;
  }
  BVSObject* type = operand.TypeObject;
  // Without a type there is nothing to load: the register keeps what it had and no error is
  // raised.
  if (type == nullptr) return;
  switch (type->GetKind()) {
    case BVSKind::kInteger: {
      const std::int64_t value = static_cast<BVSInteger*>(type)->GetValue();
      const std::int32_t constant = ConstantRegister(value);
      if (constant >= 0) {
        ReportEncoderResult(Output->EmitMove(d, static_cast<std::uint32_t>(constant)));
      } else if (value >= -2147483647 && value <= 2147483647) {
        // For example 1000 becomes the zero register plus 1000. The lower bound is -2147483647, so
        // -2147483648 takes the 64-bit move below.
        ReportEncoderResult(Output->EmitAddImmediate(d, kZero, static_cast<std::int32_t>(value)));
      } else {
        ReportEncoderResult(Output->EmitMoveImmediate(d, value));
      }
      return;
    }
    case BVSKind::kReal: {
      const double value = static_cast<BVSReal*>(type)->GetValue();
      if (value == 0.0) {
        // The integer zero register serves for a Real too, because 0.0 has all its bits clear.
        ReportEncoderResult(Output->EmitMove(d, kZero));
      } else if (value == 1.0) {
        ReportEncoderResult(Output->EmitMove(d, kRealOne));
      } else if (std::fabs(value - kPi) < 1e-15) {
        // A constant within 1e-15 of pi takes the register's value; 3.14159 is about 2.7e-6 away
        // and is written out as an immediate.
        ReportEncoderResult(Output->EmitMove(d, kRealPi));
      } else {
        ReportEncoderResult(Output->EmitMoveRealImmediate(d, value));
      }
      return;
    }
    case BVSKind::kReference:
      // A Reference without a target stands for null and loads as zero; one with a target ends in
      // the error below.
      if (static_cast<BVSReference*>(type)->GetTarget() == nullptr) {
        ReportEncoderResult(Output->EmitMove(d, kZero));
        return;
      }
      break;
    default: break;
  }
  RaiseError(kNotNakedEvaluable, FileName.GetText(), LineNumber);
}

// Swaps an enumeration named by its class for a plain Integer or Real type. Flags and location
// stay, so a value in a register remains usable. Only the outermost type object is looked at: a
// reference to an enumeration is left alone.
void BVSCompiler::StripEnumerationType(bool act, BVSTypeInfo& operand) {
  if (!act || operand.TypeObject == nullptr || operand.TypeObject->GetKind() != BVSKind::kByName) return;
  const BVSClassInfo* info = GetObjectTypeInfo(operand.TypeObject);
  if (info == nullptr) return;
  if (info->IsIntegerClass()) {
    ReplaceTypeObject(operand, new BVSInteger(0, BVSInteger::kFull));
  } else if (info->IsRealClass()) {
    ReplaceTypeObject(operand, new BVSReal(0.0, BVSReal::kPlain));
  }
}

// Works in place and reports nothing: a type that is neither number nor naked pointer is left
// unchanged, so the caller has to check the outcome. A Real outside a register is folded from its
// type object's value, which means a stored variable must be loaded first.
void BVSCompiler::ConvertToNakedInteger(BVSTypeInfo& operand) {
  BVSObject* stripped = SkipTypeReferences(operand.TypeObject);
  if (IsKind(stripped, BVSKind::kInteger) || operand.IsNakedPointerOrIntegerClass()) {
    StripEnumerationType(NakedMode != 0, operand);
    return;
  }
  if (!IsKind(stripped, BVSKind::kReal)) return;
  if (OperandLocation::InRegister(operand)) {
    const std::int32_t reg = OperandLocation::ValueRegister(operand);
    ReportEncoderResult(
        Output->EmitConvertRealToInteger(static_cast<std::uint32_t>(reg), static_cast<std::uint32_t>(reg)));
    // The 0 is only a filler, as the number itself is in the register. The constant flag is
    // cleared with it, or later code could fold the operand to 0.
    ReplaceTypeObject(operand, new BVSInteger(0, BVSInteger::kFull));
    operand.Flags &= ~BVSTypeInfo::kConstant;
    SetRegisterForm(operand, reg);
    return;
  }
  // What cvt.f2i gives: halves away from zero.
  const double value = static_cast<BVSReal*>(stripped)->GetValue();
  // 2.5 becomes 3 and -2.5 becomes -3.
  ReplaceTypeObject(operand, new BVSInteger(static_cast<std::int64_t>(std::llround(value)), BVSInteger::kFull));
  operand.Flags |= BVSTypeInfo::kConstant;
}

// Returns null on success, otherwise the message. Truth is -1 (all bits set) or 0, whether it is
// folded here or computed by a compare.
const char* BVSCompiler::ConvertToNakedBoolean(BVSTypeInfo& operand) {
  if (IsBooleanType(operand.TypeObject)) {
    // A folded constant keeps the Boolean range of a 0 or -1 it was worked out from (0 + 5,
    // 0 ^ 4294967296) while holding another number: its truth is what a register compare gives.
    const bool constant = (operand.Flags & BVSTypeInfo::kConstant) != 0 && !IsTypedReference(operand.TypeObject);
    BVSObject* value = SkipTypeReferences(operand.TypeObject);
    if (constant && IsKind(value, BVSKind::kInteger)) {
      const std::int64_t v = static_cast<BVSInteger*>(value)->GetValue();
      if (v != 0 && v != -1) ReplaceTypeObject(operand, new BVSInteger(-1, BVSInteger::kBoolean));
    }
    return nullptr;
  }
  BVSObject* stripped = SkipTypeReferences(operand.TypeObject);
  const bool isInteger = IsKind(stripped, BVSKind::kInteger);
  const bool isPointer = IsKind(stripped, BVSKind::kPointer);
  const bool isReal = IsKind(stripped, BVSKind::kReal);
  if (isInteger || isPointer || operand.IsNakedPointerOrIntegerClass() || isReal) {
    // Worked out before the steps below change the operand. Behind a reference the flag does not
    // count, so such a value is read at run time.
    const bool constant = (operand.Flags & BVSTypeInfo::kConstant) != 0 && !IsTypedReference(operand.TypeObject);
    // The answer of Warn is dropped, so the conversion goes on after the warning.
    if (isReal) Warn(kRealToBoolean, FileName.GetText(), LineNumber);
    if (!isReal) StripEnumerationType(NakedMode != 0, operand);
    // A stored value is read first: only a constant folds.
    if (isPointer || (!constant && !OperandLocation::InRegister(operand))) {
      // A pointer is loaded even when flagged constant, which sends it to the register compare
      // rather than to the folding below.
      LoadReference(operand, -1);
      AllocOperandRegister(operand);
    }
    if (OperandLocation::InRegister(operand)) {
      const std::int32_t reg = OperandLocation::ValueRegister(operand);
      // The compare's result replaces the number in the same register, so the old value is gone
      // afterwards.
      ReportEncoderResult(Output->EmitCompare(static_cast<std::uint32_t>(reg), kZero));
      ReplaceTypeObject(operand, new BVSInteger(0, BVSInteger::kBoolean));
      operand.Flags &= ~BVSTypeInfo::kConstant;
      SetRegisterForm(operand, reg);
      return nullptr;
    }
    bool truth = false;
    BVSObject* value = SkipTypeReferences(operand.TypeObject);
    if (IsKind(value, BVSKind::kInteger)) {
      truth = static_cast<BVSInteger*>(value)->GetValue() != 0;
    } else if (IsKind(value, BVSKind::kReal)) {
      // As the register's compare at run time: -0.0 and NaN are true.
      truth = BVSConversions::NakedRealTruth(static_cast<BVSReal*>(value)->GetValue());
    } else {
      return kNoBoolean;
    }
    ReplaceTypeObject(operand, new BVSInteger(truth ? -1 : 0, BVSInteger::kBoolean));
    operand.Flags |= BVSTypeInfo::kConstant;
    return nullptr;
  }
  return kNoBoolean;
}

// The counterpart of ConvertToNakedInteger, with the same silence about types it cannot convert
// and the same need to load stored variables first.
void BVSCompiler::ConvertToNakedReal(BVSTypeInfo& operand) {
  BVSObject* stripped = SkipTypeReferences(operand.TypeObject);
  if (IsKind(stripped, BVSKind::kReal)) return;
  if (!IsKind(stripped, BVSKind::kInteger) && !operand.IsNakedPointerOrIntegerClass()) return;
  StripEnumerationType(NakedMode != 0, operand);
  if (OperandLocation::InRegister(operand)) {
    const std::int32_t reg = OperandLocation::ValueRegister(operand);
    ReportEncoderResult(
        Output->EmitConvertIntegerToReal(static_cast<std::uint32_t>(reg), static_cast<std::uint32_t>(reg)));
    ReplaceTypeObject(operand, new BVSReal(0.0, BVSReal::kPlain));
    operand.Flags &= ~BVSTypeInfo::kConstant;
    SetRegisterForm(operand, reg);
    return;
  }
  BVSObject* value = SkipTypeReferences(operand.TypeObject);
  // Stripping turns an enumeration into a number, but a pointer outside a register is still no
  // Integer and stays as it was.
  if (!IsKind(value, BVSKind::kInteger)) return;
  // Exact up to 2^53 in magnitude; beyond that the nearest double is taken, so 9007199254740993
  // becomes 9007199254740992.
  const auto number = static_cast<double>(static_cast<BVSInteger*>(value)->GetValue());
  ReplaceTypeObject(operand, new BVSReal(number, BVSReal::kPlain));
  operand.Flags |= BVSTypeInfo::kConstant;
  // The folded constant lives in the type object alone, so no earlier location may remain attached
  // to it.
  operand.ResetLocation();
}
