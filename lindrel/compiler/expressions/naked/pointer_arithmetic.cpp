// Pointers plus or minus an integer, scaled by the pointee's size, and pointer comparisons.
// Naked code folds constant offsets into the memory operand; object mode scales at run time.
#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/compiler/expressions/expression_common.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/context/instructions/legacy_opcodes.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/objects/bvs_object.h"
#include "lindrel/runtime/references/bvs_reference.h"

using namespace BVSExpressions;

namespace {

constexpr char kBadPointerOperator[] = "ポインタへの不正な演算子です";
constexpr char kNotInteger[] = "ポインタへの演算が整数ではありません";
constexpr char kNotPointer[] = "ポインタの比較対象がポインタでありません";
constexpr char kBadPointerComparison[] = "不正なポインタの比較演算子です";

bool IsKind(BVSObject* type, std::int32_t kind) { return type != nullptr && type->GetKind() == kind; }

// True for a value in a register and for one in memory, whose address or load takes registers. The
// offset code below takes an operand that is neither as a constant.
bool HoldsRegister(const BVSTypeInfo& o) { return OperandLocation::InRegister(o) || OperandLocation::IsMemory(o); }

}  // namespace

// Returns null on success, otherwise a message, and each check runs before code is emitted.
// `operation` is 0 for plus and 1 for minus. `objectCode` is used in object mode only.
const char* BVSCompiler::EmitPointerArithmetic(BVSTypeInfo& result, const BVSTypeInfo& pointer,
                                               const BVSTypeInfo& count, std::int32_t operation,
                                               std::uint8_t objectCode) {
  if (operation != 0 && operation != 1) return kBadPointerOperator;
  if (!IsKind(SkipTypeReferences(count.TypeObject), BVSKind::kInteger)) return kNotInteger;
  BVSObject* pointerType = SkipTypeReferences(pointer.TypeObject);
  std::int32_t size = 0, slots = 0;
  // A type that is no pointer leaves the pointee null, and the layout query then decides whether
  // the call ends with its message.
  BVSObject* pointee = IsKind(pointerType, BVSKind::kPointer) ? static_cast<BVSReference*>(pointerType)->GetTarget()
                                                               : nullptr;
  if (const char* m = BVSTypeInfo::GetNakedLayout(pointee, &size, &slots)) return m;
  if (NakedMode) {
    // Minus becomes plus with a negative element size, so one routine serves both: `p - 3` over
    // 4-byte elements is 3 * -4 = -12.
    EmitNakedPointerOffset(result, pointer, count, operation == 1 ? -size : size);
    return nullptr;
  }
  // Here the size stays positive, since the instruction's operand byte carries plus or minus. The
  // count must be multiplied before that instruction is written; a size of 1 needs no scaling.
  if (size != 1) {
    EmitIntegerConstant(size);
    EmitOperate(2);
  }
  EmitOpcodeAndByte(objectCode, static_cast<std::uint8_t>(operation));
  result.SetTypeObject(DuplicateTypeObject(pointerType));
  result.Flags = pointer.Flags;
  result.ResetLocation();
  return nullptr;
}

