// Binary operators and assignments: the left operand's class decides what they mean; the
// context handles missing operands, identity, instanceof, ".*", the comma and constants.
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/code/cm_language_tables.h"
#include "calmeth/values/class/cm_class.h"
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

}  // namespace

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
  if (BinaryOperation operation = PlainOperation(code)) {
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
