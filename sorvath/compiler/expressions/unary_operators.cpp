/*
 * Compiles and folds unary operators, prefix and postfix. EvalUnaryOperator picks the route by the
 * operand's kind: a dereference becomes an element access, a structure answers with its own
 * operator function, a pointer is stepped by a compound assignment, an object goes to its class's
 * operator, and numbers use the native tables. CompileUnaryOperatorCall is the common end of the
 * structure, object and run-time number routes: it folds a constant, calls a script function or
 * emits the machine word. Operators that change a number compute first and then store the result
 * back into the saved target.
 */
#include "sorvath/classes/builtin_operators.h"
#include "sorvath/classes/l_class.h"
#include "sorvath/compiler/codegen/codegen_errors.h"
#include "sorvath/compiler/expressions/primitive_words.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/compiler/operator_table.h"
#include "sorvath/objects/l_function_obj.h"
#include "sorvath/types/l_expr_value.h"
#include "sorvath/types/stack_model.h"
#include "sorvath/vm/l_opcode.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

using namespace codegen_errors;

namespace {

constexpr uint32_t kNullPointer = 1;
constexpr uint32_t kNotAnOperator = 48;
constexpr uint32_t kUndefinedOperator = 92;
constexpr uint32_t kNotAssignable = 93;
constexpr uint32_t kConstOperand = 94;
constexpr uint32_t kStructureThroughFetchAddr = 114;

const char32_t *OperatorText(int32_t op) {
  return op >= 0 && op < kOperatorCount ? s_OperatorTable[op].symbol : U"";
}

bool KeepsFetchAddr(const LExprValue &value) {
  return value.m_type.m_type >= LType::typeObject && (value.m_type.m_accMod & LType::modFetchAddr) != 0;
}

// Whether the operator on a value of the kind may give a word past that kind: a negation of
// the smallest signed value or of any unsigned one, and an unsigned complement.
bool UnaryResultCanLeaveKind(int32_t op, int32_t kind) {
  // A signed complement stays in range, as ~x is -x - 1: an int8 of 127 gives -128. A uint8 of 5
  // gives -6 in the word, outside 0 to 255, and negating an int8 of -128 gives 128.
  const bool unsignedKind = kind == LType::typeUint8 || kind == LType::typeUint16 || kind == LType::typeUint32;
  return op == kOpSub || (op == kOpNot && unsignedKind);
}

// The table ends at the record whose m_op is -1. Records with a script function are passed over,
// as the number route calls m_pfnFunc directly.
const LUnaryOperatorDesc *FindIn(const LUnaryOperatorDesc *records, int32_t op) {
  for (const LUnaryOperatorDesc *r = records; r->m_op != -1; ++r) {
    if (r->m_op == op && !r->m_pFunction) return r;
  }
  return nullptr;
}

}  // namespace

