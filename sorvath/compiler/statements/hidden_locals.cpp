#include "sorvath/compiler/l_compiler.h"
#include "sorvath/compiler/statements/statement_support.h"
#include "sorvath/types/l_expr_value.h"
#include "sorvath/types/l_local_var.h"
#include "sorvath/types/l_local_var_array.h"

namespace Sorvath {

namespace {

constexpr uint32_t kFetchAddrPointer = 111;

// A value read through a fetch_addr object holds a raw address, which a local cannot keep.
bool ReadsThroughFetchAddrObject(const LExprValue &value) {
  for (const LExprValue *step = &value; step != nullptr; step = step->m_spFirst.get()) {
    if (step->m_type.m_type > LType::typeDouble && (step->m_type.m_accMod & LType::modFetchAddr) != 0) return true;
    if (step->m_exprForm != LExprValue::exprMember && step->m_exprForm != LExprValue::exprPointerElement) break;
  }
  return false;
}

}  // namespace

std::shared_ptr<LLocalVar> LCompiler::MakeLocalVarOfValue(std::shared_ptr<LExprValue> value) {
  if (!statements::HasCodeContext(*this) || !value) return nullptr;
  if (ReadsThroughFetchAddrObject(*value)) OnError(kFetchAddrPointer, nullptr, nullptr);
  value = EvaluateToStack(std::move(value));
  if (!value) return nullptr;
  LType type = value->m_type;
  // A value read from a member or global carries its declaration's modifiers; the local doesn't.
  type.m_accMod &= ~static_cast<uint32_t>(LType::modDeclarationMask);
  CheckLocalVarModifiers(nullptr, type);
  FlushFreeStack();
  // Everything the statement left on the stack stays where it lies as part of the nest's
  // locals: the value itself and whatever it holds on to below it (the elements of a literal,
  // the objects of a call's arguments), so the machine's slots and the model stay in step and
  // the nest's end releases them all.
  auto &stack = m_spContext->m_vecStack;
  const int64_t depth = GetStackOffset(value.get());
  auto locals = m_spContext->m_spNest->GetLocalVarArray();
  const uint64_t first = locals->m_nSlots;
  locals->m_nSlots += stack.size();
  std::shared_ptr<LLocalVar> var;
  if (depth >= 0) {
    const int64_t fromBottom = static_cast<int64_t>(stack.size()) - 1 - depth;
    var = locals->DeclareVarAt(static_cast<int64_t>(first) + fromBottom, *value);
    var->m_type = type;
  }
  PopStack(stack.size());
  return var;
}

std::shared_ptr<LLocalVar> LCompiler::DeclareLocalVarOfValue(const LString &name,
                                                         const std::shared_ptr<LExprValue> &value) {
  std::shared_ptr<LLocalVar> var = MakeLocalVarOfValue(value);
  // A catch clause without a name keeps its exception in an unnamed local.
  if (!var || name.GetLength() == 0) return var;
  if (!CheckLocalVarName(name.c_str(), var->m_type)) return nullptr;
  m_spContext->m_spNest->GetLocalVarArray()->AddVarName(name.c_str(), *var);
  return var;
}

}  // namespace Sorvath
