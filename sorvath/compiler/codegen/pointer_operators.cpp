#include "sorvath/classes/builtin_operators.h"
#include "sorvath/classes/l_class.h"
#include "sorvath/classes/l_object_classes.h"
#include "sorvath/classes/l_prototype.h"
#include "sorvath/compiler/codegen/codegen_errors.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/compiler/operator_table.h"
#include "sorvath/objects/l_function_obj.h"
#include "sorvath/objects/l_pointer_obj.h"
#include "sorvath/types/l_expr_value.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

using namespace codegen_errors;

namespace {

constexpr uint32_t kCompileFailed = 35;
constexpr uint32_t kUndefinedOperator = 92;
constexpr uint32_t kNotAssignable = 93;
constexpr uint32_t kConstOperand = 94;
constexpr uint32_t kNoFittingFunction = 102;
constexpr uint32_t kConstStorage = 108;
constexpr uint32_t kStructureThroughFetchAddr = 114;

const char32_t *OperatorText(int32_t op) {
  return op >= 0 && op < kOperatorCount ? s_OperatorTable[op].symbol : U"";
}

bool IsComparison(int32_t op) { return op >= kOpEqual && op <= kOpNotSame; }

const LBinaryOperatorDesc *FindIn(int32_t op, const LType &right, const LBinaryOperatorDesc *records,
                                  size_t count) {
  return LClass::FindBinaryOperatorIn(op, nullptr, right, records, count, 1);
}

}  // namespace

LClass *LCompiler::StructureOfType(const LType &type) const {
  if (type.m_type == LType::typeStructure) return m_pVM != nullptr ? m_pVM->m_pStructureClass : nullptr;
  return type.IsStructure() ? type.GetClass() : nullptr;
}

