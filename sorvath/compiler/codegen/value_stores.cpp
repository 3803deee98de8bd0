#include "sorvath/compiler/codegen/codegen_errors.h"
#include "sorvath/compiler/codegen/operand_forms.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/types/l_expr_value.h"
#include "sorvath/types/l_local_var.h"
#include "sorvath/types/l_local_var_array.h"
#include "sorvath/types/stack_model.h"
#include "sorvath/vm/l_opcode.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

using namespace codegen_errors;

namespace {

constexpr uint32_t kNotStorage = 107;
constexpr uint32_t kConstStorage = 108;
constexpr uint32_t kReadOnlyPointer = 109;

}  // namespace

std::shared_ptr<LLocalVar> LCompiler::GetLocalVarAt(int64_t slot) const {
  if (!m_spContext) return nullptr;
  for (const CodeNest *nest = m_spContext->m_spNest.get(); nest != nullptr;
       nest = nest->m_spParent.get()) {
    if (!nest->m_spLocals) continue;
    auto found = nest->m_spLocals->m_mapVars.find(slot);
    if (found != nest->m_spLocals->m_mapVars.end()) return found->second;
  }
  return nullptr;
}

bool LCompiler::StoresAtItsWidth(const LExprValue &target) const {
  // A primitive local in its slot is stored at its kind's width: the store cuts the word.
  return target.m_bLocalVar && target.m_type.IsPrimitive() &&
         static_cast<const LLocalVar &>(target).m_storage == LLocalVar::storageSlot;
}

void LCompiler::StoreValue(std::shared_ptr<LExprValue> target, std::shared_ptr<LExprValue> value,
                           bool initialisation) {
  if (!target || !value) return;
  if (value && MayNeedLoad(*value)) value = LoadReferenceValue(std::move(value));
  // An element of a const container: the element store reports the const object.
  const bool inConstObject = !target->m_bLocalVar && target->m_spFirst &&
                             (target->m_exprForm == LExprValue::exprKeyedElement ||
                              target->m_exprForm == LExprValue::exprIndexedElement) &&
                             (target->m_spFirst->m_type.m_accMod & LType::modConst) != 0;
  if ((target->m_type.m_accMod & LType::modConst) != 0 && !initialisation && !inConstObject) {
    OnError(kConstStorage, nullptr, nullptr);
    return;
  }
  if (target->m_bStructureStorage && target->m_type.IsPointer() &&
      StructureOfType(PointedTypeOf(target->m_type)) != nullptr) {
    // A structure held in storage stands for its bytes: "=" copies them over.
    CompileStructureCopy(std::move(target), std::move(value), false);
    return;
  }
  if (!target->IsAddressable()) {
    OnError(kNotStorage, nullptr, nullptr);
    return;
  }
  value = CastExprTo(std::move(value), target->m_type, false, StoresAtItsWidth(*target));
  if (!value) return;

  LExprValue *variable = nullptr;
  if (target->m_bLocalVar) {
    variable = target.get();
  } else if (target->m_exprForm == LExprValue::exprKeyedElement) {
    StoreMapElement(LoadReferenceValue(target->m_spFirst), LoadReferenceValue(target->m_spSecond),
                    std::move(value));
    return;
  } else if (target->m_exprForm == LExprValue::exprIndexedElement) {
    StoreArrayElement(LoadReferenceValue(target->m_spFirst),
                      LoadReferenceValue(target->m_spSecond), std::move(value));
    return;
  } else if (target->m_exprForm == LExprValue::exprPointerElement ||
             target->m_exprForm == LExprValue::exprVariable) {
    StoreThroughReference(std::move(target), std::move(value));
    return;
  } else if (target->m_exprForm == LExprValue::exprMember && target->m_spFirst &&
             target->m_spFirst->m_bLocalVar) {
    // A pointer variable is reached through a member form of its own.
    variable = target->m_spFirst.get();
    while (variable->m_exprForm == LExprValue::exprMember && variable->m_spFirst) {
      variable = variable->m_spFirst.get();
    }
  } else {
    // Stores through pointers compile with the pointer stores.
    OnError(kNotStorage, nullptr, nullptr);
    return;
  }

  // Only a local's own record carries the flag, so the cast is needed for other forms only.
  auto *local = variable->m_bLocalVar ? static_cast<LLocalVar *>(variable) : dynamic_cast<LLocalVar *>(variable);
  if (local == nullptr) return;
  const int64_t slot = local->m_iSlot;
  if (slot < 0) return;
  std::shared_ptr<LLocalVar> record = GetLocalVarAt(slot);
  const LLocalVar &owner = record ? *record : *local;
  if (owner.m_bReadOnly) {
    OnError(target->m_type.IsPointer() ? kReadOnlyPointer : kConstStorage, nullptr, nullptr);
  }
  // A structure or data array held inline by a local is no slot a value can be stored into;
  // say so before the value is evaluated, which would fail first with a vaguer message.
  if (owner.m_storage != LLocalVar::storageSlot && owner.m_storage != LLocalVar::storageObject &&
      owner.m_storage != LLocalVar::storagePointer) {
    OnError(kNotStorage, nullptr, nullptr);
    return;
  }
  value = EvaluateToStack(std::move(value));
  const int64_t d = GetStackOffset(value.get());
  const bool only = IsOnlyReference(value);
  const uint32_t storage = owner.m_storage;
  const int32_t kind = owner.m_type.m_type;
  target.reset();
  value.reset();
  if (!m_spContext || !m_spContext->m_spCode) {
    OnError(kNotConstant, nullptr, nullptr);
    return;
  }
  const uint64_t n = CountFreeAtTop();
  PopEntries(m_spContext->m_vecStack, n);
  const auto freed = static_cast<int32_t>(std::min<uint64_t>(n, INT32_MAX));
  if (d < 0 || d > 255 || kind < 0 || kind > 255) {
    OnError(kTooComplex, nullptr, nullptr);
    return;
  }
  if (storage == LLocalVar::storageSlot) {
    AddCode(opStoreLocal, static_cast<int>(d), 0, kind, freed, &slot);
    return;
  }
  int opcode = opExchangeLocal;
  if (!only) {
    // The variable's old object goes; the shared value gets the variable's own reference.
    AddCode(opReleaseLocal, 0, 0, kind, 0, &slot);
    AddCode(opAddRef, static_cast<int>(d));
    opcode = opStoreLocal;
  }
  AddCode(opcode, static_cast<int>(d), 0, kind, freed, &slot);
  if (storage == LLocalVar::storagePointer) {
    const int64_t zero = 0;
    const int64_t hidden = slot + 2;
    AddCode(opStoreLocalImmediate, 0, 0, LType::typeInt64,
            static_cast<int32_t>(std::min<int64_t>(hidden, INT32_MAX)), &zero);
  }
}

}  // namespace Sorvath
