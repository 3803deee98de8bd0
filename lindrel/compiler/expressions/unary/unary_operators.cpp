// The unary operators "+", "-", not, lnot and the increments and decrements: an operator
// function of the operand's class, or the built-in operation (folded for naked constants).
#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/compiler/expressions/conversions/naked_integer_width.h"
#include "lindrel/compiler/expressions/expression_common.h"
#include "lindrel/compiler/expressions/operands/aliased_access.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/context/instructions/legacy_opcodes.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/objects/bvs_object.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/types/bvs_class_info.h"

using namespace BVSExpressions;

namespace {

constexpr char kVoidUnary[] = "不正な単項演算子です。";
constexpr char kNakedNoClass[] = "naked モードでクラス情報の見つからない単項演算子です";
constexpr char kIntegerUndefined[] = "整数型に未定義の単項演算子です。";
constexpr char kRealUndefined[] = "実数型に未定義の単項演算子です。";
constexpr char kNakedUndefined[] = "naked モードで定義されない単項演算子です";
constexpr char kVoidConstant[] = "void への単項演算子です";
constexpr char kNotLvalue[] = "インクリメント・デクリメント演算子が左辺値として不正な型に指定されています";
constexpr char kSeveralOverloads[] = "複数の適合する単項演算子オーバーロードが存在します";

constexpr std::uint8_t kNeg = 0x9C;
constexpr std::uint8_t kNot = 0x9D;
constexpr std::uint8_t kFneg = 0x9E;
constexpr std::uint8_t kUniExCopy = 6;

bool IsKind(BVSObject* type, std::int32_t kind) { return type != nullptr && type->GetKind() == kind; }

void MakeBoolean(BVSTypeInfo& result) {
  result.SetTypeObject(new BVSInteger(0, BVSInteger::kBoolean));
  result.Flags = 0;
  result.ResetLocation();
}

}  // namespace

