// Arithmetic and logical binary operators: an operator of the left operand's class, the
// dynamic Operate of object mode, or naked integer and real arithmetic, folded when both
// sides are constants and reduced to one immediate instruction where one side is.
#include <cmath>
#include <cstring>

#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/compiler/expressions/conversions/naked_integer_width.h"
#include "lindrel/compiler/expressions/expression_common.h"
#include "lindrel/compiler/expressions/operators/remembered_operators.h"
#include "lindrel/compiler/expressions/operators/text_number_sums.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/context/instructions/legacy_opcodes.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/objects/bvs_object.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/types/bvs_class_info.h"

using namespace BVSExpressions;

namespace {

constexpr char kVoidBinary[] = "void への不正な二項演算子です。";
constexpr char kNoOverload[] = "適合する演算子オーバーロードが見つかりませんでした。";
constexpr char kSeveralOverloads[] = "複数の適合する演算子オーバーロードが存在します";
constexpr char kNakedNoClass[] = "naked モードで object の操作でクラス情報がありません";
constexpr char kNakedNotNumber[] = "naked モードで整数でも実数でもない演算は定義されません";
constexpr char kRealUndefined[] = "定義されていない Real 型の演算です。";
constexpr char kFoldedDivisionByZero[] = "零除算エラー。\n";

constexpr std::uint32_t kAllOnesRegister = 242;
// The constant registers that hold 1, 0xFFFFFFFF, 0xFFFF and 0xFF.
constexpr std::uint32_t kOneRegister = 241;
constexpr std::uint32_t kDwordMaskRegister = 243;
constexpr std::uint32_t kWordMaskRegister = 244;
constexpr std::uint32_t kByteMaskRegister = 245;

enum Operation : std::int32_t { kAdd = 0, kSubtract, kMultiply, kDivide, kRemainder, kShiftRight = 10, kShiftLeft };

bool IsKind(BVSObject* type, std::int32_t kind) { return type != nullptr && type->GetKind() == kind; }

// "and", "or" or "xor" of a variable of range `variable` and the literal k, typed `range`:
// whether some such value lies outside the type. The bits are those of the variable's
// register (a signed one sign-extended) and of k, which the type holds only when neither
// brings bits it has not: in an unsigned type a negative k or a signed variable, in a signed
// one an unsigned variable as wide, and in either a k beyond the type's values (Uint8 u | -1
// is -1; Int8 p ^ 2147483648, typed Uint32 by the literal, is -2147483776 for p = -128).
bool LiteralBitsLeaveType(std::int32_t operation, std::int64_t variable, std::int64_t k, std::int64_t range) {
  if (operation < 5 || operation > 7) return false;
  const std::int32_t w = BVSTypeInfo::RangeBitWidth(static_cast<std::uint64_t>(range));
  if (w >= 64 || w <= 1) return false;
  if (range >= 0) return variable < 0 || k < 0 || k > (std::int64_t{1} << w) - 1;
  const std::int64_t half = std::int64_t{1} << (w - 1);
  return k < -half || k > half - 1 ||
         (variable >= 0 && BVSTypeInfo::RangeBitWidth(static_cast<std::uint64_t>(variable)) >= w);
}

// Two constants fold as the instruction the same operands get in registers computes, where
// that differs from a signed fold: an unsigned left operand shifts right logically, and an
// unsigned dividend by an unsigned divisor that takes the quad form divides unsigned. Only a
// Uint64 word with its top bit set tells them apart.
bool FoldUnsignedWord(std::int64_t leftRange, std::int64_t rightRange, std::int32_t operation, std::int64_t value,
                      std::int64_t by, std::int64_t* out) {
  if (leftRange < 0) return false;
  const auto word = static_cast<std::uint64_t>(value);
  if (operation == kShiftRight) {
    *out = static_cast<std::int64_t>(word >> (static_cast<std::uint64_t>(by) & 63));
    return true;
  }
  if (operation != kDivide && operation != kRemainder) return false;
  const std::int32_t wl = BVSTypeInfo::RangeBitWidth(static_cast<std::uint64_t>(leftRange));
  const std::int32_t wr = BVSTypeInfo::RangeBitWidth(static_cast<std::uint64_t>(rightRange));
  const bool quad = rightRange >= 0 && (wr < 32 || (wr == 32 && wl <= 32));
  const auto divisor = static_cast<std::uint32_t>(by);
  // A zero divisor is left to the signed fold, which reports it.
  if (!quad || divisor == 0) return false;
  *out = static_cast<std::int64_t>(operation == kDivide ? word / divisor : word % divisor);
  return true;
}

bool IsSigned(const BVSTypeInfo& operand) {
  BVSObject* type = SkipTypeReferences(operand.TypeObject);
  return IsKind(type, BVSKind::kInteger) && static_cast<BVSInteger*>(type)->GetMask() < 0;
}

// The exponent of a positive power of two, else -1.
std::int32_t PowerOfTwo(std::int64_t k) {
  if (k <= 0 || (k & (k - 1)) != 0) return -1;
  std::int32_t i = 0;
  while ((std::int64_t{1} << i) != k) ++i;
  return i;
}


}  // namespace

