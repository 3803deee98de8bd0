// Operators evaluated while an expression tree is built, when every operand is a constant.
// They go through the value operators the machine runs, so a folded result is the one the
// program would have computed.
#pragma once

#include <cstdint>

#include "rxs2/core/rxs_variant.h"

namespace RXS {

// False (out untouched) for a kind that never folds. Conversion errors and "Division by
// zero" are raised as the machine raises them.
bool FoldUnaryConstant(int32_t kind, const tRXSVariant &operand, tRXSVariant &out);
bool FoldBinaryConstant(int32_t kind, const tRXSVariant &left, const tRXSVariant &right, tRXSVariant &out);

}  // namespace RXS
