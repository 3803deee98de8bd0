#include "sorvath/classes/l_class.h"
#include "sorvath/classes/l_prototype.h"
#include "sorvath/compiler/codegen/codegen_errors.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/objects/l_function_obj.h"
#include "sorvath/types/l_expr_value.h"
#include "sorvath/vm/l_opcode.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

namespace {

constexpr uint32_t kArgumentsDoNotFit = 98;
constexpr uint32_t kNoFunctionFits = 101;
constexpr uint32_t kDeprecated = 166;

LString ArgumentList(const std::vector<LType> &types) {
  LString text;
  for (size_t i = 0; i < types.size(); ++i) {
    if (i != 0) text.Append(LString(U","));
    text.Append(types[i].GetTypeName());
  }
  return text;
}

}  // namespace

std::shared_ptr<LExprValue> LCompiler::CompileVirtualCall(std::shared_ptr<LExprValue> self, LClass *cls,
                                                          const std::vector<size_t> &slots,
                                                          std::vector<std::shared_ptr<LExprValue>> arguments) {
  const std::vector<LType> types = GetArgumentTypes(arguments);
  const int64_t k = cls->m_vtable.FindFunctionOverload(&slots, types, cls, GetAccessLevel(cls));
  if (k < 0) {
    const LString first = cls->m_vtable.GetFirstFunctionName(&slots);
    OnError(kNoFunctionFits, first.c_str(), ArgumentList(types).c_str());
    // Then what there was to choose from, a line each.
    for (size_t slot : slots) {
      LFunctionObj *candidate = cls->m_vtable.GetFunctionAt(slot);
      if (candidate == nullptr || !candidate->m_spPrototype) continue;
      LString line = candidate->GetFullPrintName();
      line.Append(LString(U": "));
      line.Append(candidate->m_spPrototype->GetTypeString());
      line.Append(LString(U"\n"));
      OnOutput(line);
    }
    return LExprValue::MakeVoid();
  }
  LFunctionObj *function = cls->m_vtable.GetFunctionAt(static_cast<size_t>(k));
  if (function == nullptr || !function->m_spPrototype) return LExprValue::MakeVoid();
  const LPrototype &prototype = *function->m_spPrototype;
  // A structure has no virtual vector at run time: its functions are called directly, on a
  // local structure as on one behind a pointer.
  if (self && (self->m_type.IsStructure() ||
               (self->m_type.IsPointer() && self->m_type.GetElementType().IsStructure()))) {
    return CallFunctionObject(std::move(self), function, std::move(arguments));
  }
  if (!prototype.IsCallableWith(types)) {
    OnError(kArgumentsDoNotFit, function->GetPrintName().c_str(), ArgumentList(types).c_str());
    return self ? self : LExprValue::MakeVoid();
  }
  if ((prototype.m_accMod & LType::modDeprecated) != 0) {
    OnWarning(kDeprecated, 3, function->GetPrintName().c_str(), nullptr);
  }
  bool constants = !self || self->IsConstExpr();
  for (const auto &a : arguments) constants = constants && a && a->IsConstExpr();
  if (function->m_bConstCall != 0 && constants) {
    return EvaluateConstCall(std::move(self), function, std::move(arguments));
  }
  PushCallArguments(prototype, std::move(self), std::move(arguments));
  if (m_nPendingError != 0) return LExprValue::MakeVoid();
  CheckFetchAddrInCall();
  const auto layout = static_cast<int64_t>(reinterpret_cast<uintptr_t>(cls));
  AddCode(opCallVirtual, 0, 0, 0, static_cast<int32_t>(k), &layout);
  return PushCallResult(prototype);
}

}  // namespace Sorvath