std::shared_ptr<LExprValue> LCompiler::CompilePointerOperator(std::shared_ptr<LExprValue> left, int32_t op,
                                                              std::shared_ptr<LExprValue> right) {
  const char32_t *text = OperatorText(op);
  const LType pointed = PointedTypeOf(left->m_type);
  LClass *structure = StructureOfType(pointed);
  // A comparison with null asks about the pointer, not about the structure it reaches: it
  // never reads through the pointer, which may stand past its buffer.
  const bool withNull = IsComparison(op) && right->IsConstExpr() && right->m_pObject.Get() == nullptr &&
                        right->m_type.m_type >= LType::typeObject;
  if (structure != nullptr && !withNull && op != kOpSame && op != kOpNotSame) {
    // ":=" is the structure copy's to compile, its own operator included: refused on const
    // memory, that call must not be compiled (a program run after its errors would make it).
    if (op == kOpStore) return CompileStructureCopy(std::move(left), std::move(right));
    const LBinaryOperatorDesc *d = structure->FindBinaryOperator(op, right->m_type, GetAccessLevel(structure));
    if (d != nullptr) {
      if (IsFetchAddrDerived(*left)) {
        OnError(kStructureThroughFetchAddr, left->m_type.GetTypeName().c_str(), text);
        return left;
      }
      if (d->m_bKeeps == 0 && (pointed.m_accMod & LType::modConst) != 0) OnError(kConstOperand, text, nullptr);
      right = CastExprTo(std::move(right), d->m_typeRight, false);
      return CompileOperatorCall(d->m_typeResult, std::move(left), std::move(right), d->m_op, d->m_pfnFunc,
                                 d->m_nData, d->m_pFunction.Get());
    }
  } else if (op == kOpStore) {
    StoreValue(left, std::move(right), false);
    return left;
  }

  const uint64_t element = pointed.m_type != LType::typeUnused ? std::max<uint32_t>(pointed.GetSizeOf(), 1) : 1;
  std::shared_ptr<LExprValue> target;
  const int32_t base = s_OperatorTable[op].baseOperator;
  if ((s_OperatorTable[op].flags & OperatorDesc::flagModifies) != 0 && base >= 0) {
    if ((left->m_type.m_accMod & LType::modConst) != 0) OnError(kConstOperand, text, nullptr);
    if (!left->IsAddressable() || left->IsConstExpr()) OnError(kNotAssignable, text, nullptr);
    target = left;
    op = base;
  }
  const bool comparison = IsComparison(op);
  if (!comparison && op != kOpAdd && op != kOpSub) {
    OnError(kUndefinedOperator, left->m_type.GetTypeName().c_str(), text);
    return LExprValue::MakeVoid();
  }
  const bool bothConstant = left->IsConstExpr() && right->IsConstExpr();
  const bool memberPointer = !comparison && !bothConstant && left->m_exprForm == LExprValue::exprMember;

  if (comparison) {
    // Pointers compare by the addresses they reach. A pointer object is compared as it is:
    // one moved out of its buffer reaches no address, and the comparison never reads through
    // it. Only a raw address (a fetch_addr chain) is compared as a number.
    right = CastExprTo(std::move(right), left->m_type, false);
    const bool raw = IsFetchAddrDerived(*left) || IsFetchAddrDerived(*right);
    std::shared_ptr<LExprValue> a;
    std::shared_ptr<LExprValue> b;
    const LBinaryOperatorDesc *d = nullptr;
    if (raw) {
      a = FetchAddress(PushValueCopy(left), 0, 0, nullptr, false);
      b = FetchAddress(std::move(right), 0, 0, nullptr, false);
      d = FindIn(op, LType(LType::typeInt64), s_AddressBinaryOperators, std::size(s_AddressBinaryOperators));
      if (d != nullptr) {
        a->m_type = LType(LType::typeInt64);
        b->m_type = LType(LType::typeInt64);
      }
    } else {
      const bool bothConst = left->IsConstExpr() && right->IsConstExpr();
      a = bothConst ? EvaluateOperand(left) : PushValueCopy(left);
      b = bothConst ? EvaluateOperand(std::move(right)) : EvaluateToStack(std::move(right));
      d = FindIn(op, LType(LType::typePointer), s_PointerBinaryOperators, std::size(s_PointerBinaryOperators));
    }
    if (d == nullptr) {
      OnError(kUndefinedOperator, left->m_type.GetTypeName().c_str(), text);
      return LExprValue::MakeVoid();
    }
    auto result = CompileOperatorCall(d->m_typeResult, std::move(a), std::move(b), d->m_op, d->m_pfnFunc,
                                      element, nullptr);
    if (result->m_bConstExpr && !IsOnlyReference(result)) result = MakePooled<LExprValue>(*result);
    result->m_type = LType(LType::typeBoolean);
    return result;
  }

  right = CastExprTo(LoadReferenceValue(std::move(right)), LType(LType::typeInt64), false);
  if (!right || m_nPendingError != 0) return LExprValue::MakeVoid();
  std::shared_ptr<LExprValue> result;
  if (memberPointer) {
    // The base stays; only the byte offset moves.
    auto bytes = CompileBinaryOperator(std::move(right), kOpMul,
                                       LExprValue::MakeInteger(static_cast<int64_t>(element)));
    auto offset = CastExprTo(LoadReferenceValue(left->m_spSecond), LType(LType::typeInt64), false);
    offset = CompileBinaryOperator(std::move(offset), op, std::move(bytes));
    result = MakePooled<LExprValue>();
    result->m_type = left->m_type;
    result->SetMemberOf(left->m_spFirst, std::move(offset));
  } else if (bothConstant) {
    auto working = EvaluateOperand(left);
    auto *pointer = working ? dynamic_cast<LPointerObj *>(working->m_pObject.Get()) : nullptr;
    if (pointer == nullptr) {
      OnError(kCompileFailed, nullptr, nullptr);
      return working ? working : LExprValue::MakeVoid();
    }
    const uint64_t moved = static_cast<uint64_t>(right->GetInt()) * element;
    LObjPtr copy = LObjPtr::Adopt(pointer->Clone());
    static_cast<LPointerObj *>(copy.Get())->m_iPos += op == kOpAdd ? moved : 0 - moved;
    result = MakePooled<LExprValue>();
    result->m_type = left->m_type;
    result->m_pObject = copy;
    result->m_value = reinterpret_cast<uintptr_t>(copy.Get());
    result->m_bConstExpr = true;
  } else {
    auto working = PushValueCopy(left);
    const bool raw = IsFetchAddrDerived(*working);
    const LBinaryOperatorDesc *d =
        raw ? FindIn(op, LType(LType::typeInt64), s_AddressBinaryOperators, std::size(s_AddressBinaryOperators))
            : FindIn(op, LType(LType::typeInt64), s_PointerBinaryOperators, std::size(s_PointerBinaryOperators));
    if (d == nullptr) {
      OnError(kUndefinedOperator, working->m_type.GetTypeName().c_str(), text);
      return working;
    }
    result = CompileOperatorCall(left->m_type, std::move(working), std::move(right), d->m_op, d->m_pfnFunc,
                                 element, nullptr);
  }
  if (target) {
    StoreValue(target, std::move(result), false);
    return target;
  }
  return result;
}