const char* BVSCompiler::CompileBinaryOperator(BVSTypeInfo& result, const BVSTypeInfo& left, const BVSTypeInfo& right,
                                               std::int32_t operation) {
  if (left.TypeObject == nullptr || right.TypeObject == nullptr) return kVoidBinary;
  BVSObject* leftType = SkipTypeReferences(left.TypeObject);
  if (IsKind(leftType, BVSKind::kPointer)) {
    return EmitPointerArithmetic(result, left, right, operation, BVSLegacy::kOpOperate);
  }

  if (BVSClassInfo* info = GetObjectTypeInfo(leftType)) {
    // A native class's operator (the Integers' "+" of most programs): the remembered
    // outcome, no lists built.
    EOperatorMatch match;
    if ((info->Flags & BVSClassInfo::kNative) != 0 &&
        BVSRememberedOperators::MatchOperator(*this, match, info, EOperatorFamily::kBinary, operation, right,
                                              NakedMode != 0)) {
      if (match.count == 0) MatchNativeOperator(match, info, EOperatorFamily::kBinary, operation, right, NakedMode == 0);
      if (match.count == 0 && !NakedMode && BVSTextNumberSums::AppendsRealText(leftType, right, operation)) {
        return EmitTextNumberSum(result, new BVSString(L""));
      }
      if (match.count == 0) return kNoOverload;
      if (NakedMode) return CompileNakedNativeArithmetic(result, left, right, operation);
      if (const char* m = TakeNativePartOfRight(info, right)) return m;
      EmitOperate(static_cast<std::uint8_t>(operation));
      result = match.first->ResultType;
      return nullptr;
    }
    EPtrObjArray<BVSClassInfo::MemberFunction> candidates;
    EObjArray<BVSTypeInfo> arguments;
    const BorrowedOperandArgument argument(arguments, right);
    FindClassOperator(candidates, info, EOperatorFamily::kBinary, operation, arguments, NakedMode != 0);
    if (candidates.GetLength() == 0) {
      FindClassOperator(candidates, info, EOperatorFamily::kBinary, operation, arguments, NakedMode == 0);
    }
    if (candidates.GetLength() == 0) return kNoOverload;
    const bool native = (info->Flags & BVSClassInfo::kNative) != 0;
    if (candidates.GetLength() > 1 && !native && (Options & kStrictType) != 0) {
      WarnAmbiguousCall(kSeveralOverloads, arguments, candidates);
    }
    if (!native) {
      const char* failure = nullptr;
      if (!TakeInheritedNativeOperand(failure, info, left, candidates.GetAt(0))) {
        return CallBinaryOperatorFunction(result, info, left, right, candidates.GetAt(0));
      }
      if (failure != nullptr) return failure;
    } else if (NakedMode) {
      return CompileNakedNativeArithmetic(result, left, right, operation);
    }
    BVSClassInfo* operated = native ? info : FindClassInfo(candidates.GetAt(0)->DefiningClass.GetText());
    if (const char* m = TakeNativePartOfRight(operated, right)) return m;
    EmitOperate(static_cast<std::uint8_t>(operation));
    result = candidates.GetAt(0)->ResultType;
    return nullptr;
  }

  if (NakedMode) return kNakedNoClass;
  EmitOperate(static_cast<std::uint8_t>(operation));
  result.ShareFrom(left);
  // The value now comes from the run-time operation, whatever the operands were.
  result.Flags &= ~BVSTypeInfo::kConstant;
  result.ResetLocation();
  BVSObject* rightType = SkipTypeReferences(right.TypeObject);
  if (IsKind(leftType, BVSKind::kInteger) && IsKind(rightType, BVSKind::kReal)) result.SetTypeObject(new BVSReal(0.0));
  return nullptr;
}