// The operand is consumed. With a native function a constant operand is computed at compile time,
// and another is brought to the stack, where one opUnaryOperator names its offset. Without a
// native function the script object is called, or the operator is reported as undefined.
std::shared_ptr<LExprValue> LCompiler::CompileUnaryOperatorCall(
    const LType &result, std::shared_ptr<LExprValue> operand, int32_t op,
    uint64_t (*native)(uint64_t, uint64_t), uint64_t data, LObject *script) {
  operand = EvaluateOperand(std::move(operand));
  if (!operand) return LExprValue::MakeVoid();
  if (native != nullptr && operand->IsConstExpr()) {
    const uint64_t word = native(operand->m_value, data);
    ReportConstEvalException();
    auto folded = MakePooled<LExprValue>();
    folded->m_bConstExpr = true;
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
  if (native == nullptr) {
    if (auto *function = dynamic_cast<LFunctionObj *>(script)) {
      return CallFunctionObject(std::move(operand), function, {});
    }
    OnError(kUndefinedOperator, operand->m_type.GetTypeName().c_str(), OperatorText(op));
    return operand;
  }
  operand = EvaluateToStack(std::move(operand));
  // The offset is read while the operand still has its entry. Dropping the reference afterwards
  // lets that entry count as free, if nothing else holds it, and n goes into the operator word.
  const int64_t offset = GetStackOffset(operand.get());
  operand.reset();
  if (!m_spContext || !m_spContext->m_spCode) {
    OnError(kNotConstant, nullptr, nullptr);
    return LExprValue::MakeVoid();
  }
  const uint64_t n = CountFreeAtTop();
  PopEntries(m_spContext->m_vecStack, n);
  // The data word has to precede the operator word it belongs to; zero data emits nothing.
  if (data != 0) {
    const auto parameter = static_cast<int64_t>(data);
    AddCode(opSetOperatorData, 0, 0, LType::typeInt64, 0, &parameter);
  }
  auto value = MakePooled<LExprValue>();
  value->m_type = result;
  // Offset and operator each have to lie in 0 to 255: an offset of 255 is encoded, 256 is reported
  // as too complex.
  if (offset < 0 || offset > 255 || op < 0 || op > 255) {
    OnError(kTooComplex, nullptr, nullptr);
    return value;
  }
  const auto function = static_cast<int64_t>(reinterpret_cast<uintptr_t>(native));
  AddCode(opUnaryOperator, static_cast<int>(offset), 0, op,
          static_cast<int32_t>(std::min<uint64_t>(n, INT32_MAX)), &function);
  PushStack(value);
  RegisterObjectEntry(value);
  return value;
}

// Looks the operator up in the operand's class, or in m_pObjectClass when the type names none, and
// passes the found record on. A record with m_bKeeps of 0 changes its operand, so a const one is
// reported, though compiling goes on with the call.
std::shared_ptr<LExprValue> LCompiler::CompileObjectUnaryOperator(int32_t op,
                                                                  std::shared_ptr<LExprValue> operand) {
  LClass *cls = operand->m_type.GetClass();
  if (cls == nullptr && m_pVM != nullptr) cls = m_pVM->m_pObjectClass;
  const LUnaryOperatorDesc *found = cls != nullptr ? cls->FindUnaryOperator(op, 1) : nullptr;
  if (found == nullptr) {
    OnError(kUndefinedOperator, operand->m_type.GetTypeName().c_str(), OperatorText(op));
    return operand;
  }
  if (found->m_bKeeps == 0 && (operand->m_type.m_accMod & LType::modConst) != 0) {
    OnError(kConstOperand, OperatorText(op), nullptr);
  }
  // Folding would run the operator on the object now, so a constant that holds no object is
  // refused before the call.
  if (operand->IsConstExpr() && found->m_bConstant != 0 && operand->m_pObject.Get() == nullptr) {
    OnError(kNullPointer, nullptr, nullptr);
    return operand;
  }
  if (!operand->IsConstExpr() || found->m_bConstant == 0) {
    // A constant whose operator may not be folded is pushed first; otherwise
    // CompileUnaryOperatorCall would see a constant and run the native at compile time.
    if (operand->IsConstExpr()) operand = PushValue(std::move(operand));
  }
  return CompileUnaryOperatorCall(found->m_typeResult, std::move(operand), found->m_op,
                                  found->m_pfnFunc, found->m_nData, found->m_pFunction.Get());
}

// op is an index into the operator table, and postfix tells p++ from ++p. The order of the cases
// matters: structures are tried before pointers, because a structure in memory also has a pointer
// type and would otherwise be stepped instead of answering with its own operator.
std::shared_ptr<LExprValue> LCompiler::EvalUnaryOperator(int32_t op, bool postfix,
                                                         std::shared_ptr<LExprValue> operand) {
  operand = ResolveConstOperand(std::move(operand));
  if (!operand) return operand;
  const char32_t *text = OperatorText(op);
  if (op == kOpMul && !postfix) {
    // *p is the element the pointer stands on.
    if (!operand->m_bLocalVar || !KeepsFetchAddr(*operand)) operand = LoadReferenceValue(std::move(operand));
    if (operand->m_type.IsPointer()) {
      // The element in memory, never a structure's own subscript.
      operand->m_bStructureStorage = false;
      // The index 0 makes *p the same access as p[0].
      return CompileElementAccess(std::move(operand), LExprValue::MakeInteger(0));
    }
    OnError(kNotAnOperator, nullptr, text);
    return operand;
  }
  // An argument declared as a structure answers as the structure its pointer reaches.
  const bool structureArgument =
      operand->m_bLocalVar && operand->m_bStructureStorage && operand->m_type.IsPointer();
  if (structureArgument) operand = LoadReferenceValue(std::move(operand));
  // A const structure of the top level is a constant: its value is the pointer to its storage.
  const bool constantStructure = !operand->m_bLocalVar && operand->m_bStructureStorage &&
                                 operand->IsConstExpr() && operand->m_type.IsPointer();
  // This refers into the operand, so it must not be read once operand has been moved or loaded
  // anew below; what is needed later is copied, as resultType is.
  const LType &type = operand->m_type;
  // A structure in memory (reached through a pointer and an offset) or in a local's slots
  // answers with its own operator function, ++ and -- included; a pointer variable is stepped
  // below.
  const bool inSlots = operand->m_bLocalVar && operand->m_exprForm == LExprValue::exprValue &&
                       !type.IsPrimitive() && type.IsStructure();
  if (inSlots ||
      ((operand->m_exprForm == LExprValue::exprMember || structureArgument || constantStructure) && type.IsPointer())) {
    const LType pointed = inSlots ? type : PointedTypeOf(type);
    if (LClass *structure = StructureOfType(pointed)) {
      const LUnaryOperatorDesc *found = structure->FindUnaryOperator(op, GetAccessLevel(structure));
      // An operator that changes its structure is refused a const one; compiling goes on.
      const bool constant = ((inSlots ? type.m_accMod : pointed.m_accMod) & LType::modConst) != 0;
      if (found != nullptr && found->m_pFunction && inSlots) {
        auto pointer = MaterializeInlineLocal(operand);
        if (pointer == operand) {
          OnError(kUndefinedOperator, type.GetTypeName().c_str(), text);
          return operand;
        }
        if (found->m_bKeeps == 0 && constant) OnError(kConstOperand, text, nullptr);
        return CompileUnaryOperatorCall(found->m_typeResult, std::move(pointer), found->m_op, found->m_pfnFunc,
                                        found->m_nData, found->m_pFunction.Get());
      }
      if (found != nullptr && found->m_pFunction) {
        // As for a binary operator of the structure: a raw fetched address is no structure
        // an operator function could be called on.
        if (IsFetchAddrDerived(*operand)) {
          OnError(kStructureThroughFetchAddr, type.GetTypeName().c_str(), text);
          return operand;
        }
        if (found->m_bKeeps == 0 && constant) OnError(kConstOperand, text, nullptr);
        return CompileUnaryOperatorCall(found->m_typeResult, std::move(operand), found->m_op, found->m_pfnFunc,
                                        found->m_nData, found->m_pFunction.Get());
      }
      OnError(kUndefinedOperator, type.GetTypeName().c_str(), text);
      return operand;
    }
  }
  if (type.IsPointer() && (op == kOpIncrement || op == kOpDecrement)) {
    // A const pointer is checked before assignability: both may fail, the first is reported.
    const bool constant = (type.m_accMod & LType::modConst) != 0;
    if (constant) OnError(kConstOperand, text, nullptr);
    if (!operand->IsAddressable() || operand->IsConstExpr()) {
      OnError(kNotAssignable, text, nullptr);
      return operand;
    }
    if (constant) return operand;
    std::shared_ptr<LExprValue> old;
    // The old pointer is copied before the step, as p++ yields the value from before it, while ++p
    // yields the moved pointer.
    if (postfix) old = PushValueCopy(operand);
    auto moved = CompilePointerOperator(operand, op == kOpIncrement ? kOpAddAssign : kOpSubAssign,
                                        LExprValue::MakeInteger(1));
    return postfix ? old : moved;
  }
  if (type.m_type >= LType::typeObject) {
    if (type.IsStructure() || type.IsDataArray() || type.IsPointer()) {
      OnError(kUndefinedOperator, type.GetTypeName().c_str(), text);
      return operand;
    }
    return CompileObjectUnaryOperator(op, std::move(operand));
  }
  const LUnaryOperatorDesc *found =
      FindIn(type.IsFloatKind() ? s_DoubleUnaryOperators : s_LongUnaryOperators, op);
  if (found == nullptr) {
    OnError(kUndefinedOperator, type.GetTypeName().c_str(), text);
    return operand;
  }
  const bool modifies = (s_OperatorTable[op].flags & OperatorDesc::flagModifies) != 0;
  std::shared_ptr<LExprValue> target;
  // A changing operator needs a variable to write to. It is remembered as target because operand
  // is replaced by its loaded value next.
  if (modifies) {
    if (!operand->IsAddressable() || operand->IsConstExpr()) {
      OnError(kNotAssignable, text, nullptr);
      return operand;
    }
    if ((type.m_accMod & LType::modConst) != 0) {
      OnError(kConstOperand, text, nullptr);
      return operand;
    }
    target = operand;
  }
  operand = LoadReferenceValue(std::move(operand));
  if (operand->IsConstExpr()) {
    const uint64_t word = found->m_pfnFunc(operand->m_value, found->m_nData);
    ReportConstEvalException();
    auto folded = MakePooled<LExprValue>(*operand);
    folded->m_value = word;
    // A boolean operator gives a boolean, a written kind is kept, and an unwritten integer takes
    // its kind from the new word. A written uint8 of 5, negated, has the word -5, which cut to 8
    // bits is 251.
    if (found->m_typeResult.m_type == LType::typeBoolean) {
      folded->m_type = LType(LType::typeBoolean);
    } else if (folded->m_type.IsIntegerKind() && folded->m_bKindWritten) {
      // A written kind stays, its word cut where the operator on a variable of it is cut.
      if (UnaryResultCanLeaveKind(op, folded->m_type.m_type)) folded->m_value = CutToKind(folded->m_type.m_type, word);
    } else if (folded->m_type.IsIntegerKind()) {
      // -5 is the byte -5, not the uint8 literal 5 holding a negative word.
      const int32_t kind = FoldedIntegerKind(folded->m_type.m_type, word);
      if (kind != folded->m_type.m_type) folded->m_type = LType(kind);
    }
    return folded;
  }
  std::shared_ptr<LExprValue> old;
  if (postfix && target) old = PushValueCopy(operand);
  const LType resultType =
      found->m_typeResult.m_type == LType::typeBoolean ? LType(LType::typeBoolean) : operand->m_type;
  auto result = CompileUnaryOperatorCall(resultType, std::move(operand), op, found->m_pfnFunc,
                                         found->m_nData, nullptr);
  if (target) {
    StoreValue(target, std::move(result), false);
    return postfix ? old : target;
  }
  // Results stored back to a variable have returned above, so this cuts only plain ones: a uint8
  // variable of 5, negated, has to read 251 and not -5.
  if (UnaryResultCanLeaveKind(op, resultType.m_type)) result = CutToItsKind(std::move(result), resultType);
  return result;
}

}  // namespace Sorvath
