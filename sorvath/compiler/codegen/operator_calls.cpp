/*
 * Compiles binary operators on values and objects. CompileObjectOperator picks the operator a
 * class offers, or an identity comparison or plain store in its place, and hands the choice to
 * CompileOperatorCall. That method folds two constants by running the native function in the
 * compiler, emits an instruction for other native calls, and passes script operators to
 * CallFunctionObject. The model stack shared through the context has to lose the entries that the
 * instruction releases before the result is pushed.
 */
#include "sorvath/classes/builtin_operators.h"
#include "sorvath/classes/l_class.h"
#include "sorvath/classes/l_prototype.h"
#include "sorvath/compiler/codegen/codegen_errors.h"
#include "sorvath/compiler/codegen/operand_forms.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/objects/l_function_obj.h"
#include "sorvath/compiler/operator_table.h"
#include "sorvath/types/l_expr_value.h"
#include "sorvath/types/stack_model.h"
#include "sorvath/vm/l_opcode.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

using namespace codegen_errors;

namespace {

constexpr uint32_t kNullPointer = 1;
constexpr uint32_t kUndefinedOperator = 92;
constexpr uint32_t kConstOperand = 94;
constexpr uint32_t kStoreInsteadOfCopy = 177;

const char32_t *OperatorText(int32_t op) {
  return op >= 0 && op < kOperatorCount ? s_OperatorTable[op].symbol : U"";
}

}  // namespace

LClass *LCompiler::GetThisClass() const {
  if (!m_spContext || !m_spContext->m_spPrototype) return nullptr;
  return m_spContext->m_spPrototype->m_pThisClass;
}

// Gives 3 inside the class itself, 2 inside a class derived from it and 1 elsewhere, including
// code outside any class. Operator lookup uses the level to decide what the caller may see.
uint32_t LCompiler::GetAccessLevel(const LClass *cls) const {
  LClass *self = GetThisClass();
  if (self == nullptr || cls == nullptr) return 1;
  if (self == cls) return 3;
  return self->IsInstanceOf(cls) == 1 ? 2 : 1;
}

std::shared_ptr<LExprValue> LCompiler::CompileOperatorCall(
    const LType &result, std::shared_ptr<LExprValue> left, std::shared_ptr<LExprValue> right,
    int32_t op, uint64_t (*native)(uint64_t, uint64_t, uint64_t), uint64_t data, LObject *script) {
  left = EvaluateOperand(std::move(left));
  right = EvaluateOperand(std::move(right));
  if (!left || !right) return LExprValue::MakeVoid();
  if (native != nullptr && IsConstant(*left) && IsConstant(*right)) {
    const uint64_t word = native(left->m_value, right->m_value, data);
    // Asked right after the native call, before the result is used, so an exception raised while
    // folding is reported as a compile error.
    ReportConstEvalException();
    auto folded = MakePooled<LExprValue>();
    folded->m_bConstExpr = true;
    // Types numbered above typeDouble are taken to be objects, whose result word is a pointer; for
    // the rest the word is the value itself.
    if (result.m_type > LType::typeDouble) {
      folded->m_type = result;
      // A native hands back its result with a reference of its own.
      folded->m_pObject = LObjPtr::Adopt(reinterpret_cast<LObject *>(static_cast<uintptr_t>(word)));
    } else {
      folded->m_type = LType(result.m_type);
    }
    folded->m_value = word;
    return folded;
  }
  if (native != nullptr) {
    // An operand on the stack already, as the step before left it, is there as it is.
    if (MayNeedLoad(*left) || GetStackOffset(left.get()) < 0) left = EvaluateToStack(std::move(left));
    if (MayNeedLoad(*right) || GetStackOffset(right.get()) < 0) right = EvaluateToStack(std::move(right));
    // Measured once both operands are in place, since evaluating the right one can push the left
    // one deeper.
    const int64_t dL = GetStackOffset(left.get());
    const int64_t dR = GetStackOffset(right.get());
    // These references would make the operands look needed, so they are dropped before the free
    // entries at the top are counted.
    left.reset();
    right.reset();
    if (!m_spContext || !m_spContext->m_spCode) {
      OnError(kNotConstant, nullptr, nullptr);
      return LExprValue::MakeVoid();
    }
    // The call releases what nothing needs any more: its operands, as a rule.
    const uint64_t n = CountFreeAtTop();
    // With left at 1, right at 0 and no other holder, n is 2: the model drops both here, and the
    // instruction below gets the same count. The depths still refer to the stack before the drop.
    PopEntries(m_spContext->m_vecStack, n);
    // The parameter has its own instruction, which must come directly before the operator that
    // uses it; zero needs none.
    if (data != 0) {
      const auto parameter = static_cast<int64_t>(data);
      AddCode(opSetOperatorData, 0, 0, LType::typeInt64, 0, &parameter);
    }
    auto value = MakePooled<LExprValue>();
    value->m_type = result;
    if (dL < 0 || dL > 255 || dR < 0 || dR > 255 || op < 0 || op > 255) {
      OnError(kTooComplex, nullptr, nullptr);
      return value;
    }
    const auto function = static_cast<int64_t>(reinterpret_cast<uintptr_t>(native));
    AddCode(opBinaryOperator, static_cast<int>(dL), static_cast<int>(dR), op,
            static_cast<int32_t>(std::min<uint64_t>(n, INT32_MAX)), &function);
    PushStack(value);
    RegisterObjectEntry(value);
    return value;
  }
  // Script operators run as calls on the left operand, with the right one as the single argument.
  if (auto *function = dynamic_cast<LFunctionObj *>(script)) {
    std::vector<std::shared_ptr<LExprValue>> arguments{std::move(right)};
    return CallFunctionObject(std::move(left), function, std::move(arguments));
  }
  OnError(kUndefinedOperator, nullptr, OperatorText(op));
  return LExprValue::MakeVoid();
}