const char* BVSCompiler::EmitTextNumberSum(BVSTypeInfo& result, BVSObject* resultType) {
  EmitOperate(static_cast<std::uint8_t>(kAdd));
  result.SetTypeObject(resultType);
  result.Flags = 0;
  result.ResetLocation();
  return nullptr;
}

// `a - c[k]`: the element's address took the top temporary, where its value is loaded. Read
// before the local on the left is copied, the copy is the last instruction when the difference
// is made, which then goes into the element's register (SubtractFromMovedCopy). A frame slot's
// load cannot fault, so the element may be read first.
void BVSCompiler::ReadElementBeforeLocal(BVSTypeInfo& a, BVSTypeInfo& b) {
  if (!NakedMode || TempRegisterCount < 1) return;
  const auto number = [](BVSObject* type) {
    return IsTypedReference(type) && (IsKind(static_cast<BVSReference*>(type)->GetTarget(), BVSKind::kInteger) ||
                                      IsKind(static_cast<BVSReference*>(type)->GetTarget(), BVSKind::kReal));
  };
  if (!number(a.TypeObject) || !number(b.TypeObject)) return;
  const bool frameSlot = OperandLocation::IsMemory(a) && !OperandLocation::InRegister(a) &&
                         OperandLocation::BaseRegister(a) == static_cast<std::int32_t>(BVSExecutionImageCompiler::kFrameBase) &&
                         OperandLocation::IndexRegister(a) < 0;
  if (!frameSlot || OperandLocation::HoldsExtraRegister(a) || OperandLocation::HoldsExtraRegister(b)) return;
  const std::int32_t top = GetTempRegister(0);
  if (OperandLocation::IsMemory(b) || !OperandLocation::InRegister(b) || OperandLocation::ValueRegister(b) != top) return;
  LoadReference(b, -1);
}