// `elementSize` is signed, negative for a subtraction. The cheapest form is tried first: a
// constant folded into the displacement or an immediate, then an index on the memory operand, then
// a sum in registers.
void BVSCompiler::EmitNakedPointerOffset(BVSTypeInfo& result, const BVSTypeInfo& pointer, const BVSTypeInfo& count,
                                         std::int32_t elementSize) {
  BVSTypeInfo p(pointer), n(count);
  while (IsTypedReference(p.TypeObject)) LoadReference(p, -1);
  while (IsTypedReference(n.TypeObject)) LoadReference(n, -1);
  if (!HoldsRegister(n)) {
    std::int32_t offset = 0;
    if (IsKind(n.TypeObject, BVSKind::kInteger)) {
      // The low 32 bits of the product, computed without signed overflow.
      const auto value = static_cast<std::uint64_t>(static_cast<BVSInteger*>(n.TypeObject)->GetValue());
      // The unsigned product wraps and keeps its low 32 bits: 3 * -4 ends in 0xFFFFFFF4, which is
      // -12 again as a signed offset.
      offset = static_cast<std::int32_t>(static_cast<std::uint32_t>(value * static_cast<std::uint64_t>(
                                                                                 static_cast<std::int64_t>(elementSize))));
    }
    // A pointer still in memory form takes the offset without any instruction; one in a register
    // is changed in place.
    if (OperandLocation::IsMemory(p)) {
      p.Displacement[1] = static_cast<std::int32_t>(static_cast<std::uint32_t>(p.Displacement[1]) +
                                                    static_cast<std::uint32_t>(offset));
    } else {
      AllocOperandRegister(p);
      const auto reg = static_cast<std::uint32_t>(OperandLocation::ValueRegister(p));
      ReportEncoderResult(Output->EmitAddImmediate(reg, reg, offset));
    }
    result = p;
    return;
  }
  AllocOperandRegister(n);
  const auto index = static_cast<std::uint32_t>(OperandLocation::ValueRegister(n));
  // The index can join the operand only while its index place is free and the pointer's value has
  // not been loaded into a register.
  if (OperandLocation::IsMemory(p) && OperandLocation::IndexRegister(p) < 0 && !OperandLocation::InRegister(p)) {
    std::int32_t shift = -1;
    switch (elementSize) {
      case 1: shift = 0; break;
      case 2: shift = 1; break;
      case 4: shift = 2; break;
      case 8: shift = 3; break;
      default: break;
    }
    // Sizes without a shift, negative ones included, are multiplied into the index first: 12 gives
    // index * 12 with shift 0, and subtracting 4-byte elements gives index * -4.
    if (shift < 0) {
      ReportEncoderResult(Output->EmitMultiplyImmediate(index, index, elementSize));
      shift = 0;
    }
    OperandLocation::SetMemory(p, OperandLocation::BaseRegister(p), static_cast<std::int32_t>(index), shift,
                               OperandLocation::Displacement(p));
    // The index register now belongs to the pointer and is given back with it.
    p.LocationBytes[1] = 1;
    p.LocationRegisters[1] = static_cast<std::int32_t>(index);
    result = p;
    return;
  }
  AllocOperandRegister(p);
  const auto base = static_cast<std::uint32_t>(OperandLocation::ValueRegister(p));
  if (elementSize != 1) ReportEncoderResult(Output->EmitMultiplyImmediate(index, index, elementSize));
  // The sum may be made in either register, so it goes to the lower one and the higher is given
  // back. For base 6 and index 5 the result is in 5.
  const std::uint32_t low = base < index ? base : index;
  const std::uint32_t high = base < index ? index : base;
  ReportEncoderResult(Output->EmitArithmetic(low, high));
  ReleaseTempRegister();
  result = p;
  result.ResetLocation();
  OperandLocation::SetInRegister(result, static_cast<std::int32_t>(low));
}

// Only 0 (not equal) and 1 (equal) are accepted. The right side must be a pointer or a null
// constant, which is either a constant reference without a target or a constant Integer 0.
const char* BVSCompiler::EmitPointerCompare(BVSTypeInfo& result, const BVSTypeInfo& left, const BVSTypeInfo& right,
                                            std::int32_t comparison) {
  BVSObject* rightType = SkipTypeReferences(right.TypeObject);
  const bool constant = (right.Flags & BVSTypeInfo::kConstant) != 0;
  const bool nullReference = constant && IsKind(right.TypeObject, BVSKind::kReference) &&
                             static_cast<BVSReference*>(right.TypeObject)->GetTarget() == nullptr;
  const bool zero = constant && IsKind(right.TypeObject, BVSKind::kInteger) &&
                    static_cast<BVSInteger*>(right.TypeObject)->GetValue() == 0;
  const bool nullConstant = nullReference || zero;
  if (!IsKind(rightType, BVSKind::kPointer) && !nullConstant) return kNotPointer;
  if (comparison != 0 && comparison != 1) return kBadPointerComparison;
  if (!NakedMode) {
    // At most one of these two runs, as the constant's type is either a reference or an Integer.
    // It must come before the compare code; a right operand of pointer type needs neither.
    if (nullReference) EmitAddressOf(0);
    if (zero) ReportEncoderResult(Output->WriteOpcode(BVSLegacy::kOpPointerFromAddress));
    EmitCompareCode(static_cast<std::uint8_t>(comparison));
    result.SetTypeObject(new BVSInteger(0, BVSInteger::kBoolean));
    result.Flags = 0;
    result.ResetLocation();
    return nullptr;
  }
  BVSTypeInfo l(left), r(right);
  while (IsTypedReference(l.TypeObject)) LoadReference(l, -1);
  AllocOperandRegister(l);
  const auto a = static_cast<std::uint32_t>(OperandLocation::ValueRegister(l));
  // A null constant that holds no register is compared with the zero register, so no second
  // register is allocated or released for it.
  std::uint32_t b = BVSExecutionImageCompiler::kZeroRegister;
  // A null constant may already lie in a register; it is then compared from there, and that
  // register must be given back like any other.
  const bool rightHeld = !nullConstant || OperandLocation::InRegister(r);
  if (!nullConstant) {
    while (IsTypedReference(r.TypeObject)) LoadReference(r, -1);
    AllocOperandRegister(r);
  }
  if (rightHeld) b = static_cast<std::uint32_t>(OperandLocation::ValueRegister(r));
  ReportEncoderResult(comparison == 1 ? Output->EmitCompareEqual(a, b) : Output->EmitCompare(a, b));
  // The comparison leaves its answer in `a`. With a held right operand it moves to the lower
  // register before the release: for a = 5 and b = 4 it ends in 4.
  std::uint32_t kept = a;
  if (rightHeld) {
    kept = MoveToLowerRegister(a, b);
    ReleaseTempRegister();
  }
  MakeBooleanInRegister(result, kept);
  return nullptr;
}
