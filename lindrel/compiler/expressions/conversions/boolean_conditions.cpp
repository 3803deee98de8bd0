// Conditions: which values may be tested (with warnings for the implicit conversions), and
// naked pointer operands that object-mode operations take as pointer objects.
#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/compiler/expressions/conversions/conversion_support.h"
#include "lindrel/compiler/expressions/expression_common.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/context/instructions/legacy_opcodes.h"
#include "lindrel/runtime/numbers/bvs_integer.h"

using namespace BVSExpressions;
using namespace BVSConversions;

namespace {

// Decides whether an operand can serve as a condition, and writes the code that makes it testable
// where its type needs some. CheckBooleanOperand returns null when the operand is accepted, an
// error text when its kind has no truth value, and otherwise whatever Warn returns. Naked code
// first brings the value into a register and compares it there, while object code mostly checks
// types. ResolveNakedPointerOperand serves object code only, turning a naked pointer into a
// pointer object.
constexpr char kNoBoolean[] = "Boolean に変換できません。";
constexpr char kIntegerToBoolean[] = "暗黙の変換：Integer を Boolean に変換します。";
constexpr char kReferenceToBoolean[] = "動的な変換：Reference を Boolean に変換します。";
constexpr char kStringToBoolean[] = "暗黙の変換：String を Boolean に変換します。";
constexpr std::uint8_t kToBoolean = 1;

}  // namespace

const char* BVSCompiler::CheckBooleanOperand(BVSTypeInfo& operand, bool explicitConversion) {
  // Object code without strict typing takes any operand as it is, with no check and no code.
  if (!NakedMode && (Options & kStrictType) == 0) return nullptr;
  const auto warn = [&](const char* text) { return Warn(text, FileName.GetText(), LineNumber); };
  const bool constant = (operand.Flags & BVSTypeInfo::kConstant) != 0 && !IsTypedReference(operand.TypeObject);
  BVSObject* stripped = SkipTypeReferences(operand.TypeObject);
  if (constant && IsKind(stripped, BVSKind::kInteger)) {
    auto* integer = static_cast<BVSInteger*>(stripped);
    // 0 and -1 already are the two truth values; another constant, such as 5, becomes -1 with the
    // Boolean range.
    if (integer->GetValue() != 0 && integer->GetValue() != -1) {
      // A constant is not a reference: the integer is the type object itself.
      static_cast<BVSInteger*>(operand.MutableTypeObject())->Set(-1, BVSInteger::kBoolean);
      warn(kIntegerToBoolean);
    }
  }
  if (NakedMode) {
    // A reference variable's slot holds an address: the condition is the value it refers to.
    while (IsTypedReference(operand.TypeObject)) LoadReference(operand, -1);
    AllocOperandRegister(operand);
  }
  // Retypes the operand as a Boolean in the register it was compared in. The constant flag goes
  // because the result is known only at run time.
  const auto compareWithZero = [&]() {
    const std::int32_t reg = OperandLocation::ValueRegister(operand);
    ReportEncoderResult(Output->EmitCompare(static_cast<std::uint32_t>(reg), kZero));
    operand.SetTypeObject(new BVSInteger(0, BVSInteger::kBoolean));
    operand.Flags &= ~BVSTypeInfo::kConstant;
    SetRegisterForm(operand, reg);
  };
  // Looked up again, since the steps above may have replaced the operand's type object.
  stripped = SkipTypeReferences(operand.TypeObject);
  if (stripped == nullptr || IsUntypedReference(stripped)) {
    return explicitConversion ? nullptr : warn(kReferenceToBoolean);
  }
  switch (stripped->GetKind()) {
    case BVSKind::kInteger: {
      if (constant || IsBooleanType(stripped)) return nullptr;
      // The comparison comes before the exits below: an explicit conversion or the options silence
      // the warning, not the code. All four options must be set; kCStyleCast alone still warns.
      if (NakedMode) compareWithZero();
      constexpr std::uint32_t kCompatible = kCStyleCast | kCStyleBasicType | kCompatibleInt32 | kDefaultNaked;
      if (explicitConversion || (Options & kCompatible) == kCompatible) return nullptr;
      return warn(kIntegerToBoolean);
    }
    case BVSKind::kString: return explicitConversion ? nullptr : warn(kStringToBoolean);
    case BVSKind::kPointer:
      if (NakedMode) {
        compareWithZero();
      } else {
        // Object code converts the pointer at run time, and the operand's compile-time type stays
        // a pointer.
        EmitOpcodeAndByte(BVSLegacy::kOpSpecialOperate, kToBoolean);
      }
      return nullptr;
    case BVSKind::kByName: {
      if (GetObjectTypeInfo(stripped) == nullptr) return kNoBoolean;
      const BVSTypeInfo boolean(0, new BVSInteger(0, BVSInteger::kBoolean));
      // CompileCast writes its result into `operand`, so the source is read from a copy.
      const BVSTypeInfo value(operand);
      return CompileCast(operand, boolean, value, 0);
    }
    // Kinds not listed above, Real among them, are refused even when the conversion is explicit.
    default: return kNoBoolean;
  }
}

void BVSCompiler::ResolveNakedPointerOperand(BVSTypeInfo& operand) {
  if (NakedMode || (operand.Flags & BVSTypeInfo::kNaked) == 0) return;
  // The reference is removed even if its target turns out not to be a pointer; such an operand
  // keeps its naked flag.
  if (IsTypedReference(operand.TypeObject)) {
    operand.SetTypeObject(DuplicateTypeObject(SkipTypeReferences(operand.TypeObject)));
    operand.ResetLocation();
  }
  if (IsKind(SkipTypeReferences(operand.TypeObject), BVSKind::kPointer)) {
    ReportEncoderResult(Output->WriteOpcode(BVSLegacy::kOpPointerFromAddress));
    // With the flag cleared, a second call returns at once and the address is not converted twice.
    operand.Flags &= ~BVSTypeInfo::kNaked;
  }
}
