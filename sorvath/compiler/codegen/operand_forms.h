// What an operand still needs before a word can use it, told from its form alone: most
// operands are plain values already, and these tests spare them the calls that would give them
// back unchanged.
#pragma once

#include <memory>
#include <typeinfo>

#include "sorvath/types/l_expr_value.h"

namespace Sorvath {

// Whether the value is reached through an object of a fetch_addr type: a member or pointer
// element chain down to such an object.
inline bool ReadsThroughFetchAddr(const LExprValue &value) {
  for (const LExprValue *v = &value; v != nullptr; v = v->m_spFirst.get()) {
    if (v->m_type.m_type >= LType::typeObject && (v->m_type.m_accMod & LType::modFetchAddr) != 0) {
      return true;
    }
    if (v->m_exprForm != LExprValue::exprMember && v->m_exprForm != LExprValue::exprPointerElement) break;
  }
  return false;
}

// Whether CastExprTo gives the value back as it is: already of the plain primitive type asked
// for, as the operands and stores of most expressions are.
[[gnu::always_inline]] inline bool IsAlreadyOfType(const LExprValue &value, const LType &type) {
  const LType &from = value.m_type;
  if (!type.IsPrimitive() || type.m_pAlias || from.m_type != type.m_type || from.m_pClass != type.m_pClass ||
      from.m_accMod != type.m_accMod) {
    return false;
  }
  // A number reads through a fetch_addr object only as one of its members or elements.
  return (value.m_exprForm != LExprValue::exprMember && value.m_exprForm != LExprValue::exprPointerElement) ||
         !ReadsThroughFetchAddr(value);
}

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

// Whether the value is a constant, its own flag asked first: a value without it is none.
inline bool IsConstant(const LExprValue &value) { return value.m_bConstExpr && value.IsConstExpr(); }

// Whether the value is a plain one of the base class in its simplest form, held by `value`
// alone: what a conversion or resolution would copy may then be changed in place.
inline bool IsPlainValueHeldOnce(const std::shared_ptr<LExprValue> &value) {
  const LExprValue &held = *value;
  return value.use_count() == 1 && typeid(held) == typeid(LExprValue) && held.m_exprForm == LExprValue::exprValue &&
         !held.m_spFirst && !held.m_spSecond && held.m_pNamespace.Get() == nullptr && held.m_pFuncList == nullptr &&
         !held.m_spFuncList && held.m_pVirtClass == nullptr && held.m_pVirtFunc == nullptr &&
         held.m_pOperator == nullptr;
}

// Whether MakeAddressOf can change the value: only a member is turned into its address.
inline bool MayTakeAddress(const LExprValue &value) { return value.m_exprForm == LExprValue::exprMember; }

}  // namespace Sorvath
