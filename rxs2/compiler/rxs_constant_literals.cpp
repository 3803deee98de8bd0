#include "rxs2/compiler/rxs_constant_literals.h"

#include "rxs2/core/rxs_number_reader.h"

namespace RXS {

tRXSVariant NegatedConstant(const tRXSVariant &value) {
  tRXSVariant v = value;
  if (v.Type() == tRXSVariant::kInteger)
    v.SetInteger(int64_t(0ull - uint64_t(v.Integer())));
  else
    v.Negate();
  return v;
}

tRXSVariant NumericConstant(const tRXSVariant &value) {
  switch (value.Type()) {
    case tRXSVariant::kInteger:
    case tRXSVariant::kReal: return value;
    case tRXSVariant::kVoid: return tRXSVariant::FromInteger(0);
    case tRXSVariant::kString: {
      tRXSVariant n;
      const char16_t *cursor = value.StringRecord() ? value.StringRecord()->Text() : u"";
      if (*cursor && ReadNumberLiteral(n, cursor)) return n;
      return tRXSVariant::FromInteger(0);
    }
    default: ThrowVariantOperandError(value, tRXSVariant::kInteger, tRXSVariant::kReal);
  }
}

}  // namespace RXS