const char* BVSCompiler::CompileNakedNativeArithmetic(BVSTypeInfo& result, const BVSTypeInfo& left,
                                                      const BVSTypeInfo& right, std::int32_t operation) {
  BVSTypeInfo a(left, BVSTypeInfo::kShared), b(right, BVSTypeInfo::kShared);
  ReadElementBeforeLocal(a, b);
  while (a.TypeObject != nullptr && a.TypeObject->GetKind() == BVSKind::kReference &&
         static_cast<BVSReference*>(a.TypeObject)->GetTarget() != nullptr) {
    LoadReference(a, -1);
  }
  while (b.TypeObject != nullptr && b.TypeObject->GetKind() == BVSKind::kReference &&
         static_cast<BVSReference*>(b.TypeObject)->GetTarget() != nullptr) {
    LoadReference(b, -1);
  }
  // An enumeration's value is a number of its base kind (a variable of the enumeration as its
  // enumerators are).
  StripEnumerationType(true, a);
  StripEnumerationType(true, b);
  BVSObject* x = SkipTypeReferences(a.TypeObject);
  BVSObject* y = SkipTypeReferences(b.TypeObject);
  const bool numbers = (IsKind(x, BVSKind::kInteger) || IsKind(x, BVSKind::kReal)) &&
                       (IsKind(y, BVSKind::kInteger) || IsKind(y, BVSKind::kReal));
  if (!numbers) return kNakedNotNumber;
  const bool aConstant = !OperandLocation::InRegister(a) && !OperandLocation::IsMemory(a);
  const bool bConstant = !OperandLocation::InRegister(b) && !OperandLocation::IsMemory(b);

  if (IsKind(x, BVSKind::kReal) || IsKind(y, BVSKind::kReal)) {
    ConvertToNakedReal(a);
    ConvertToNakedReal(b);
    x = SkipTypeReferences(a.TypeObject);
    y = SkipTypeReferences(b.TypeObject);
    if (!(aConstant && bConstant)) {
      AllocOperandRegister(a);
      AllocOperandRegister(b);
      return EmitNakedArithmetic(result, a, b, operation);
    }
    double p = 0, q = 0;
    x->ToReal(&p);
    y->ToReal(&q);
    switch (operation) {
      case kAdd: p += q; break;
      case kSubtract: p -= q; break;
      case kMultiply: p *= q; break;
      case kDivide: p /= q; break;
      default: return kRealUndefined;
    }
    result.SetTypeObject(new BVSReal(p));
    result.Flags = BVSTypeInfo::kConstant;
    return nullptr;
  }

  const bool aTyped = IsTypedConstant(a), bTyped = IsTypedConstant(b);
  if (aConstant && bConstant && (aTyped || bTyped) &&
      NakedIntegerRange(operation, static_cast<BVSInteger*>(x)->GetMask(), static_cast<BVSInteger*>(y)->GetMask()) != 0) {
    return FoldTypedIntegerConstants(result, a, b, operation);
  }
  if (aConstant && bConstant && !aTyped && !bTyped) {
    std::int64_t value = 0;
    if (const char* m = FoldIntegerValues(&value, static_cast<BVSInteger*>(x), static_cast<BVSInteger*>(y), operation)) {
      return m;
    }
    result.SetTypeObject(new BVSInteger(value, static_cast<BVSInteger*>(x)->GetMask()));
    result.Flags = BVSTypeInfo::kConstant;
    result.NarrowConstantRange();
    return nullptr;
  }
  // Beside a register, a cast constant goes into a register of its own, as a variable of its
  // type would: the immediate forms and the literal rule of the result's type are a literal's.
  if ((aConstant && aTyped) || (bConstant && bTyped)) {
    const std::int64_t leftRange = static_cast<BVSInteger*>(x)->GetMask();
    const std::int64_t rightRange = static_cast<BVSInteger*>(y)->GetMask();
    const bool aLiteral = aConstant && !aTyped, bLiteral = bConstant && !bTyped;
    if (!aLiteral && !bLiteral) {
      AllocOperandRegister(a);
      AllocOperandRegister(b);
      if (const char* m = EmitNakedArithmetic(result, a, b, operation)) return m;
      CutNarrowResult(result, operation, leftRange, rightRange, false, false);
      return nullptr;
    }
  }
  if (aConstant || bConstant) {
    BVSTypeInfo& value = aConstant ? b : a;
    const std::int64_t k = static_cast<BVSInteger*>(aConstant ? x : y)->GetValue();
    // The value is typed as the same operands in two registers are: a byte times 2 is as wide
    // as a byte times a byte, so that a narrow target cuts both alike.
    const std::int64_t leftRange = static_cast<BVSInteger*>(x)->GetMask();
    const std::int64_t rightRange = static_cast<BVSInteger*>(y)->GetMask();
    const std::int64_t valueRange = aConstant ? rightRange : leftRange;
    std::int64_t range = valueRange;
    if (operation == kAdd) range = NakedSumRange(leftRange, rightRange);
    if (operation == kMultiply) range = NakedProductRange(leftRange, rightRange);
    AllocOperandRegister(value);
    bool done = false;
    if (const char* m = EmitIntegerImmediateOperation(result, value, k, bConstant, operation, &done)) return m;
    if (done) {
      if (range != valueRange) result.SetTypeObject(new BVSInteger(0, range));
      CutNarrowResult(result, operation, leftRange, rightRange, aConstant, bConstant);
      return nullptr;
    }
  }
  const std::int64_t leftRange = static_cast<BVSInteger*>(x)->GetMask();
  const std::int64_t rightRange = static_cast<BVSInteger*>(y)->GetMask();
  // A constant divisor of -1 takes the lowest signed dividend beyond its type, as a variable may.
  const bool divisorMinusOne = bConstant && operation == kDivide && static_cast<BVSInteger*>(y)->GetValue() == -1;
  const std::int64_t k = aConstant != bConstant ? static_cast<BVSInteger*>(aConstant ? x : y)->GetValue() : 0;
  AllocOperandRegister(a);
  AllocOperandRegister(b);
  if (const char* m = EmitNakedArithmetic(result, a, b, operation)) return m;
  // Bits a literal brings that the result's type has not leave it a whole Integer, as the fold
  // of the same values is, so that a cast or a store cuts it as it cuts the fold.
  if (aConstant != bConstant) {
    BVSObject* typed = SkipTypeReferences(result.TypeObject);
    if (IsKind(typed, BVSKind::kInteger) &&
        LiteralBitsLeaveType(operation, aConstant ? rightRange : leftRange, k,
                             static_cast<BVSInteger*>(typed)->GetMask())) {
      result.SetTypeObject(new BVSInteger(0, BVSInteger::kFull));
    }
  }
  CutNarrowResult(result, operation, leftRange, rightRange, aConstant, bConstant && !divisorMinusOne);
  return nullptr;
}

bool BVSCompiler::TakesImmediateForm(std::int32_t operation, std::int64_t k, bool constantOnRight) {
  const bool fits32 = k >= INT32_MIN && k <= INT32_MAX;
  const std::int32_t power = PowerOfTwo(k);
  switch (operation) {
    case kAdd: return fits32;
    case kMultiply: return fits32 || power > 0;
    case kDivide:
    case kRemainder: return constantOnRight && power >= 0;
    case kShiftLeft:
    case kShiftRight: return constantOnRight && k >= -128 && k <= 127;
    default: return false;
  }
}

