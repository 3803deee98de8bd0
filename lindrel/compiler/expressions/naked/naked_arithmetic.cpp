// Naked integer and real arithmetic of two register values, typed by the widths and signs of
// the operands, and naked comparisons (folded when both sides are constants).
#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/compiler/expressions/expression_common.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/objects/bvs_object.h"

using namespace BVSExpressions;

namespace {

constexpr char kIntegerUndefined[] = "naked モードで定義されない整数の演算子です";
constexpr char kRealUndefined[] = "naked モードで定義されない実数の演算子です";
constexpr char kUndefined[] = "naked モードで定義されない演算です";
constexpr char kNotNumber[] = "naked モードで整数でも実数でもない演算は定義されません";
constexpr char kComparisonUndefined[] = "naked モードで定義されない比較演算子です";
constexpr char kCompareUndefined[] = "naked モードで定義されない比較です";

enum Opcode : std::uint8_t {
  kAdd = 0xA0, kSub, kMul, kDiv, kMod, kAnd, kOr, kXor, kSrl, kSra, kSll,
  kFadd = 0xB0, kFsub, kFmul, kFdiv,
  kMulDq = 0xB8, kImulDq, kDivQd, kIdivQd, kModQd, kImodQd,
  kCmpNe = 0xC0, kCmpEq, kCmpLt, kCmpLe, kCmpGt, kCmpGe, kCmpC, kCmpCz,
  kFcmpNe = 0xC8,
};

bool IsKind(BVSObject* type, std::int32_t kind) { return type != nullptr && type->GetKind() == kind; }

std::int64_t RangeOf(BVSObject* type) {
  return IsKind(type, BVSKind::kInteger) ? static_cast<BVSInteger*>(type)->GetMask() : BVSInteger::kFull;
}

bool IsSignedRange(std::int64_t range) { return range < 0; }
std::int32_t Width(std::int64_t range) { return BVSTypeInfo::RangeBitWidth(static_cast<std::uint64_t>(range)); }

// The range of an Integer of `width` bits (8, 16, 32, 64), signed or not.
std::int64_t RangeOfWidth(std::int32_t width, bool isSigned) {
  switch (width) {
    case 8: return isSigned ? BVSInteger::kInt8 : BVSInteger::kUInt8;
    case 16: return isSigned ? BVSInteger::kInt16 : BVSInteger::kUInt16;
    case 32: return isSigned ? BVSInteger::kInt32 : BVSInteger::kUInt32;
    default: return BVSInteger::kFull;
  }
}

// The width an operand's range stands for in the quotient and remainder tables (Boolean as 8).
std::int32_t TableWidth(std::int64_t range) {
  const std::int32_t w = Width(range);
  return w <= 8 ? 8 : w;
}

// The quotient is typed by the wider of dividend and divisor: no wider than its dividend in
// magnitude, it may outgrow a narrower divisor's type (an Int32 1000 by an Int8 2). A signed
// dividend keeps its sign's kind; unsigned by unsigned stays unsigned; unsigned by signed may
// be negative and doubles the width (Boolean counts as a signed byte).
std::int64_t QuotientRange(std::int64_t left, std::int64_t right) {
  const std::int32_t wl = TableWidth(left), wr = TableWidth(right);
  const std::int32_t w = wl > wr ? wl : wr;
  if (IsSignedRange(left)) return RangeOfWidth(w, true);
  return IsSignedRange(right) ? RangeOfWidth(w * 2, true) : RangeOfWidth(w, false);
}

// The remainder is smaller than its divisor in magnitude: the divisor's width holds it.
std::int64_t RemainderRange(std::int64_t left, std::int64_t right) {
  const std::int32_t w = TableWidth(right);
  if (right == BVSInteger::kBoolean) return BVSInteger::kInt8;
  if (!IsSignedRange(left)) return RangeOfWidth(w, IsSignedRange(right));
  // A signed dividend: an unsigned divisor's remainder needs one more bit.
  return IsSignedRange(right) ? RangeOfWidth(w, true) : RangeOfWidth(w * 2, true);
}

// The division-family instruction: `quad`, `signedQuad` and `full` stand for div.qd, idiv.qd
// and div (or their remainder forms).
std::uint8_t DivisionInstruction(std::int64_t left, std::int64_t right, std::uint8_t quad, std::uint8_t signedQuad,
                                 std::uint8_t full) {
  if (IsSignedRange(right)) return signedQuad;
  if (Width(right) < 32) return IsSignedRange(left) ? signedQuad : quad;
  return !IsSignedRange(left) && Width(left) <= 32 ? quad : full;
}

}  // namespace

