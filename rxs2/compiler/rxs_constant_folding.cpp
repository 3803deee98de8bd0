#include "rxs2/compiler/rxs_constant_folding.h"

#include "rxs2/compiler/rxs_token_codes.h"
#include "rxs2/core/rxs_error.h"
#include "rxs2/core/rxs_message.h"

namespace RXS {

namespace {
namespace folding {

tRXSVariant Flag(bool b) { return tRXSVariant::FromInteger(b ? 1 : 0); }

// The code of the first unit of the value's text, 0 for no text.
int64_t FirstCharacterCode(const tRXSVariant &c) {
  tRXSString text = c.AsStringValue();
  return text.IsEmpty() ? 0 : int64_t(text.c_str()[0]);
}

void CharacterOfCode(const tRXSVariant &c, tRXSVariant &out) {
  char16_t unit[2] = {char16_t(uint16_t(c.AsInteger())), 0};
  out.SetString(unit[0] ? unit : nullptr);
}

void Octet(const tRXSVariant &c, tRXSVariant &out) {
  if (c.Type() == tRXSVariant::kOctet) {
    out.Assign(c);
    return;
  }
  if (c.Type() != tRXSVariant::kVoid) ThrowVariantConvertError(c, tRXSVariant::kOctet);
  out.SetOctet(nullptr);
}

// left op= right on a copy of left.
template <void (tRXSVariant::*Op)(const tRXSVariant &)>
void Apply(const tRXSVariant &left, const tRXSVariant &right, tRXSVariant &out) {
  tRXSVariant v(left);
  (v.*Op)(right);
  out.Assign(v);
}

}  // namespace folding
}  // namespace

bool FoldUnaryConstant(int32_t kind, const tRXSVariant &c, tRXSVariant &out) {
  using namespace folding;
  switch (kind) {
    case T_EXCLAMATION: out = Flag(!c.AsBoolean()); return true;
    case T_TILDE: out.SetInteger(~c.AsInteger()); return true;
    case T_SHARP: out.SetInteger(FirstCharacterCode(c)); return true;
    case T_DOLLAR: CharacterOfCode(c, out); return true;
    case T_INT: out.SetInteger(c.AsInteger()); return true;
    case T_REAL: out.SetReal(c.AsReal()); return true;
    case T_STRING: {
      tRXSVariant v(c);
      v.ToString();
      out.Assign(v);
      return true;
    }
    case T_OCTET: Octet(c, out); return true;
    case T_UNARY_PLUS: {
      tRXSVariant v;
      c.ToNumberInto(v);
      out.Assign(v);
      return true;
    }
    case T_UNARY_MINUS: {
      tRXSVariant v(c);
      v.Negate();
      out.Assign(v);
      return true;
    }
    default: return false;
  }
}

bool FoldBinaryConstant(int32_t kind, const tRXSVariant &a, const tRXSVariant &b, tRXSVariant &out) {
  using namespace folding;
  switch (kind) {
    case T_COMMA: out.Assign(b); return true;
    case T_LOGICAL_OR: out = Flag(a.AsBoolean() || b.AsBoolean()); return true;
    case T_LOGICAL_AND: out = Flag(a.AsBoolean() && b.AsBoolean()); return true;
    case T_BAR: Apply<&tRXSVariant::BitOrAssign>(a, b, out); return true;
    case T_CARET: Apply<&tRXSVariant::BitXorAssign>(a, b, out); return true;
    case T_AMPERSAND: Apply<&tRXSVariant::BitAndAssign>(a, b, out); return true;
    case T_EQUAL_EQUAL: out = Flag(tRXSVariant::LooseEquals(a, b)); return true;
    case T_NOT_EQUAL: out = Flag(!tRXSVariant::LooseEquals(a, b)); return true;
    case T_STRICT_EQUAL: out = Flag(tRXSVariant::StrictEquals(a, b)); return true;
    case T_STRICT_NOT_EQUAL: out = Flag(!tRXSVariant::StrictEquals(a, b)); return true;
    case T_LESS: out = Flag(tRXSVariant::LessThan(a, b)); return true;
    case T_GREATER: out = Flag(tRXSVariant::GreaterThan(a, b)); return true;
    case T_LESS_EQUAL: out = Flag(tRXSVariant::LessOrEqual(a, b)); return true;
    case T_GREATER_EQUAL: out = Flag(tRXSVariant::GreaterOrEqual(a, b)); return true;
    case T_SHIFT_RIGHT: Apply<&tRXSVariant::ShiftRightAssign>(a, b, out); return true;
    case T_SHIFT_LEFT: Apply<&tRXSVariant::ShiftLeftAssign>(a, b, out); return true;
    case T_SHIFT_RIGHT_UNSIGNED: Apply<&tRXSVariant::ShiftRightUnsignedAssign>(a, b, out); return true;
    case T_PERCENT: Apply<&tRXSVariant::ModuloAssign>(a, b, out); return true;
    case T_BACKSLASH: Apply<&tRXSVariant::IntDivideAssign>(a, b, out); return true;
    case T_SLASH: Apply<&tRXSVariant::DivideAssign>(a, b, out); return true;
    case T_ASTERISK: Apply<&tRXSVariant::MultiplyAssign>(a, b, out); return true;
    case T_MINUS: Apply<&tRXSVariant::SubtractAssign>(a, b, out); return true;
    case T_PLUS: Apply<&tRXSVariant::AddAssign>(a, b, out); return true;
    default: return false;
  }
}

}  // namespace RXS
