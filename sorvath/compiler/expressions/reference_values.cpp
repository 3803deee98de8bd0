#include "sorvath/compiler/codegen/codegen_errors.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/types/l_expr_value.h"
#include "sorvath/types/l_local_var.h"
#include "sorvath/types/stack_model.h"
#include "sorvath/vm/l_opcode.h"
#include "sorvath/vm/l_virtual_machine.h"
#include "sorvath/objects/l_object.h"

namespace Sorvath {

using namespace codegen_errors;

namespace {

constexpr uint32_t kNullPointer = 1;
constexpr uint32_t kNotObjectContainer = 122;

bool ChainHasFetchAddr(const LExprValue &value) {
  for (const LExprValue *v = &value; v != nullptr; v = v->m_spFirst.get()) {
    if (v->m_type.m_type >= LType::typeObject && (v->m_type.m_accMod & LType::modFetchAddr) != 0) {
      return true;
    }
    if (v->m_exprForm != LExprValue::exprMember &&
        v->m_exprForm != LExprValue::exprPointerElement) {
      break;
    }
  }
  return false;
}

}  // namespace

// An element of an object by index or by String key: read at compile time from constants,
// else one GetElement word over the two entries.
static std::shared_ptr<LExprValue> LoadElement(LCompiler &compiler, std::shared_ptr<LExprValue> value) {
  const bool keyed = value->m_exprForm == LExprValue::exprKeyedElement;
  // A scope's variables change while the code runs: only constant objects are read now.
  const bool variableOfScope = value->m_spFirst && value->m_spFirst->m_exprForm == LExprValue::exprNamespace;
  auto object = compiler.LoadReferenceValue(value->m_spFirst);
  auto key = compiler.LoadReferenceValue(value->m_spSecond);
  LClass *string = compiler.m_pVM != nullptr ? compiler.m_pVM->m_pStringClass : nullptr;
  key = compiler.CastExprTo(std::move(key),
                            keyed ? LType(LType::typeObject, 0, string) : LType(LType::typeInt64), false);
  object = compiler.EvaluateOperand(std::move(object));
  key = compiler.EvaluateOperand(std::move(key));
  if (!object || !key) return LExprValue::MakeVoid();
  if (object->m_exprForm > LExprValue::exprNamespace || object->m_type.m_type < LType::typeObject ||
      object->m_type.IsDataArray() || (object->m_type.m_accMod & LType::modFetchAddr) != 0 ||
      ChainHasFetchAddr(*object)) {
    compiler.OnError(kNotObjectContainer, nullptr, nullptr);
    return object;
  }
  if (object->IsConstExpr() && key->IsConstExpr() && !variableOfScope) {
    if (!object->m_pObject || (keyed && !key->m_pObject)) {
      compiler.OnError(kNullPointer, nullptr, nullptr);
      return object;
    }
    LObjPtr element;
    if (keyed) {
      LString name;
      key->m_pObject->ToString(name);
      element = LObjPtr::Adopt(object->m_pObject->GetElementAs(name.c_str()));
    } else {
      element = LObjPtr::Adopt(object->m_pObject->GetElementAt(static_cast<uint64_t>(key->GetInt())));
    }
    auto constant = MakePooled<LExprValue>();
    constant->m_type = value->m_type;
    constant->m_pObject = element;
    constant->m_value = reinterpret_cast<uintptr_t>(element.Get());
    constant->m_bConstExpr = true;
    constant->m_bNoClone = object->m_bNoClone;
    return constant;
  }
  object = compiler.EvaluateToStack(std::move(object));
  key = compiler.EvaluateToStack(std::move(key));
  const int64_t o = compiler.GetStackOffset(object.get());
  const int64_t k = compiler.GetStackOffset(key.get());
  object.reset();
  key.reset();
  auto loaded = MakePooled<LExprValue>();
  loaded->m_type = value->m_type;
  // A const variable of a scope stays const through the copy, as a const local does, so that
  // its members and non-const methods stay out of reach.
  if (!variableOfScope) loaded->m_type.m_accMod &= ~static_cast<uint32_t>(LType::modConst);
  if (!compiler.m_spContext || !compiler.m_spContext->m_spCode) {
    compiler.OnError(kNotConstant, nullptr, nullptr);
    return loaded;
  }
  const uint64_t n = compiler.CountFreeAtTop();
  PopEntries(compiler.m_spContext->m_vecStack, n);
  if (o < 0 || o > 255 || k < 0 || k > 255) {
    compiler.OnError(kTooComplex, nullptr, nullptr);
    return loaded;
  }
  compiler.AddCode(keyed ? opGetElementAs : opGetElement, static_cast<int>(o), static_cast<int>(k), 0,
                   static_cast<int32_t>(std::min<uint64_t>(n, INT32_MAX)));
  compiler.PushStack(loaded);
  compiler.RegisterObjectEntry(loaded);
  return loaded;
}

std::shared_ptr<LExprValue> LCompiler::LoadReferenceValue(std::shared_ptr<LExprValue> value) {
  if (value && !value->m_bLocalVar &&
      (value->m_exprForm == LExprValue::exprVariable ||
       value->m_exprForm == LExprValue::exprPointerElement)) {
    return LoadThroughPointer(std::move(value));
  }
  if (value && !value->m_bLocalVar &&
      (value->m_exprForm == LExprValue::exprIndexedElement ||
       value->m_exprForm == LExprValue::exprKeyedElement)) {
    return LoadElement(*this, std::move(value));
  }
  if (!value || !value->m_bLocalVar) return value;
  // Only a variable's own record carries the flag; no copy has it.
  auto *local = static_cast<LLocalVar *>(value.get());
  // Structures and data arrays are used through their address.
  if (!value->m_type.IsPrimitive() && (value->m_type.IsStructure() || value->m_type.IsDataArray())) return value;
  if (value->m_bConstExpr) {
    auto constant = MakePooled<LExprValue>();
    static_cast<LValue &>(*constant) = local->Clone();
    constant->m_bConstExpr = true;
    constant->m_bKindWritten = value->m_bKindWritten;
    return constant;
  }
  auto loaded = MakePooled<LExprValue>();
  loaded->m_type = value->m_type;
  // An argument declared as a structure stays that structure through the pointer it holds.
  loaded->m_bStructureStorage = value->m_bStructureStorage;
  // A loaded number is a plain value; a const object stays one, so that its elements and its
  // non-const methods stay out of reach through the copy of the reference.
  if (loaded->m_type.IsPrimitive()) loaded->m_type.m_accMod &= ~static_cast<uint32_t>(LType::modConst);
  const int64_t slot = local->m_iSlot;
  if (!AddCode(opLoadLocal, 0, 0, value->m_type.m_type, 0, &slot)) return loaded;
  if (loaded->IsCountedObject()) AddCode(opAddRef, 0);
  PushStack(loaded);
  RegisterObjectEntry(loaded);
  return loaded;
}

}  // namespace Sorvath
