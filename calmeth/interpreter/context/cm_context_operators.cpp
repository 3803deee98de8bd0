// Binary operators and assignments: the left operand's class decides what they mean; the
// context handles missing operands, identity, instanceof, ".*", the comma and constants.
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/code/cm_language_tables.h"
#include "calmeth/interpreter/context/cm_operator_codes.h"
#include "calmeth/values/class/cm_class.h"
#include "calmeth/values/number/cm_integer.h"
#include "calmeth/values/number/cm_number.h"
#include "calmeth/values/number/cm_number_arithmetic.h"
#include "calmeth/values/string/cm_string.h"
#include "system/string/s_string.h"

namespace Calmeth {

namespace {

SSystem::SString OperatorText(int32_t code) {
  if (code < 0 || code >= static_cast<int32_t>(kOperatorCount)) return SSystem::SString(L"?");
  return SSystem::SString(kOperatorTexts[code]);
}

using BinaryOperation = CMObject *(CMObject::*)(CMContext *, CMObject *);

// The object operation of each plain operator, null for the ones handled here.
BinaryOperation PlainOperation(int32_t code) {
  switch (code) {
    case 0: return &CMObject::Add;
    case 1: return &CMObject::Subtract;
    case 2: return &CMObject::Multiply;
    case 3: return &CMObject::Divide;
    case 4: return &CMObject::Modulo;
    case 5: return &CMObject::BitAnd;
    case 6: return &CMObject::BitOr;
    case 7: return &CMObject::BitXor;
    case 9: return &CMObject::ShiftRightUnsigned;
    case 10: return &CMObject::ShiftLeft;
    case 11: return &CMObject::ShiftRight;
    case 14: return &CMObject::Equal;
    case 15: return &CMObject::NotEqual;
    case 16: return &CMObject::LessOrEqual;
    case 17: return &CMObject::Less;
    case 18: return &CMObject::GreaterOrEqual;
    case 19: return &CMObject::Greater;
    default: return nullptr;
  }
}

BinaryOperation AssignOperation(int32_t code) {
  switch (code) {
    case 25: return &CMObject::Assign;
    case 26: return &CMObject::AddAssign;
    case 27: return &CMObject::SubtractAssign;
    case 28: return &CMObject::MultiplyAssign;
    case 29: return &CMObject::DivideAssign;
    case 30: return &CMObject::ModuloAssign;
    case 31: return &CMObject::BitAndAssign;
    case 32: return &CMObject::BitOrAssign;
    case 33: return &CMObject::BitXorAssign;
    case 34: return &CMObject::ShiftRightUnsignedAssign;
    case 35: return &CMObject::ShiftLeftAssign;
    case 36: return &CMObject::ShiftRightAssign;
    default: return nullptr;
  }
}

CMObject *Target(CMObject *value) { return value != nullptr ? value->Dereference() : nullptr; }

// A String that only this operation holds (a sum or a call's result just made, never a
// variable's, an element's or a literal's: those are counted by their holders too): "+" may
// grow it in place, as nothing else can see it change.
bool IsUnsharedText(CMContext *ctx, CMObject *value) {
  return value->GetKind() == kKindString && value->GetReferenceCount() == 1 &&
         (value->GetDeclarationFlags() & kDeclConst) == 0 && value->GetClassField() == ctx->GetCachedClass(kCachedString);
}


// A plain number's value as a double: an Integer's, or a Number's in double form. Numbers in
// 32-bit form and every other value take the classes' own way.
bool PlainDouble(CMObject *value, double &out) {
  if (value->GetKind() == kKindInteger) {
    out = static_cast<double>(static_cast<CMInteger *>(value)->GetValue());
    return true;
  }
  if (value->GetKind() == kKindNumber && !static_cast<CMNumber *>(value)->IsIntegerForm()) {
    out = static_cast<CMNumber *>(value)->GetDoubleValue();
    return true;
  }
  return false;
}

}  // namespace

CMObject *CMContext::ApplyPlainArithmetic(CMObject *left, CMObject *right, int32_t code) {
  const int32_t leftKind = left->GetKind();
  const int32_t rightKind = right->GetKind();
  CMArithmetic arithmetic{};
  CMComparison comparison{};
  if (leftKind == kKindInteger && rightKind == kKindInteger) {
    // What Integer's own operators give: 64-bit wrapping results of kind long; a zero divisor
    // goes on to raise there.
    const int64_t a = static_cast<CMInteger *>(left)->GetValue();
    const int64_t b = static_cast<CMInteger *>(right)->GetValue();
    if (CMArithmeticOfCode(code, arithmetic)) {
      if ((arithmetic == CMArithmetic::kDivide || arithmetic == CMArithmetic::kModulo) && b == 0) return nullptr;
      return NewInteger(ApplyInteger(arithmetic, a, b), 7);
    }
    if (CMComparisonOfCode(code, comparison)) return NewBoolean(Compare<int64_t>(comparison, a, b));
    return nullptr;
  }
  // One side at least a double: the four operators and the comparisons on doubles, as both
  // classes do when either side is no whole number.
  if (leftKind != kKindNumber && rightKind != kKindNumber) return nullptr;
  double a = 0;
  double b = 0;
  if (!PlainDouble(left, a) || !PlainDouble(right, b)) return nullptr;
  if (CMArithmeticOfCode(code, arithmetic)) {
    if (arithmetic == CMArithmetic::kAdd || arithmetic == CMArithmetic::kSubtract ||
        arithmetic == CMArithmetic::kMultiply || arithmetic == CMArithmetic::kDivide) {
      return NewNumber(ApplyDouble(arithmetic, a, b));
    }
    return nullptr;
  }
  if (CMComparisonOfCode(code, comparison)) return NewBoolean(Compare<double>(comparison, a, b));
  return nullptr;
}

CMObject *CMContext::ApplyBinaryOperator(CMObject *left, CMObject *right, int32_t code) {
  // The operator's text is made only for a message: operations run far more often than fail.
  auto raise = [&](const wchar_t *prefix, const wchar_t *suffix) {
    SSystem::SString message(prefix);
    message += OperatorText(code);
    message += suffix;
    ThrowException(message.GetWideCharArray(), nullptr);
  };
  CMObject *result = nullptr;
  if (left == nullptr || right == nullptr) {
    if (code == 20 || code == 21) {
      const bool same = Target(left) == Target(right);
      result = NewBoolean(code == 20 ? same : !same);
    } else {
      raise(L"null への演算子 ", L" は定義されていません");
    }
    ReleaseObject(left);
    ReleaseObject(right);
    return result;
  }
  if (code == 0 && IsUnsharedText(this, left)) {
    // "a + b + c": each sum after the first grows the one before it.
    if (static_cast<CMString *>(left)->AppendText(this, right)) {
      ReleaseObject(right);
      return left;
    }
    // Past the length limit (raised): as the new sum would have failed.
    if (pendingException_ != nullptr) {
      ReleaseObject(left);
      ReleaseObject(right);
      raise(L"", L" 演算子は評価されませんでした");
      return nullptr;
    }
  }
  if ((result = ApplyPlainArithmetic(left, right, code)) != nullptr) {
    // Both plain numbers: computed here, without the classes' dispatch.
  } else if (BinaryOperation operation = PlainOperation(code)) {
    result = (left->*operation)(this, right);
  } else if (BinaryOperation assign = AssignOperation(code)) {
    if ((left->GetDeclarationFlags() & kDeclConst) != 0) {
      ThrowException(L"const オブジェクトへの代入です", nullptr);
    } else {
      result = (left->*assign)(this, right);
    }
  } else {
    switch (code) {
      case 20:
      case 21: {
        const bool same = Target(left) == Target(right);
        result = NewBoolean(code == 20 ? same : !same);
        break;
      }
      case 22:
        result = NewBoolean(left->GetBoolean() && right->GetBoolean());
        break;
      case 23:
        result = NewBoolean(left->GetBoolean() || right->GetBoolean());
        break;
      case 37:
      case 38:
        raise(L"内部エラー：", L" は定義されない二項演算子です");
        break;
      case 39:
        SetBoundObject(left);
        right->AddRef();
        result = right;
        break;
      case 40: {
        CMObject *target = Target(right);
        if (target == nullptr || target->GetKind() != kKindClass) {
          ThrowException(L"instanceof の右辺が型指定ではありません", nullptr);
        } else {
          result = NewBoolean(left->IsInstanceOf(static_cast<CMClass *>(target)) != nullptr);
        }
        break;
      }
      case 44:
        right->AddRef();
        result = right;
        break;
      default:
        raise(L"", L" は定義されない二項演算子です");
        break;
    }
  }
  ReleaseObject(left);
  ReleaseObject(right);
  if (result == nullptr) raise(L"", L" 演算子は評価されませんでした");
  return result;
}

CMObject *CMContext::ApplyUnaryOperator(CMObject *operand, int32_t code) {
  CMObject *result = nullptr;
  if (operand != nullptr) {
    const bool constant = (operand->GetDeclarationFlags() & kDeclConst) != 0;
    switch (code) {
      case 0: result = operand->UnaryPlus(this); break;
      case 1: result = operand->Negate(this); break;
      case 8: result = operand->BitNot(this); break;
      case 12:
        if (constant) {
          ThrowException(L"const オブジェクトへのインクリメントです", nullptr);
        } else {
          result = operand->Increment(this);
        }
        break;
      case 13:
        if (constant) {
          ThrowException(L"const オブジェクトへのデクリメントです", nullptr);
        } else {
          result = operand->Decrement(this);
        }
        break;
      case 24: result = NewBoolean(!operand->GetBoolean()); break;
      case 41:
        operand->AddRef();
        result = operand;
        break;
      default: {
        SSystem::SString message(L"内部エラー：");
        message += OperatorText(code);
        message += L" は定義されない単項演算子です";
        ThrowException(message.GetWideCharArray(), nullptr);
        break;
      }
    }
  }
  if (result == nullptr) {
    SSystem::SString message = OperatorText(code);
    message += L" 単項演算子は評価されませんでした";
    ThrowException(message.GetWideCharArray(), nullptr);
  }
  ReleaseObject(operand);
  return result;
}

}  // namespace Calmeth