std::shared_ptr<LExprValue> LCompiler::CompileStructureOperator(std::shared_ptr<LExprValue> left, int32_t op,
                                                                std::shared_ptr<LExprValue> right) {
  const char32_t *text = OperatorText(op);
  LClass *structure = StructureOfType(left->m_type);
  const LBinaryOperatorDesc *d =
      structure != nullptr ? structure->FindBinaryOperator(op, right->m_type, GetAccessLevel(structure)) : nullptr;
  if (d == nullptr) {
    OnError(kUndefinedOperator, left->m_type.GetTypeName().c_str(), text);
    return left;
  }
  if (IsFetchAddrDerived(*left)) {
    OnError(kStructureThroughFetchAddr, left->m_type.GetTypeName().c_str(), text);
    return left;
  }
  if (d->m_bKeeps == 0 && (left->m_type.m_accMod & LType::modConst) != 0) OnError(kConstOperand, text, nullptr);
  std::shared_ptr<LExprValue> pointer;
  if (left->m_exprForm == LExprValue::exprValue) {
    // A local held in the frame: the operator takes a pointer over its slots.
    pointer = MaterializeInlineLocal(left);
    if (pointer == left) {
      OnError(kUndefinedOperator, left->m_type.GetTypeName().c_str(), text);
      return left;
    }
  } else {
    auto copy = MakePooled<LExprValue>(*left);
    LType element = left->m_type;
    element.m_accMod = 0;
    copy->m_type = LType(LType::typeObject, 0, m_pVM != nullptr ? m_pVM->GetPointerClassAs(element) : nullptr);
    if (copy->m_exprForm == LExprValue::exprVariable) copy->m_exprForm = LExprValue::exprValue;
    if (copy->m_exprForm == LExprValue::exprPointerElement) copy->m_exprForm = LExprValue::exprMember;
    pointer = MakeAddressOf(std::move(copy));
  }
  right = CastExprTo(std::move(right), d->m_typeRight, false);
  return CompileOperatorCall(d->m_typeResult, std::move(pointer), std::move(right), d->m_op, d->m_pfnFunc,
                             d->m_nData, d->m_pFunction.Get());
}