std::int64_t BVSCompiler::NakedSumRange(std::int64_t left, std::int64_t right) {
  return Width(left) < Width(right) ? right : left;
}

std::int64_t BVSCompiler::NakedProductRange(std::int64_t left, std::int64_t right) const {
  const std::int32_t wl = Width(left), wr = Width(right);
  if (wl > 32 || wr > 32) return NakedSumRange(left, right);
  const std::int32_t m = wl > wr ? wl : wr;
  const bool isSigned = IsSignedRange(left) || IsSignedRange(right);
  constexpr std::uint32_t kCLike = kCStyleCast | kCStyleBasicType | kCompatibleInt32 | kDefaultNaked;
  const std::int32_t width = m <= 8 ? 8 : m <= 16 ? 16 : 32;
  return RangeOfWidth((Options & kCLike) == kCLike ? width : width * 2, isSigned);
}

std::int64_t BVSCompiler::NakedIntegerRange(std::int32_t operation, std::int64_t leftRange,
                                            std::int64_t rightRange) const {
  switch (operation) {
    case 0: case 1: case 5: case 6: case 7: return NakedSumRange(leftRange, rightRange);
    case 10: case 11: return leftRange;
    case 2: return NakedProductRange(leftRange, rightRange);
    case 3:
    case 4:
      // A divisor wider than 32 bits divides in full; narrower ones use the quad forms.
      if (Width(rightRange) > 32) return NakedSumRange(leftRange, rightRange);
      return operation == 3 ? QuotientRange(leftRange, rightRange) : RemainderRange(leftRange, rightRange);
    default: return 0;
  }
}

const char* BVSCompiler::EmitNakedArithmetic(BVSTypeInfo& result, const BVSTypeInfo& left, const BVSTypeInfo& right,
                                             std::int32_t operation) {
  result = left;
  BVSObject* leftType = SkipTypeReferences(left.TypeObject);
  BVSObject* rightType = SkipTypeReferences(right.TypeObject);
  const auto a = static_cast<std::uint32_t>(OperandLocation::ValueRegister(left));
  const auto b = static_cast<std::uint32_t>(OperandLocation::ValueRegister(right));
  std::uint8_t opcode = 0;
  if (IsKind(leftType, BVSKind::kInteger)) {
    const std::int64_t lr = RangeOf(leftType);
    const std::int64_t rr = RangeOf(rightType);
    const std::int32_t wl = Width(lr), wr = Width(rr);
    // The result's range, as the constant folds of typed operands work it out too.
    const std::int64_t range = NakedIntegerRange(operation, lr, rr);
    const auto widen = [&] {
      if (range != lr) result.SetTypeObject(new BVSInteger(0, range));
    };
    switch (operation) {
      case 0: opcode = kAdd; widen(); break;
      case 1: opcode = kSub; widen(); break;
      case 5: opcode = kAnd; widen(); break;
      case 6: opcode = kOr; widen(); break;
      case 7: opcode = kXor; widen(); break;
      case 10: opcode = IsSignedRange(lr) ? kSra : kSrl; break;
      case 11: opcode = kSll; break;
      case 2: {
        if (wl > 32 || wr > 32) {
          opcode = kMul;
        } else {
          const bool ls = IsSignedRange(lr), rs = IsSignedRange(rr);
          if (ls && rs) {
            opcode = kImulDq;
          } else if (ls) {
            opcode = rr == BVSInteger::kUInt32 ? kMul : kImulDq;
          } else if (!rs) {
            opcode = kMulDq;
          } else {
            opcode = wl < 32 ? kImulDq : kMul;
          }
        }
        if ((wl <= 32 && wr <= 32) || range != lr) result.SetTypeObject(new BVSInteger(0, range));
        break;
      }
      case 3:
      case 4: {
        // A divisor wider than 32 bits divides in full; narrower ones use the quad forms.
        const bool quotient = operation == 3;
        if (wr > 32) {
          opcode = quotient ? kDiv : kMod;
          widen();
        } else {
          opcode = quotient ? DivisionInstruction(lr, rr, kDivQd, kIdivQd, kDiv)
                            : DivisionInstruction(lr, rr, kModQd, kImodQd, kMod);
          result.SetTypeObject(new BVSInteger(0, range));
        }
        break;
      }
      default: return kIntegerUndefined;
    }
  } else if (IsKind(leftType, BVSKind::kReal)) {
    if (operation < 0 || operation > 3) return kRealUndefined;
    opcode = static_cast<std::uint8_t>(kFadd + operation);
  } else {
    return kUndefined;
  }
  // One of the two registers is given back below: b's value is spent by the operation.
  // Integer operations whose operands may change places keep the result in the lower register
  // at once, spending the higher: often the left operand, just moved there from its local.
  const bool commutes = opcode == kAdd || opcode == kMul || opcode == kAnd || opcode == kOr || opcode == kXor ||
                        opcode == kMulDq || opcode == kImulDq;
  // Real add and multiply give the same bits either way round unless both operands are NaNs
  // (then the order picks the payload): a constant on the left that is no NaN may change places,
  // and so comes from its register or the loop's.
  const bool realCommutes = (opcode == kFadd || opcode == kFmul) && b < a && Output->MovedNonNanConstant(a);
  std::uint32_t kept = 0;
  if ((commutes || realCommutes) && b < a) {
    ReportEncoderResult(Output->EmitOperationOnSpentSource(opcode, b, a));
    kept = b;
  } else if (opcode == kSub && b < a && Output->SubtractFromMovedCopy(a, b)) {
    // a was just copied from a local: the difference is made in b, the lower register, at once
    kept = b;
  } else {
    ReportEncoderResult(Output->EmitOperationOnSpentSource(opcode, a, b));
    kept = MoveToLowerRegister(a, b);
  }
  ReleaseTempRegister();
  result.Flags &= ~BVSTypeInfo::kConstant;
  result.ResetLocation();
  OperandLocation::SetInRegister(result, static_cast<std::int32_t>(kept));
  return nullptr;
}