const char* BVSCompiler::FoldTypedIntegerConstants(BVSTypeInfo& result, const BVSTypeInfo& left,
                                                   const BVSTypeInfo& right, std::int32_t operation) {
  using BVSConversions::CutToRange;
  using BVSConversions::IsNarrowStorageCode;
  using BVSConversions::RangeStorageCode;
  auto* x = static_cast<BVSInteger*>(SkipTypeReferences(left.TypeObject));
  auto* y = static_cast<BVSInteger*>(SkipTypeReferences(right.TypeObject));
  const std::int64_t lr = x->GetMask(), rr = y->GetMask();
  std::int64_t value = 0;
  if (const char* m = FoldIntegerValues(&value, x, y, operation)) return m;
  // The way the operands would go: a cast constant as a register of its type, a literal as
  // the immediate or the register the compiler makes of it.
  const bool lc = !IsTypedConstant(left), rc = !IsTypedConstant(right);
  NarrowResultTyping typing{0, false};
  if (lc != rc) {
    const std::int64_t k = (lc ? x : y)->GetValue();
    if (TakesImmediateForm(operation, k, rc)) {
      std::int64_t range = lc ? rr : lr;
      if (operation == kAdd) range = NakedSumRange(lr, rr);
      if (operation == kMultiply) range = NakedProductRange(lr, rr);
      typing = NarrowResultOf(operation, lr, rr, lc, rc, range);
    } else {
      const bool divisorMinusOne = rc && operation == kDivide && k == -1;
      typing = NarrowResultOf(operation, lr, rr, lc, rc && !divisorMinusOne, NakedIntegerRange(operation, lr, rr));
    }
  } else {
    typing = NarrowResultOf(operation, lr, rr, false, false, NakedIntegerRange(operation, lr, rr));
  }
  // As in a register: bits the literal brings that the type has not leave a whole Integer.
  if (lc != rc && LiteralBitsLeaveType(operation, lc ? rr : lr, (lc ? x : y)->GetValue(), typing.range)) {
    typing = {BVSInteger::kFull, false};
  }
  // A register is cut as its narrow store would cut it: Boolean and 64-bit ranges keep it.
  if (typing.cut && IsNarrowStorageCode(RangeStorageCode(typing.range))) value = CutToRange(value, typing.range);
  result.SetTypeObject(new BVSInteger(value, typing.range));
  result.Flags = BVSTypeInfo::kConstant | kTypedConstant;
  result.ResetLocation();
  return nullptr;
}

const char* BVSCompiler::FoldIntegerValues(std::int64_t* out, BVSInteger* x, BVSInteger* y, std::int32_t operation) {
  auto* folded = new BVSInteger(x->GetValue(), BVSInteger::kFull);
  const std::int64_t range = x->GetMask();
  std::int64_t word = 0;
  // The signed divide of the lowest word by -1 stops the machine as a zero divisor does, so
  // its fold fails as the fold of a zero divisor does.
  if ((operation == kDivide || operation == kRemainder) && folded->GetValue() == INT64_MIN && y->GetValue() == -1) {
    delete folded;
    return kFoldedDivisionByZero;
  }
  if (FoldUnsignedWord(range, y->GetMask(), operation, folded->GetValue(), y->GetValue(), &word)) {
    folded->Set(word, BVSInteger::kFull);
  } else if (const char* m = folded->BinaryOperation(nullptr, static_cast<std::uint32_t>(operation), y)) {
    delete folded;
    return m;
  }
  *out = folded->GetValue();
  delete folded;
  return nullptr;
}

