/*
 * Keeps the compiler's model of the machine stack and brings operands into a form an instruction
 * can use. EvaluateOperand normalises a value, PushStack and PopStack change the model, and
 * RegisterObjectEntry adds the link entry that sits above a counted object. An object result needs
 * its instruction, PushStack and RegisterObjectEntry in that order.
 */
#include "sorvath/compiler/codegen/codegen_errors.h"
#include "sorvath/compiler/codegen/frame_array_pointer.h"
#include "sorvath/compiler/codegen/operand_forms.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/types/l_expr_value.h"
#include "sorvath/types/stack_model.h"
#include "sorvath/vm/l_opcode.h"

namespace Sorvath {

using namespace codegen_errors;

std::shared_ptr<LExprValue> LCompiler::EvaluateOperand(std::shared_ptr<LExprValue> value) {
  if (const auto *frame = AsFrameArrayPointer(value.get()); frame != nullptr && GetStackOffset(frame) < 0) {
    // The frame array's pointer object, made where a word first needs it.
    const int64_t slot = frame->m_iArraySlot;
    if (!AddCode(opNewLocalPointer, 0, 0, 0, static_cast<int32_t>(frame->m_nArrayBytes), &slot)) return value;
    PushStack(value);
    RegisterObjectEntry(value);
    return value;
  }
  if (!value) return value;
  // Each test looks at the result of the step before, so a loaded value that turns out to be a
  // member or a constant is still handled.
  if (MayNeedLoad(*value)) value = LoadReferenceValue(std::move(value));
  if (value && MayTakeAddress(*value)) value = MakeAddressOf(std::move(value));
  if (value && MayResolveConstant(*value)) value = ResolveConstOperand(std::move(value));
  return value;
}

void LCompiler::PushStack(std::shared_ptr<LExprValue> value) {
  if (!m_spContext || !m_spContext->m_spCode) {
    OnError(kNotConstant, nullptr, nullptr);
    return;
  }
  m_spContext->m_vecStack.push_back(std::move(value));
}

void LCompiler::PopStack(uint64_t count) {
  if (!m_spContext || !m_spContext->m_spCode) {
    OnError(kNotConstant, nullptr, nullptr);
    return;
  }
  PopEntries(m_spContext->m_vecStack, count);
}

void LCompiler::RegisterObjectEntry(const std::shared_ptr<LExprValue> &value) {
  if (!value || value->m_type.IsPrimitive() || !value->IsCountedObject()) return;
  if (value->m_exprForm > LExprValue::exprNamespace) OnError(kNotSingleValue, nullptr, nullptr);
  // The link instruction works on the top object, so value must have been pushed last. Afterwards
  // it lies one entry deeper, under its head.
  if (GetStackOffset(value.get()) != 0) OnError(kNotStackTop, nullptr, nullptr);
  // The entry above stands for the list head the machine pushes; the value keeps it alive.
  auto head = MakePooled<LExprValue>();
  head->m_type = LType(LType::typeObject);
  head->m_bConstExpr = true;
  value->m_spFirst = head;
  PushStack(head);
  AddCode(opLinkTopObject);
}

}  // namespace Sorvath