namespace {

// The comparison that answers the same with its operands exchanged, or 0 (the unsigned ones
// have no exchanged form).
std::uint8_t MirroredComparison(std::uint8_t opcode) {
  switch (opcode) {
    case kCmpNe: case kCmpEq: return opcode;
    case kCmpLt: return kCmpGt;
    case kCmpGt: return kCmpLt;
    case kCmpLe: return kCmpGe;
    case kCmpGe: return kCmpLe;
    case kFcmpNe: case kFcmpNe + 1: return opcode;
    case kFcmpNe + 2: return kFcmpNe + 4;
    case kFcmpNe + 4: return kFcmpNe + 2;
    case kFcmpNe + 3: return kFcmpNe + 5;
    case kFcmpNe + 5: return kFcmpNe + 3;
    default: return 0;
  }
}

}  // namespace

const char* BVSCompiler::EmitNakedCompare(BVSTypeInfo& result, const BVSTypeInfo& left, const BVSTypeInfo& right,
                                          std::int32_t comparison) {
  BVSTypeInfo l(left), r(right);
  while (IsTypedReference(l.TypeObject)) LoadReference(l, -1);
  while (IsTypedReference(r.TypeObject)) LoadReference(r, -1);
  StripEnumerationType(true, l);
  StripEnumerationType(true, r);
  BVSObject* x = SkipTypeReferences(l.TypeObject);
  BVSObject* y = SkipTypeReferences(r.TypeObject);
  const auto isNumber = [](BVSObject* t) { return IsKind(t, BVSKind::kInteger) || IsKind(t, BVSKind::kReal); };
  if (!isNumber(x) || !isNumber(y)) return kNotNumber;
  if (IsKind(x, BVSKind::kReal) || IsKind(y, BVSKind::kReal)) {
    ConvertToNakedReal(l);
    ConvertToNakedReal(r);
    x = SkipTypeReferences(l.TypeObject);
    y = SkipTypeReferences(r.TypeObject);
  }
  const auto inRegister = [](const BVSTypeInfo& o) { return OperandLocation::InRegister(o) || OperandLocation::IsMemory(o); };
  if (!inRegister(l) && !inRegister(r)) {
    std::int32_t truth = 0;
    // Two unsigned sides compare unsigned, as cmp.c and cmp.cz do in registers.
    const bool unsignedPair = IsKind(x, BVSKind::kInteger) && IsKind(y, BVSKind::kInteger) &&
                              !IsSignedRange(RangeOf(x)) && !IsSignedRange(RangeOf(y));
    if (unsignedPair && comparison >= 2 && comparison <= 5) {
      const auto p = static_cast<std::uint64_t>(static_cast<BVSInteger*>(x)->GetValue());
      const auto q = static_cast<std::uint64_t>(static_cast<BVSInteger*>(y)->GetValue());
      const bool holds = comparison == 2 ? p < q : comparison == 3 ? p <= q : comparison == 4 ? p > q : p >= q;
      truth = holds ? -1 : 0;
    } else if (const char* m = x->Compare(Services(), &truth, static_cast<std::uint32_t>(comparison), y)) {
      return m;
    }
    result.SetTypeObject(new BVSInteger(truth != 0 ? -1 : 0, BVSInteger::kBoolean));
    // Over a cast constant the truth is the Boolean a comparison of registers gives.
    result.Flags = BVSTypeInfo::kConstant | (IsTypedConstant(l) || IsTypedConstant(r) ? kTypedConstant : 0);
    result.ResetLocation();
    return nullptr;
  }
  AllocOperandRegister(l);
  AllocOperandRegister(r);
  auto a = static_cast<std::uint32_t>(OperandLocation::ValueRegister(l));
  auto b = static_cast<std::uint32_t>(OperandLocation::ValueRegister(r));
  bool exchanged = false;
  std::uint8_t opcode = 0;
  if (IsKind(x, BVSKind::kInteger) || IsKind(x, BVSKind::kPointer)) {
    const bool isSigned = IsSignedRange(RangeOf(x)) || IsSignedRange(RangeOf(y));
    switch (comparison) {
      case 0: opcode = kCmpNe; break;
      case 1: opcode = kCmpEq; break;
      case 2: opcode = isSigned ? kCmpLt : kCmpC; break;
      case 3: opcode = isSigned ? kCmpLe : kCmpCz; break;
      case 4:
        opcode = isSigned ? kCmpGt : kCmpC;
        exchanged = !isSigned;
        break;
      case 5:
        opcode = isSigned ? kCmpGe : kCmpCz;
        exchanged = !isSigned;
        break;
      default: return kComparisonUndefined;
    }
  } else if (IsKind(x, BVSKind::kReal)) {
    if (comparison < 0 || comparison > 5) return kComparisonUndefined;
    opcode = static_cast<std::uint8_t>(kFcmpNe + comparison);
  } else {
    return kCompareUndefined;
  }
  // With the right operand in the lower register the answer is made there: the comparison
  // with its operands exchanged (lt and gt, le and ge trade places; NaN answers alike), or an
  // unsigned one already exchanged, reads the left operand where its copy came from.
  std::uint8_t mirrored = exchanged ? opcode : MirroredComparison(opcode);
  std::uint32_t kept = 0;
  if (b < a && mirrored != 0) {
    ReportEncoderResult(Output->EmitOperationOnSpentSource(mirrored, b, a));
    kept = b;
  } else {
    if (exchanged) {
      // a > b as b < a (unsigned): the answer lands in b and moves back to a.
      ReportEncoderResult(Output->EmitOperation(opcode, b, a));
      ReportEncoderResult(Output->EmitMove(a, b));
    } else {
      ReportEncoderResult(Output->EmitOperationOnSpentSource(opcode, a, b));
    }
    kept = MoveToLowerRegister(a, b);
  }
  ReleaseTempRegister();
  MakeBooleanInRegister(result, kept);
  return nullptr;
}

std::uint32_t BVSCompiler::MoveToLowerRegister(std::uint32_t a, std::uint32_t b) {
  if (b >= a) return a;
  ReportEncoderResult(Output->EmitMove(b, a));
  return b;
}

void BVSCompiler::MakeBooleanInRegister(BVSTypeInfo& result, std::uint32_t reg) {
  result.SetTypeObject(new BVSInteger(0, BVSInteger::kBoolean));
  result.Flags = 0;
  result.ResetLocation();
  OperandLocation::SetInRegister(result, static_cast<std::int32_t>(reg));
}
