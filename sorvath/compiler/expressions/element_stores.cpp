/*
 * Emits the instruction that stores one element in an array or a map. Both entry points share one
 * routine and differ in opcode and key type. The routine checks the operands, brings container,
 * key and value to the stack, and addresses them by their offsets there. Entries that become free
 * afterwards are popped from the compiler's stack model, and their count travels in the same
 * instruction.
 */
#include "sorvath/compiler/codegen/codegen_errors.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/types/l_expr_value.h"
#include "sorvath/types/stack_model.h"
#include "sorvath/vm/l_opcode.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

using namespace codegen_errors;

namespace {

constexpr uint32_t kConstObject = 110;
constexpr uint32_t kNotObjectContainer = 122;
constexpr uint32_t kNotObjectElement = 123;

// Follows m_spFirst from the outermost access towards its base. The type is tested before the
// form, so the value that ends the walk is tested as well: in a.b.c a marked a is found through
// two member steps.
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

namespace {

void StoreElement(LCompiler &compiler, int opcode, const LType &keyType,
                  std::shared_ptr<LExprValue> object, std::shared_ptr<LExprValue> key,
                  std::shared_ptr<LExprValue> value) {
  object = compiler.EvaluateOperand(std::move(object));
  key = compiler.EvaluateOperand(std::move(key));
  if (!object || !key || !value) return;
  if ((object->m_type.m_accMod & LType::modConst) != 0) {
    compiler.OnError(kConstObject, nullptr, nullptr);
    return;
  }
  if (object->m_exprForm > LExprValue::exprNamespace || object->m_type.m_type < LType::typeObject ||
      object->m_type.IsDataArray() || ChainHasFetchAddr(*object)) {
    compiler.OnError(kNotObjectContainer, nullptr, nullptr);
    return;
  }
  // Values must arrive as objects; a number has to be boxed beforehand, as the container literals
  // do with BoxPrimitive.
  if (value->m_type.IsPrimitive() || value->m_type.IsDataArray() ||
      (value->m_type.m_accMod & LType::modFetchAddr) != 0) {
    compiler.OnError(kNotObjectElement, nullptr, nullptr);
    return;
  }
  key = compiler.CastExprTo(std::move(key), keyType, false);
  object = compiler.EvaluateToStack(std::move(object));
  key = compiler.EvaluateToStack(std::move(key));
  value = compiler.EvaluateToStack(std::move(value));
  // Offsets are taken once all three operands are on the stack, because pushing a later one could
  // shift the distance of an earlier one.
  const int64_t o = compiler.GetStackOffset(object.get());
  const int64_t k = compiler.GetStackOffset(key.get());
  const int64_t v = compiler.GetStackOffset(value.get());
  // Letting go of the operands comes before counting free entries. An operand the caller still
  // holds, such as the container of a literal being filled, keeps its entry.
  object.reset();
  key.reset();
  value.reset();
  if (!compiler.m_spContext || !compiler.m_spContext->m_spCode) {
    compiler.OnError(kNotConstant, nullptr, nullptr);
    return;
  }
  const uint64_t n = compiler.CountFreeAtTop();
  PopEntries(compiler.m_spContext->m_vecStack, n);
  // An offset has to fit in one byte: 255 is accepted, 256 is reported as too complex.
  auto fits = [](int64_t d) { return d >= 0 && d <= 255; };
  if (!fits(o) || !fits(k) || !fits(v)) {
    compiler.OnError(kTooComplex, nullptr, nullptr);
    return;
  }
  compiler.AddCode(opcode, static_cast<int>(o), static_cast<int>(k), static_cast<int>(v),
                   static_cast<int32_t>(std::min<uint64_t>(n, INT32_MAX)));
}

}  // namespace

void LCompiler::StoreArrayElement(std::shared_ptr<LExprValue> object,
                                  std::shared_ptr<LExprValue> index,
                                  std::shared_ptr<LExprValue> value) {
  StoreElement(*this, opSetElement, LType(LType::typeInt64), std::move(object), std::move(index),
               std::move(value));
}

void LCompiler::StoreMapElement(std::shared_ptr<LExprValue> object, std::shared_ptr<LExprValue> key,
                                std::shared_ptr<LExprValue> value) {
  // Map keys are converted to the string class, where array indexes become 64-bit integers.
  LClass *string = m_pVM != nullptr ? m_pVM->m_pStringClass : nullptr;
  StoreElement(*this, opSetElementAs, LType(LType::typeObject, 0, string), std::move(object),
               std::move(key), std::move(value));
}

}  // namespace Sorvath