std::shared_ptr<LExprValue> LCompiler::CompileStructureCopy(std::shared_ptr<LExprValue> left,
                                                            std::shared_ptr<LExprValue> right, bool withOperator) {
  const LType pointed = PointedTypeOf(left->m_type);
  LClass *structure = StructureOfType(pointed);
  if (!left->m_type.IsPointer() || structure == nullptr) {
    OnError(kCompileFailed, nullptr, nullptr);
    return left;
  }
  const LBinaryOperatorDesc *d =
      withOperator ? structure->FindBinaryOperator(kOpStore, right->m_type, GetAccessLevel(structure)) : nullptr;
  if (d != nullptr) {
    if (IsFetchAddrDerived(*left)) {
      OnError(kStructureThroughFetchAddr, left->m_type.GetTypeName().c_str(), U":=");
      return left;
    }
    if ((pointed.m_accMod & LType::modConst) != 0 && d->m_bKeeps == 0) {
      OnError(kConstOperand, U":=", nullptr);
      return left;
    }
    right = CastExprTo(std::move(right), d->m_typeRight, false);
    return CompileOperatorCall(d->m_typeResult, std::move(left), std::move(right), d->m_op, d->m_pfnFunc,
                               d->m_nData, d->m_pFunction.Get());
  }
  if ((pointed.m_accMod & LType::modConst) != 0) {
    OnError(kConstStorage, nullptr, nullptr);
    return left;
  }
  LType constStructure(LType::typeObject, LType::modConst, structure);
  const bool rawLeft = IsFetchAddrDerived(*left);
  right = LoadReferenceValue(std::move(right));
  const bool rawRight = IsFetchAddrDerived(*right);
  if (rawLeft || rawRight) {
    // "copy" runs on pointer objects: a raw address side makes both raw, fetched for the
    // structure's size, and OpCopyMemory checks both ranges against the fetched windows.
    const uint64_t size = LType(LType::typeObject, 0, structure).GetSizeOf();
    right = CastExprTo(std::move(right),
                       LType(LType::typeObject, rawRight ? uint32_t{LType::modFetchAddr} : 0u, m_pVM->GetPointerClassAs(constStructure)),
                       false);
    if (m_nPendingError != 0) return left;
    auto destination = FetchAddress(left, 0, static_cast<int64_t>(size), nullptr, true);
    auto source = FetchAddress(std::move(right), 0, static_cast<int64_t>(size), nullptr, true);
    if (m_nPendingError != 0) return left;
    auto copied = CompileOperatorCall(LType(LType::typeInt64), std::move(destination), std::move(source), kOpAssign,
                                      &LStructureClass::CopyAddressStructure, size, nullptr);
    copied.reset();
    return left;
  }
  right = CastExprTo(std::move(right), LType(LType::typeObject, 0, m_pVM->GetPointerClassAs(constStructure)), false);
  std::vector<std::shared_ptr<LExprValue>> arguments;
  arguments.push_back(std::move(right));
  arguments.push_back(LExprValue::MakeInteger(LType(LType::typeObject, 0, structure).GetSizeOf()));
  LClass *pointerClass = left->m_type.GetClass();
  const LVirtualFunctionTable::Positions *slots =
      pointerClass != nullptr ? pointerClass->m_vtable.GetLocalFunctionsAs(U"copy") : nullptr;
  const int64_t k = slots != nullptr ? pointerClass->m_vtable.FindFunctionOverload(
                                           slots, GetArgumentTypes(arguments), pointerClass, GetAccessLevel(pointerClass))
                                     : -1;
  LFunctionObj *copy = k >= 0 ? pointerClass->m_vtable.GetFunctionAt(static_cast<size_t>(k)) : nullptr;
  if (copy == nullptr) {
    OnError(kNoFittingFunction, U"copy", pointerClass != nullptr ? pointerClass->GetFullName().c_str() : nullptr);
    return left;
  }
  return CallFunctionObject(std::move(left), copy, std::move(arguments));
}

void LCompiler::CopyStructure(std::shared_ptr<LExprValue> target, std::shared_ptr<LExprValue> value) {
  if (!m_spContext || !m_spContext->m_spCode) {
    OnError(kNotConstant, nullptr, nullptr);
    return;
  }
  LClass *structure = StructureOfType(target->m_type);
  if (structure == nullptr || m_pVM == nullptr) return;
  auto destination = LoadReferenceValue(MakePooled<LExprValue>(*target));
  value = EvaluateOperand(std::move(value));
  destination = CastExprTo(std::move(destination),
                           LType(LType::typeObject, 0, m_pVM->GetPointerClassAs(LType(LType::typeObject, 0, structure))),
                           false);
  value = CastExprTo(std::move(value),
                     LType(LType::typeObject, 0,
                           m_pVM->GetPointerClassAs(LType(LType::typeObject, LType::modConst, structure))),
                     false);
  if (m_nPendingError != 0) return;
  const uint64_t size = LType(LType::typeObject, 0, structure).GetSizeOf();
  if (IsFetchAddrDerived(*destination) || IsFetchAddrDerived(*value)) {
    // Raw addresses are copied only through pointer objects, whose windows are checked.
    OnError(kStructureThroughFetchAddr, target->m_type.GetTypeName().c_str(), U"=");
    return;
  }
  auto result = CompileOperatorCall(LType(LType::typeInt64), MakeAddressOf(std::move(destination)),
                                    MakeAddressOf(std::move(value)), kOpAssign,
                                    &LStructureClass::CopyPointerStructure, size, nullptr);
  result.reset();
}

}  // namespace Sorvath
