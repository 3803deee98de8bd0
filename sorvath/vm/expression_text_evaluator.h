// Short expression texts evaluated at once over a context, without compiling: literals, names
// of locals, of members of this and of the global namespace, member access, indexing, and the
// unary and binary operators of numbers, booleans, pointers and objects. Anything it cannot
// read gives the null value; it never raises.
#pragma once

#include <cstdint>

#include "sorvath/text/l_string.h"
#include "sorvath/types/l_expr_value.h"

namespace Sorvath {

class LContext;
class LStringParser;
class LVirtualMachine;

// Reads from the parser's position up to a terminator character (not consumed), the end, or an
// operator binding no tighter than `lowest`. Nesting deeper than the nesting limit gives null.
LExprValue EvaluateExpressionText(LContext &context, LStringParser &parser, bool reference,
                                  const char32_t *terminators, int lowest);
// The code of an operator text, or -1.
int32_t LookUpOperator(const LString &token);
LExprValue ApplyUnaryOperator(const LExprValue &operand, int32_t op);
LExprValue ApplyBinaryOperator(const LExprValue &left, const LExprValue &right, int32_t op);
// The local variable of that name visible at the context's current word, or null.
LExprValue GetLocalVariableAs(LContext &context, const char32_t *name, bool reference);
LExprValue GetFrameVariableAt(LContext &context, const LType &type, int64_t slot, bool reference,
                              uint32_t storage = 1);
LExprValue GetMemberValueAs(LVirtualMachine *vm, const LExprValue &value, const char32_t *name,
                            bool reference);
// A value loaded through the pointer it holds, or the value itself.
LExprValue DereferenceValue(const LExprValue &value);
// The text the evaluator reads back as the same value.
LString ValueToExpression(const LExprValue &value);

bool ExprAsBoolean(const LExprValue &value);
int64_t ExprAsInteger(const LExprValue &value);
double ExprAsDouble(const LExprValue &value);
LString ExprAsString(const LExprValue &value);

}  // namespace Sorvath
