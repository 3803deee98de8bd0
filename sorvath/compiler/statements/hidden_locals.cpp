#include "sorvath/compiler/l_compiler.h"
#include "sorvath/compiler/statements/statement_support.h"
#include "sorvath/types/l_expr_value.h"
#include "sorvath/types/l_local_var.h"
#include "sorvath/types/l_local_var_array.h"
#include "sorvath/vm/l_opcode.h"

namespace Sorvath {

std::shared_ptr<LLocalVar> LCompiler::MakeLocalVarOfValue(std::shared_ptr<LExprValue> value) {
  if (!statements::HasCodeContext(*this) || !value) return nullptr;
  FlushFreeStack();
  auto &stack = m_spContext->m_vecStack;
  if (GetStackOffset(value.get()) >= 0) {
    // A computed value: its entry (and the link above an object's) becomes the local, which
    // works only while nothing else lies on the stack.
    const bool linked = stack.size() == 2 && stack[0] == value && value->m_spFirst == stack[1];
    const bool single = stack.size() == 1 && stack[0] == value &&
                        (value->m_type.IsPrimitive() || !value->IsCountedObject());
    if (!linked && !single) {
      OnError(statements::kTooComplex, nullptr, nullptr);
      return nullptr;
    }
    LType type = value->m_type;
    type.m_accMod &= ~static_cast<uint32_t>(LType::modConst);
    PopStack(stack.size());
    std::shared_ptr<LLocalVar> var = m_spContext->m_spNest->GetLocalVarArray()->AllocVar(type);
    return var;
  }
  LType type = value->m_type;
  // The hidden local is written once here and only read after.
  type.m_accMod &= ~static_cast<uint32_t>(LType::modConst);
  CodeNest &nest = *m_spContext->m_spNest;
  auto locals = nest.GetLocalVarArray();
  const uint64_t before = locals->m_nSlots;
  std::shared_ptr<LLocalVar> var = locals->AllocVar(type);
  if (!var) return nullptr;
  const uint64_t after = locals->m_nSlots;
  if (after > before) AddCode(opAllocLocals, 0, 0, 0, static_cast<int32_t>(after - before));
  if (var->m_storage == LLocalVar::storageObject || var->m_storage == LLocalVar::storagePointer) {
    const int64_t link = var->m_iSlot + 1;
    AddCode(opLinkLocalObject, 0, 0, 0, 0, &link);
  }
  StoreValue(var, std::move(value), true);
  FlushFreeStack();
  return var;
}

std::shared_ptr<LLocalVar> LCompiler::DeclareLocalVarOfValue(const LString &name,
                                                         const std::shared_ptr<LExprValue> &value) {
  if (!statements::HasCodeContext(*this) || !value) return nullptr;
  // A constant or a reference is not on the stack yet: its pushed entry becomes the variable.
  std::shared_ptr<LExprValue> entry = value;
  if (GetStackOffset(entry.get()) < 0) entry = EvaluateToStack(std::move(entry));
  if (!entry) return nullptr;
  // The value's entry and the link entry above it become the variable's two slots.
  const int64_t depth = GetStackOffset(entry.get());
  if (depth < 0) {
    OnError(statements::kTooComplex, nullptr, nullptr);
    return nullptr;
  }
  PopStack(static_cast<uint64_t>(depth) + 1);
  if (!m_spContext->m_vecStack.empty()) OnError(statements::kTooComplex, nullptr, nullptr);
  CodeNest &nest = *m_spContext->m_spNest;
  auto locals = nest.GetLocalVarArray();
  std::shared_ptr<LLocalVar> var = locals->AllocVar(entry->m_type);
  if (var && name.GetLength() != 0 && CheckLocalVarName(name.c_str(), entry->m_type)) {
    locals->AddVarName(name.c_str(), *var);
  }
  return var;
}

}  // namespace Sorvath
