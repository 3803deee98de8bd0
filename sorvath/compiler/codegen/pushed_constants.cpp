#include "sorvath/compiler/codegen/codegen_errors.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/objects/l_function_obj.h"
#include "sorvath/objects/l_namespace.h"
#include "sorvath/types/l_expr_value.h"
#include "sorvath/vm/l_opcode.h"

namespace Sorvath {

using namespace codegen_errors;

std::shared_ptr<LExprValue> LCompiler::PushValue(std::shared_ptr<LExprValue> value) {
  value = EvaluateOperand(std::move(value));
  if (!value || !value->IsConstExpr() || m_nPendingError != 0) return value;
  if (value->m_type.IsPrimitive()) return PushPrimitiveConst(value->m_type.m_type, value->m_value);
  return PushObjectConst(value->m_type, value->m_pObject.Get(), true,
                         value->m_bConstExpr && value->m_bNoClone);
}

std::shared_ptr<LExprValue> LCompiler::PushPrimitiveConst(int32_t type, uint64_t raw) {
  auto pushed = LExprValue::MakePrimitive(type, raw, false);
  const auto imm = static_cast<int64_t>(raw);
  if (!AddCode(opPushImmediate, 0, 0, type, 0, &imm)) return pushed;
  PushStack(pushed);
  return pushed;
}

std::shared_ptr<LExprValue> LCompiler::PushObjectConst(const LType &type, LObject *object,
                                                       bool link, bool shared) {
  if (!m_spContext || !m_spContext->m_spCode) {
    OnError(kNotConstant, nullptr, nullptr);
    auto none = MakePooled<LExprValue>();
    none->m_type = LType(LType::typeObject);
    none->m_bConstExpr = true;
    return none;
  }
  // The words carry the object's address: the code keeps it alive.
  m_spContext->m_spCode->HoldObject(object);
  const auto address = static_cast<int64_t>(reinterpret_cast<uintptr_t>(object));
  const bool pushItself = shared || object == nullptr || dynamic_cast<LNamespace *>(object) != nullptr ||
                          dynamic_cast<LFunctionObj *>(object) != nullptr;
  if (pushItself) {
    AddCode(opPushImmediate, 0, 0, LType::typeObject, 0, &address);
    if (object != nullptr) AddCode(opAddRef, 0);
  } else {
    // Every evaluation works on its own copy of a literal.
    AddCode(opCloneObject, 0, 0, 0, 0, &address);
  }
  auto pushed = MakePooled<LExprValue>();
  pushed->m_type = type;
  PushStack(pushed);
  if (link) RegisterObjectEntry(pushed);
  return pushed;
}

std::shared_ptr<LExprValue> LCompiler::MakeUniqueValue(std::shared_ptr<LExprValue> value) {
  if (IsOnlyReference(value)) return value;
  if (GetStackOffset(value.get()) >= 0) return PushValueCopy(std::move(value));
  if (value->m_bLocalVar) return LoadReferenceValue(std::move(value));
  return MakePooled<LExprValue>(*value);
}

bool LCompiler::IsOnlyReference(const std::shared_ptr<LExprValue> &value) const {
  if (!value) return true;
  long owners = value.use_count();
  if (GetStackOffset(value.get()) >= 0) --owners;
  return owners < 2;
}

}  // namespace Sorvath