const char* BVSCompiler::CompileUnaryOperator(BVSTypeInfo& result, const BVSTypeInfo& operand, std::int32_t index) {
  if (operand.TypeObject == nullptr) return kVoidUnary;
  BVSObject* final = SkipTypeReferences(operand.TypeObject);
  BVSClassInfo* info = GetObjectTypeInfo(final);

  bool nativeOverload = false;
  if (info != nullptr) {
    EObjArray<BVSTypeInfo> arguments;
    if (index == 6 || index == 7) arguments.Add(new BVSTypeInfo(0, new BVSInteger(0, BVSInteger::kFull)));
    EPtrObjArray<BVSClassInfo::MemberFunction> candidates;
    const std::int32_t found = info->FindUnaryOperator(candidates, index, arguments, NakedMode != 0);
    if (candidates.GetLength() > 1 && found == 0 && (Options & kStrictType) != 0) {
      WarnAmbiguousCall(kSeveralOverloads, arguments, candidates);
    }
    if (candidates.GetLength() != 0) {
      BVSClassInfo::MemberFunction* chosen = candidates.GetAt(0);
      if (!info->IsNativeClass()) return CallOperatorFunction(result, info, operand, chosen, arguments);
      nativeOverload = true;
      result = chosen->ResultType;
    }
  } else if (NakedMode && !IsKind(final, BVSKind::kPointer)) {
    return kNakedNoClass;
  }

  if (index >= 4 && index <= 7) {
    if (!IsTypedReference(operand.TypeObject)) return kNotLvalue;
    const bool increment = index == 4 || index == 6;
    const bool postfix = index >= 6;
    std::int64_t step = increment ? 1 : -1;
    if (IsKind(final, BVSKind::kPointer)) {
      std::int32_t size = 0, slots = 0;
      if (const char* m = BVSTypeInfo::GetNakedLayout(static_cast<BVSReference*>(final)->GetTarget(), &size, &slots)) {
        return m;
      }
      step = increment ? size : -static_cast<std::int64_t>(size);
    }
    if (!NakedMode) {
      if (postfix) {
        // The copy of the old value goes under the reference; the store leaves the reference on top.
        DuplicateValue(0);
        EmitOpcodeAndByte(BVSLegacy::kOpSpecialOperate, kUniExCopy);
        EmitSwap(1);
      }
      EmitIntegerConstant(step);
      EmitStoreOperator(0);
      if (postfix) PopValue();
      if (!nativeOverload) result = operand;
      return nullptr;
    }
    // A reference variable's slot holds the address of what it refers to: that is the storage
    // stepped.
    BVSTypeInfo storage(operand, BVSTypeInfo::kShared);
    while (IsReferenceToReference(storage.TypeObject)) LoadReference(storage, -1);
    const std::int32_t value = AllocTempRegister();
    std::int32_t loaded = value;
    ReportEncoderResult(AliasedAccess::BeforeAccess(*Output, storage));
    EmitLoadOperand(loaded, storage);
    if (postfix && loaded != value) {
      ReportEncoderResult(Output->EmitMove(static_cast<std::uint32_t>(value), static_cast<std::uint32_t>(loaded)));
      loaded = value;
    }
    const std::int32_t sum = postfix ? AllocTempRegister() : loaded;
    ReportEncoderResult(Output->EmitAddImmediate(static_cast<std::uint32_t>(sum), static_cast<std::uint32_t>(loaded),
                                                 static_cast<std::int32_t>(step)));
    NarrowStoredValue(sum, storage);
    ReportEncoderResult(Output->EmitStoreInstruction(sum, storage, false, 0, false));
    AliasedAccess::AfterStore(*Output, storage);
    if (postfix) ReleaseTempRegister();
    ReleaseTempRegister();
    ReleaseOperandRegisters(storage);
    const std::int32_t kept = postfix ? loaded : sum;
    const std::int32_t top = AllocTempRegister();
    if (top != kept) {
      ReportEncoderResult(Output->EmitMove(static_cast<std::uint32_t>(top), static_cast<std::uint32_t>(kept)));
    }
    BVSTypeInfo shaped(operand.Flags, DuplicateTypeObject(final));
    result = shaped;
    OperandLocation::SetInRegister(result, top);
    return nullptr;
  }

  if (!NakedMode) {
    EmitOpcodeAndByte(BVSLegacy::kOpUnaryOperate, static_cast<std::uint8_t>(index));
    if (nativeOverload) return nullptr;
    if (index == 3) {
      MakeBoolean(result);
    } else {
      // The instruction leaves a value of its own, not the operand's storage: a reference
      // parameter given ~x is handed that value, not x.
      result = BVSTypeInfo(operand.Flags & ~BVSTypeInfo::kNaked, final != nullptr ? DuplicateTypeObject(final) : nullptr);
    }
    return nullptr;
  }

  BVSTypeInfo value(operand);
  while (IsTypedReference(value.TypeObject)) LoadReference(value, -1);
  StripEnumerationType(true, value);
  if (OperandLocation::InRegister(value)) {
    const auto reg = static_cast<std::uint32_t>(OperandLocation::ValueRegister(value));
    BVSObject* type = SkipTypeReferences(value.TypeObject);
    bool boolean = false;
    if (IsKind(type, BVSKind::kInteger)) {
      // A narrow value keeps what its type holds: the negation of an unsigned value or of the
      // lowest signed one, and the complement of an unsigned one, reach beyond it in the register.
      const bool isUnsigned = static_cast<BVSInteger*>(type)->GetMask() >= 0;
      switch (index) {
        case 0: break;
        case 1:
          ReportEncoderResult(Output->EmitUnaryOperation(kNeg, reg));
          NarrowStoredValue(static_cast<std::int32_t>(reg), value);
          // The negation of a truth is a number (-true is 1), which no Boolean holds.
          if (static_cast<BVSInteger*>(type)->GetMask() == BVSInteger::kBoolean) {
            value.SetTypeObject(new BVSInteger(0, BVSInteger::kFull));
          }
          break;
        case 2:
          ReportEncoderResult(Output->EmitUnaryOperation(kNot, reg));
          if (isUnsigned) NarrowStoredValue(static_cast<std::int32_t>(reg), value);
          break;
        case 3:
          ReportEncoderResult(Output->EmitCompareEqual(reg, BVSExecutionImageCompiler::kZeroRegister));
          boolean = true;
          break;
        default: return kIntegerUndefined;
      }
    } else if (IsKind(type, BVSKind::kReal)) {
      if (index == 1) {
        ReportEncoderResult(Output->EmitUnaryOperation(kFneg, reg));
      } else if (index != 0) {
        return kRealUndefined;
      }
    } else if (IsKind(type, BVSKind::kPointer)) {
      if (index != 3) return kRealUndefined;
      ReportEncoderResult(Output->EmitCompareEqual(reg, BVSExecutionImageCompiler::kZeroRegister));
      boolean = true;
    } else {
      return kNakedUndefined;
    }
    if (boolean) {
      value.SetTypeObject(new BVSInteger(0, BVSInteger::kBoolean));
      value.Flags = 0;
    }
    result = value;
    result.ResetLocation();
    OperandLocation::SetInRegister(result, static_cast<std::int32_t>(reg));
    return nullptr;
  }

  // A constant: the value object computes the operation at compile time.
  if (value.TypeObject == nullptr) return kVoidConstant;
  BVSObject* constant = DuplicateTypeObject(value.TypeObject);
  const bool typed = IsTypedConstant(value) && IsKind(constant, BVSKind::kInteger);
  std::int64_t typeRange = BVSInteger::kFull;
  if (IsKind(constant, BVSKind::kInteger)) {
    auto* integer = static_cast<BVSInteger*>(constant);
    typeRange = integer->GetMask();
    integer->Set(integer->GetValue(), BVSInteger::kFull);
  }
  if (const char* m = constant->UnaryOperation(Services(), static_cast<std::uint32_t>(index))) {
    delete constant;
    return m;
  }
  result.SetTypeObject(constant);
  result.Flags = BVSTypeInfo::kConstant;
  result.ResetLocation();
  if (!typed) {
    result.NarrowConstantRange();
    return nullptr;
  }
  // A cast constant gives what a register of its type gives: the negation, and the complement
  // of an unsigned type, cut as the register is cut (the complement of a signed register is
  // not: a constant of a signed type may hold a number past it, 7 | Uint8 200), the logical
  // not a Boolean.
  auto* integer = static_cast<BVSInteger*>(constant);
  const bool cut = index == 1 || (index == 2 && typeRange >= 0);
  if (index == 3) {
    integer->Set(integer->GetValue(), BVSInteger::kBoolean);
  } else if (index == 1 && typeRange == BVSInteger::kBoolean) {
    integer->Set(integer->GetValue(), BVSInteger::kFull);  // a number, as the register's negation is
  } else if (cut && BVSConversions::IsNarrowStorageCode(BVSConversions::RangeStorageCode(typeRange))) {
    integer->Set(BVSConversions::CutToRange(integer->GetValue(), typeRange), typeRange);
  } else {
    integer->Set(integer->GetValue(), typeRange);
  }
  result.Flags |= kTypedConstant;
  return nullptr;
}
