// The text an operator function is named after ("operator +=" and the like).
#pragma once

#include "lindrel/compiler/front/operator_token.h"

namespace BVSDeclarators {

// The canonical text of the operator that the operator reader classified, or null for the
// forms that name no operator function (call parenthesis, "new", "?", ":", ",").
const wchar_t* OperatorFunctionText(const BVSOperatorToken& token);

}  // namespace BVSDeclarators