const char* BVSCompiler::EmitIntegerImmediateOperation(BVSTypeInfo& result, BVSTypeInfo& value, std::int64_t k,
                                                       bool constantOnRight, std::int32_t operation, bool* done) {
  *done = false;
  if (!TakesImmediateForm(operation, k, constantOnRight)) return nullptr;
  const auto v = static_cast<std::uint32_t>(OperandLocation::ValueRegister(value));
  const bool fits32 = k >= INT32_MIN && k <= INT32_MAX;
  const std::int32_t power = PowerOfTwo(k);
  const bool isSigned = IsSigned(value);
  switch (operation) {
    case kAdd:
      if (!fits32) return nullptr;
      ReportEncoderResult(Output->EmitAddImmediate(v, v, static_cast<std::int32_t>(k)));
      break;
    case kMultiply:
      if (fits32) {
        ReportEncoderResult(Output->EmitMultiplyImmediate(v, v, static_cast<std::int32_t>(k)));
      } else if (power > 0) {
        ReportEncoderResult(Output->EmitShiftImmediate(v, v, power));
      } else {
        return nullptr;
      }
      break;
    case kDivide:
      if (!constantOnRight || power < 0) return nullptr;
      // x / 1 is x: a rounding shift by 64 would wrap to a shift by 0.
      if (power > 0) {
        if (isSigned) {
          // Truncation toward zero: a negative dividend is biased by 2^power - 1 before the
          // shift. The bias of a halving is the sign bit alone (one shift, not two). Where v
          // was just copied from x, the bias is made in v from x and the copy goes.
          const std::int32_t copied = Output->TakeCopyInto(v);
          const bool fromCopy = copied >= 0;
          const auto x = fromCopy ? static_cast<std::uint32_t>(copied) : v;
          const auto t = fromCopy ? v : static_cast<std::uint32_t>(AllocTempRegister());
          if (power == 1) {
            ReportEncoderResult(Output->EmitShiftRightLogical(t, x, 63));
          } else {
            ReportEncoderResult(Output->EmitShiftRightArithmetic(t, x, 63));
            ReportEncoderResult(Output->EmitShiftRightLogical(t, t, 64 - power));
          }
          ReportEncoderResult(Output->EmitArithmetic(fromCopy ? v : x, fromCopy ? x : t));
          if (!fromCopy) ReleaseTempRegister();
        }
        ReportEncoderResult(Output->EmitShiftRightArithmetic(v, v, power));
      }
      break;
    case kRemainder: {
      if (!constantOnRight || power < 0) return nullptr;
      if (power == 0) {
        // x mod 1 is 0 for every x.
        ReportEncoderResult(Output->EmitXor(v, v));
        break;
      }
      // The mask 2^power - 1: a constant register of the machine where one holds it.
      const auto maskOf = [this, power](std::uint32_t spare) -> std::uint32_t {
        switch (power) {
          case 1: return kOneRegister;
          case 8: return kByteMaskRegister;
          case 16: return kWordMaskRegister;
          case 32: return kDwordMaskRegister;
          default:
            ReportEncoderResult(Output->EmitShiftRightLogical(spare, kAllOnesRegister, 64 - power));
            return spare;
        }
      };
      if (!isSigned) {
        const auto t = static_cast<std::uint32_t>(AllocTempRegister());
        ReportEncoderResult(Output->EmitAnd(v, maskOf(t)));
        ReleaseTempRegister();
      } else {
        // The remainder keeps the sign of the dividend: a negative one is biased by the mask
        // before masking and unbiased after, ((x + b) & m) - b with b = m for x < 0, else 0.
        const auto bias = static_cast<std::uint32_t>(AllocTempRegister());
        const auto t = static_cast<std::uint32_t>(AllocTempRegister());
        ReportEncoderResult(Output->EmitShiftRightArithmetic(bias, v, 63));
        ReportEncoderResult(Output->EmitShiftRightLogical(bias, bias, 64 - power));
        ReportEncoderResult(Output->EmitArithmetic(v, bias));
        ReportEncoderResult(Output->EmitAnd(v, maskOf(t)));
        ReportEncoderResult(Output->EmitOperation(0xA1, v, bias));
        ReleaseTempRegister();
        ReleaseTempRegister();
      }
      break;
    }
    case kShiftLeft:
    case kShiftRight:
      if (!constantOnRight || k < -128 || k > 127) return nullptr;
      {
        // The count is taken modulo 64, as the shift of two registers and the folded shift
        // take it: x << -1 is x << 63, not x. A count of 0 leaves x.
        const auto count = static_cast<std::int32_t>(k & 63);
        if (operation == kShiftLeft) {
          ReportEncoderResult(Output->EmitShiftImmediate(v, v, count));
        } else if (isSigned) {
          ReportEncoderResult(Output->EmitShiftRightArithmetic(v, v, count));
        } else {
          ReportEncoderResult(Output->EmitShiftRightLogical(v, v, count));
        }
      }
      break;
    default: return nullptr;
  }
  result = value;
  result.Flags &= ~BVSTypeInfo::kConstant;
  result.LocationBytes[0] = 0;
  result.LocationRegisters[0] = -1;
  OperandLocation::SetInRegister(result, static_cast<std::int32_t>(v));
  *done = true;
  return nullptr;
}
