#include <mutex>
#include <typeinfo>

#include "sorvath/classes/l_class.h"
#include "sorvath/compiler/codegen/codegen_errors.h"
#include "sorvath/compiler/codegen/operand_forms.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/objects/l_function_obj.h"
#include "sorvath/types/l_expr_value.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_opcode.h"

namespace Sorvath {

using namespace codegen_errors;

namespace {

std::shared_ptr<LExprValue> ConstantObjectValue(const LType &type, LObject *object) {
  auto value = MakePooled<LExprValue>();
  value->m_type = type;
  value->m_pObject = LObjPtr(object);
  value->m_value = reinterpret_cast<uintptr_t>(object);
  value->m_bConstExpr = true;
  return value;
}

}  // namespace

std::shared_ptr<LExprValue> LCompiler::EvaluateToStack(std::shared_ptr<LExprValue> value) {
  if (value && MayNeedLoad(*value)) value = LoadReferenceValue(std::move(value));
  if (GetStackOffset(value.get()) >= 0) return value;
  value = PushValue(std::move(value));
  const bool onStack = m_spContext && !m_spContext->m_vecStack.empty() &&
                       GetStackOffset(value.get()) >= 0;
  if (!onStack && m_nPendingError == 0) OnError(kCannotEvaluate, nullptr, nullptr);
  return value;
}

std::shared_ptr<LExprValue> LCompiler::PushValueCopy(std::shared_ptr<LExprValue> value) {
  if (!value || GetStackOffset(value.get()) < 0) return EvaluateToStack(std::move(value));
  const int64_t offset = GetStackOffset(value.get());
  auto copy = MakePooled<LExprValue>(*value);
  if (!m_spContext->m_spCode) {
    OnError(kNotConstant, nullptr, nullptr);
    return copy;
  }
  if (offset > 255) {
    OnError(kTooComplex, nullptr, nullptr);
    return copy;
  }
  m_spContext->m_vecStack.push_back(copy);
  AddCode(opDuplicate, static_cast<int>(offset));
  // A copy taken through a fetch_addr chain holds a raw address, not a counted reference.
  if (value->m_type.m_type >= LType::typeObject && !ReadsThroughFetchAddr(*value)) {
    AddCode(opAddRef, 0);
  }
  RegisterObjectEntry(copy);
  return copy;
}

std::shared_ptr<LExprValue> LCompiler::ResolveConstOperand(std::shared_ptr<LExprValue> value) {
  if (!value || !value->IsConstExpr()) return value;
  switch (value->m_exprForm) {
    case LExprValue::exprFunction: {
      const std::vector<LObjPtr> *candidates =
          value->m_spFuncList ? value->m_spFuncList.get() : value->m_pFuncList;
      if (candidates == nullptr) break;
      if (candidates->size() != 1 || (*candidates)[0].Get() == nullptr) {
        OnError(kFunctionReference, nullptr, nullptr);
        return value;
      }
      LObject *function = (*candidates)[0].Get();
      auto result = ConstantObjectValue(LType(LType::typeObject, 0, function->GetClass()), function);
      return result;
    }
    case LExprValue::exprOperator:
      if (value->m_pOperator != nullptr) {
        OnError(kFunctionReference, nullptr, nullptr);
        return value;
      }
      break;
    case LExprValue::exprBoundFunction:
      if (value->m_spFirst) {
        OnError(value->m_spSecond ? kFunctionReference : kCannotEvaluate, nullptr, nullptr);
        return value;
      }
      OnError(kCannotEvaluate, nullptr, nullptr);
      return value;
    case LExprValue::exprVirtualFunction:
      if (value->m_pVirtClass != nullptr && value->m_pVirtFunc != nullptr) {
        OnError(kFunctionReference, nullptr, nullptr);
        return value;
      }
      break;
    case LExprValue::exprVariable:
    case LExprValue::exprPointerElement:
      return LoadReferenceValue(std::move(value));
    case LExprValue::exprMember:
    case LExprValue::exprIndexedElement:
    case LExprValue::exprKeyedElement:
      OnError(kCannotEvaluate, nullptr, nullptr);
      return value;
    case LExprValue::exprNamespace:
      if (auto *cls = dynamic_cast<LClass *>(value->m_pNamespace.Get())) {
        return ConstantObjectValue(LType(LType::typeObject, 0, cls->GetClass()), cls);
      }
      break;
    default:
      break;
  }
  // A plain constant nobody else holds is already what the copy below would be.
  if (IsPlainValueHeldOnce(value) &&
      (value->m_type.IsPrimitive() ? value->m_pObject.Get() == nullptr
                                   : value->m_value == reinterpret_cast<uintptr_t>(value->m_pObject.Get()))) {
    return value;
  }
  auto plain = MakePooled<LExprValue>();
  plain->m_type = value->m_type;
  plain->m_bConstExpr = true;
  // A named constant object stays that object when it is pushed.
  plain->m_bNoClone = value->m_bNoClone;
  if (value->m_type.IsPrimitive()) {
    plain->m_value = value->m_value;
    plain->m_bKindWritten = value->m_bKindWritten;
  } else {
    plain->m_pObject = value->m_pObject;
    plain->m_value = reinterpret_cast<uintptr_t>(value->m_pObject.Get());
  }
  return plain;
}

void LCompiler::ReportConstEvalException() {
  LContext *context = LContext::t_pCurrent;
  if (context == nullptr) return;
  // A context that runs no code keeps what was raised as its final exception.
  LObjPtr &slot = context->m_pThrowing.Get() != nullptr ? context->m_pThrowing : context->m_pCaught;
  if (slot.Get() == nullptr) return;
  ReportException(slot.Get());
  LObjPtr released;
  {
    std::lock_guard<std::mutex> lock(context->m_mtxState);
    released = std::move(slot);
    slot = LObjPtr();
  }
}

void LCompiler::ReportException(LObject *exception) {
  if (exception == nullptr) return;
  LString className;
  if (LClass *cls = exception->GetClass()) className = cls->GetFullName();
  LString text;
  exception->ToString(text);
  OnError(kConstEvalException, className.c_str(), text.c_str());
}

}  // namespace Sorvath
