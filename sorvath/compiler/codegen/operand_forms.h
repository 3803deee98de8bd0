// What an operand still needs before a word can use it, told from its form alone: most
// operands are plain values already, and these tests spare them the calls that would give them
// back unchanged.
#pragma once

#include "sorvath/types/l_expr_value.h"

namespace Sorvath {

// Whether LoadReferenceValue can change the value: a local's record, or a form read through an
// address, an index or a key.
inline bool MayNeedLoad(const LExprValue &value) {
  return value.m_bLocalVar || value.m_exprForm == LExprValue::exprVariable ||
         value.m_exprForm == LExprValue::exprPointerElement ||
         value.m_exprForm == LExprValue::exprIndexedElement ||
         value.m_exprForm == LExprValue::exprKeyedElement;
}

// Whether ResolveConstOperand can change the value: only a constant's is resolved.
inline bool MayResolveConstant(const LExprValue &value) { return value.m_bConstExpr; }

// Whether MakeAddressOf can change the value: only a member is turned into its address.
inline bool MayTakeAddress(const LExprValue &value) { return value.m_exprForm == LExprValue::exprMember; }

}  // namespace Sorvath