std::shared_ptr<LExprValue> LCompiler::CompileObjectOperator(std::shared_ptr<LExprValue> left,
                                                             int32_t op,
                                                             std::shared_ptr<LExprValue> right) {
  LClass *cls = left->m_type.GetClass();
  if (cls == nullptr && m_pVM != nullptr) cls = m_pVM->m_pObjectClass;
  const LBinaryOperatorDesc *found =
      cls != nullptr ? cls->FindBinaryOperator(op, right->m_type, GetAccessLevel(cls)) : nullptr;
  LBinaryOperatorDesc identity;
  const bool alwaysIdentity = op == kOpSame || op == kOpNotSame;
  // The two "same" operators compare identity even if the class defines them; equality does so
  // only when lookup finds nothing. The descriptor is a local, so found must not outlive this
  // call.
  if (alwaysIdentity || (found == nullptr && (op == kOpEqual || op == kOpNotEqual))) {
    identity.m_op = op;
    identity.m_typeResult = LType(LType::typeBoolean);
    identity.m_pOwner = cls;
    identity.m_pfnFunc = op == kOpSame || op == kOpEqual ? OpObjectIdentical : OpObjectNotIdentical;
    identity.m_typeRight = LType(LType::typeObject, 0, cls);
    // Marks the comparison as leaving its left operand unchanged, so it passes the const check
    // below.
    identity.m_bKeeps = 1;
    found = &identity;
  }
  // A class without a copy operator gets the reference stored instead, with a warning, and the
  // left side is the result.
  if (found == nullptr && op == kOpStore) {
    const LString name = cls != nullptr ? cls->GetFullName() : LString();
    OnWarning(kStoreInsteadOfCopy, 3, name.c_str(), nullptr);
    StoreValue(left, std::move(right), false);
    return left;
  }
  if (found == nullptr) {
    OnError(kUndefinedOperator, left->m_type.GetTypeName().c_str(), OperatorText(op));
    return left;
  }
  if (found->m_bKeeps == 0 && (left->m_type.m_accMod & LType::modConst) != 0) {
    OnError(kConstOperand, OperatorText(op), nullptr);
  }
  right = CastExprTo(std::move(right), found->m_typeRight, false);
  if (left->IsConstExpr() && right && right->IsConstExpr()) {
    // Two constants would be folded by calling the operator at once, so a missing left object has
    // to be caught before that.
    if (left->m_pObject.Get() == nullptr) {
      OnError(kNullPointer, nullptr, nullptr);
      return left;
    }
  }
  return CompileOperatorCall(found->m_typeResult, std::move(left), std::move(right), found->m_op,
                             found->m_pfnFunc, found->m_nData, found->m_pFunction.Get());
}

}  // namespace Sorvath
