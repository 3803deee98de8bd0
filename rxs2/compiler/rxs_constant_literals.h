// The element conversions of constant Array and Dictionary literals, made at parse time.
#pragma once

#include "rxs2/core/rxs_variant.h"

namespace RXS {

// "-" before a constant: an integer wraps, anything else takes the value's sign change.
tRXSVariant NegatedConstant(const tRXSVariant &value);
// "+" before a constant: the value as a number; a string is read as a number literal from
// its start (0 when it reads as none); an object or octet is a conversion error.
tRXSVariant NumericConstant(const tRXSVariant &value);

}  // namespace RXS
