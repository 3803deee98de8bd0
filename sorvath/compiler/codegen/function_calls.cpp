#include <algorithm>
#include <mutex>

#include "sorvath/classes/builtin_operators.h"
#include "sorvath/classes/l_class.h"
#include "sorvath/classes/l_object_classes.h"
#include "sorvath/classes/l_prototype.h"
#include "sorvath/compiler/codegen/operand_forms.h"
#include "sorvath/compiler/codegen/codegen_errors.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/compiler/operator_table.h"
#include "sorvath/objects/l_function_obj.h"
#include "sorvath/text/l_string_parser.h"
#include "sorvath/types/l_expr_value.h"
#include "sorvath/types/l_local_var.h"
#include "sorvath/types/l_local_var_array.h"
#include "sorvath/objects/l_namespace.h"
#include "sorvath/types/stack_model.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_opcode.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

using namespace codegen_errors;

namespace {

constexpr uint32_t kNullPointer = 1;
constexpr uint32_t kNotAFunction = 52;
constexpr uint32_t kBadThis = 54;
constexpr uint32_t kConstObjectMethod = 95;
constexpr uint32_t kArgumentsDoNotFit = 98;
constexpr uint32_t kNoFunctionFits = 101;
constexpr uint32_t kMissingArgument = 103;
constexpr uint32_t kConstantCannotConvert = 125;
constexpr uint32_t kFetchAddrThis = 115;
constexpr uint32_t kFetchAddrArgument = 116;
constexpr uint32_t kCallDuringFetchAddr = 163;
constexpr uint32_t kDeprecated = 166;
constexpr uint32_t kArgumentsNotSeparated = 79;

bool IsFunctionType(const LType &type) {
  return type.m_type == LType::typeFunction || type.Family() == LType::typeFunction;
}

bool IsVoid(const LType &type) { return type.m_type == LType::typeObject && type.m_pClass == nullptr; }

LString ArgumentList(const std::vector<LType> &types) {
  LString text;
  for (size_t i = 0; i < types.size(); ++i) {
    if (i != 0) text.Append(LString(U","));
    text.Append(types[i].GetTypeName());
  }
  return text;
}

// A default of kind 11 with neither class nor object stands for none.
bool HasDefault(const LPrototype &prototype, size_t i) {
  if (i >= prototype.m_vecDefaults.size()) return false;
  const LValue &value = prototype.m_vecDefaults[i];
  return !(value.m_type.m_type == LType::typeObject && value.m_type.m_pClass == nullptr &&
           !value.m_pObject);
}

std::shared_ptr<LExprValue> DefaultValue(const LPrototype &prototype, size_t i) {
  auto value = MakePooled<LExprValue>();
  static_cast<LValue &>(*value) = prototype.m_vecDefaults[i].Clone();
  value->m_bConstExpr = true;
  return value;
}

class CurrentContext {
 public:
  explicit CurrentContext(LContext *context) : m_pSaved(LContext::t_pCurrent) {
    LContext::t_pCurrent = context;
  }
  ~CurrentContext() { LContext::t_pCurrent = m_pSaved; }
  CurrentContext(const CurrentContext &) = delete;
  CurrentContext &operator=(const CurrentContext &) = delete;

 private:
  LContext *m_pSaved;
};

}  // namespace

std::vector<LType> LCompiler::GetArgumentTypes(const std::vector<std::shared_ptr<LExprValue>> &arguments) {
  std::vector<LType> types;
  types.reserve(arguments.size());
  // The types of the values passed: a global or a member named as an argument carries its
  // declaration's modifiers, which would keep it from matching a parameter exactly.
  for (const auto &a : arguments) {
    types.push_back(a ? a->m_type : LType());
    types.back().m_accMod &= ~static_cast<uint32_t>(LType::modDeclarationMask);
  }
  return types;
}

std::shared_ptr<LExprValue> LCompiler::PrepareArgument(std::shared_ptr<LExprValue> value,
                                                       bool keepReference) {
  if (!value) return value;
  if (value->IsConstExpr()) {
    value = ResolveConstOperand(std::move(value));
    if (!keepReference && value->m_type.m_type >= LType::typeObject &&
        (value->m_type.m_accMod & LType::modFetchAddr) == 0) {
      value = PushValueCopy(std::move(value));
    }
    return value;
  }
  if (value->m_bLocalVar && !value->m_type.IsStructure() && !value->m_type.IsDataArray()) {
    auto *local = dynamic_cast<LLocalVar *>(value.get());
    if (local == nullptr || local->m_storage != LLocalVar::storagePointer) return value;
  }
  if (keepReference && value->m_exprForm == LExprValue::exprMember && !ReadsThroughFetchAddr(*value)) {
    // Re-based: the base and the whole offset each in an entry of their own.
    const LType type = value->m_type;
    std::shared_ptr<LExprValue> base = MakePooled<LExprValue>(*value);
    std::shared_ptr<LExprValue> index;
    const int64_t c = SumMemberOffsets(base, index, 0);
    if (!base->m_bLocalVar && !base->m_type.IsStructure() && !base->m_type.IsDataArray()) {
      base = EvaluateToStack(LoadReferenceValue(std::move(base)));
    }
    std::shared_ptr<LExprValue> offset = std::move(index);
    if (c != 0) {
      auto constant = PushPrimitiveConst(LType::typeInt64, static_cast<uint64_t>(c));
      offset = offset ? CompileBinaryOperator(std::move(offset), kOpAdd, std::move(constant)) : std::move(constant);
    }
    auto rebased = MakePooled<LExprValue>();
    rebased->m_type = type;
    rebased->SetMemberOf(std::move(base), offset ? EvaluateToStack(std::move(offset))
                                                 : PushPrimitiveConst(LType::typeInt64, 0));
    return rebased;
  }
  return PushValue(std::move(value));
}

std::shared_ptr<LExprValue> LCompiler::PushArgumentEntry(std::shared_ptr<LExprValue> value,
                                                         bool addReference) {
  if (!value) return value;
  if (value->IsConstExpr()) {
    if (value->m_type.m_type >= LType::typeObject) {
      return PushObjectConst(value->m_type, value->m_pObject.Get(), false,
                             value->m_bNoClone && value->m_bConstExpr);
    }
    return PushPrimitiveConst(value->m_type.m_type, value->m_value);
  }
  if (value->m_bLocalVar) {
    auto *local = dynamic_cast<LLocalVar *>(value.get());
    const int64_t slot = local != nullptr ? local->m_iSlot : -1;
    auto entry = MakePooled<LExprValue>(*value);
    entry->m_type.m_accMod &= ~static_cast<uint32_t>(LType::modConst);
    if (!AddCode(opLoadLocal, 0, 0, value->m_type.m_type, 0, &slot)) return entry;
    if (addReference && value->IsCountedObject()) AddCode(opAddRef, 0);
    PushStack(entry);
    return entry;
  }
  if (value->m_exprForm == LExprValue::exprMember && value->m_spFirst) {
    auto base = PushArgumentEntry(value->m_spFirst, false);
    // The offset counts bytes, through a raw address as through a pointer object: the
    // operator's factor is 1 either way (the register would hold 0 otherwise).
    const bool raw = value->m_type.m_type >= LType::typeObject && (value->m_type.m_accMod & LType::modFetchAddr) != 0;
    const int64_t one = 1;
    AddCode(opSetOperatorData, 0, 0, LType::typeInt64, 0, &one);
    const int64_t c = GetStackOffset(base.get());
    const int64_t b = GetStackOffset(value->m_spSecond.get());
    base.reset();
    if (m_spContext && !m_spContext->m_vecStack.empty()) PopEntries(m_spContext->m_vecStack, 1);
    auto entry = MakePooled<LExprValue>();
    entry->m_type = value->m_type;
    if (c < 0 || c > 255 || b < 0 || b > 255 || c + 1 > 255) {
      OnError(kTooComplex, nullptr, nullptr);
      return entry;
    }
    const auto function = static_cast<int64_t>(reinterpret_cast<uintptr_t>(raw ? &OpAddressOffset : &OpPointerOffset));
    AddCode(opBinaryOperator, static_cast<int>(c), static_cast<int>(b), 0, 0, &function);
    AddCode(opMove, 0, static_cast<int>(c + 1), 0, 1);
    PushStack(entry);
    return entry;
  }
  const int64_t depth = GetStackOffset(value.get());
  if (value->m_exprForm <= LExprValue::exprNamespace && depth >= 0) {
    auto entry = MakePooled<LExprValue>();
    entry->m_type = value->m_type;
    if (depth > 255) {
      OnError(kTooComplex, nullptr, nullptr);
      return value;
    }
    PushStack(entry);
    AddCode(opDuplicate, static_cast<int>(depth));
    if (addReference && entry->IsCountedObject()) AddCode(opAddRef, 0);
    return entry;
  }
  OnError(kNotOnStack, nullptr, nullptr);
  return value;
}

void LCompiler::PushCallArguments(const LPrototype &prototype, std::shared_ptr<LExprValue> self,
                                  std::vector<std::shared_ptr<LExprValue>> arguments) {
  if (prototype.m_pThisClass != nullptr) {
    if (!self) {
      OnError(kBadThis, nullptr, nullptr);
      return;
    }
    // A raw fetched address is no object a method could be called on.
    if (ReadsThroughFetchAddr(*self)) {
      OnError(kFetchAddrThis, self->m_type.GetTypeName().c_str(), nullptr);
      return;
    }
    // Taken before the cast: a cast to a this type without const drops the flag, and the
    // method would then change a const object (the compile-time call refuses it as well).
    const bool constSelf = (self->m_type.m_accMod & LType::modConst) != 0;
    self = CastExprTo(std::move(self),
                      ReferenceTypeOf(LType(LType::typeObject, 0, prototype.m_pThisClass),
                                      prototype.IsConst()),
                      false);
    if (m_nPendingError != 0) return;
    if ((constSelf || (self->m_type.m_accMod & LType::modConst) != 0) && !prototype.IsConst()) {
      OnError(kConstObjectMethod, nullptr, nullptr);
      return;
    }
    self = PrepareArgument(std::move(self), false);
  }
  const auto &types = prototype.m_argList.m_vecArgTypes;
  std::vector<std::shared_ptr<LExprValue>> kept;
  kept.reserve(std::max(arguments.size(), types.size()));
  for (size_t i = 0; i < arguments.size(); ++i) {
    auto a = CastExprTo(std::move(arguments[i]), i < types.size() ? types[i] : LType(), false);
    a = PrepareArgument(std::move(a), false);
    if (a && ReadsThroughFetchAddr(*a)) OnError(kFetchAddrArgument, a->m_type.GetTypeName().c_str(), nullptr);
    kept.push_back(std::move(a));
  }
  for (size_t i = arguments.size(); i < types.size(); ++i) {
    if (!HasDefault(prototype, i)) {
      OnError(kMissingArgument, nullptr, nullptr);
      return;
    }
    kept.push_back(PrepareArgument(CastExprTo(DefaultValue(prototype, i), types[i], false), false));
  }
  AddCode(opSetArgumentBase);
  std::vector<std::shared_ptr<LExprValue>> entries;
  if (prototype.m_pThisClass != nullptr) entries.push_back(PushArgumentEntry(std::move(self), false));
  for (auto &a : kept) entries.push_back(PushArgumentEntry(std::move(a), false));
}

void LCompiler::CheckFetchAddrInCall() {
  if (!m_spContext) return;
  // A fetched address stays valid only while nothing can move its memory; a call might.
  for (const CodeNest *nest = m_spContext->m_spNest.get(); nest != nullptr; nest = nest->m_spParent.get()) {
    if (!nest->m_spLocals) continue;
    for (const auto &[slot, local] : nest->m_spLocals->m_mapVars) {
      if (local && local->m_type.m_type >= LType::typeObject &&
          (local->m_type.m_accMod & LType::modFetchAddr) != 0) {
        OnWarning(kCallDuringFetchAddr, 1, nullptr, nullptr);
        return;
      }
    }
  }
}

std::shared_ptr<LExprValue> LCompiler::PushCallResult(const LPrototype &prototype) {
  const uint64_t n = CountFreeAtTop();
  if (n > 0) AddFreeStack(n);
  if (IsVoid(prototype.m_typeReturn) || m_nPendingError != 0) return LExprValue::MakeVoid();
  auto result = MakePooled<LExprValue>();
  result->m_type = prototype.m_typeReturn;
  PushStack(result);
  AddCode(opPushResult);
  RegisterObjectEntry(result);
  return result;
}

std::shared_ptr<LExprValue> LCompiler::EvaluateConstCall(std::shared_ptr<LExprValue> self,
                                                         LFunctionObj *function,
                                                         std::vector<std::shared_ptr<LExprValue>> arguments) {
  LContext context(m_pVM, 32);
  CurrentContext running(&context);
  // The callers have warned of a deprecated function already.
  const LPrototype &prototype = *function->m_spPrototype;
  std::vector<LValue> values;
  if (prototype.m_pThisClass != nullptr) {
    if (!self || !self->m_pObject) {
      OnError(kNullPointer, nullptr, nullptr);
      return LExprValue::MakeVoid();
    }
    // The call sees this as its own class sees it.
    LObjPtr cast = LObjPtr::Adopt(self->m_pObject->CastClassTo(prototype.m_pThisClass));
    if (!cast || context.m_bRaised) {
      OnError(kConstantCannotConvert, self->m_type.GetTypeName().c_str(),
              prototype.m_pThisClass->GetFullName().c_str());
      return LExprValue::MakeVoid();
    }
    if ((self->m_type.m_accMod & LType::modConst) != 0 && !prototype.IsConst()) {
      OnError(kConstObjectMethod, nullptr, nullptr);
      return LExprValue::MakeVoid();
    }
    values.emplace_back(LType(LType::typeObject, 0, cast->GetClass()), cast.Get());
  }
  const auto &types = prototype.m_argList.m_vecArgTypes;
  for (size_t i = 0; i < arguments.size(); ++i) {
    auto a = EvaluateOperand(CastExprTo(std::move(arguments[i]), i < types.size() ? types[i] : LType(), false));
    if (m_nPendingError != 0) break;
    if (!a || !a->IsConstExpr()) {
      OnError(kNotConstant, nullptr, nullptr);
      break;
    }
    values.push_back(static_cast<const LValue &>(*a));
  }
  for (size_t i = arguments.size(); i < types.size() && m_nPendingError == 0; ++i) {
    if (!HasDefault(prototype, i)) {
      OnError(kMissingArgument, nullptr, nullptr);
      break;
    }
    values.push_back(prototype.m_vecDefaults[i].Clone());
  }
  if (m_nPendingError != 0) return LExprValue::MakeVoid();
  LContext::CallResult result;
  try {
    result = context.SyncCallFunction(function, values.data(), values.size());
  } catch (const std::exception &) {
    // A native's own failure is the expression's failure, never the compiler's.
    OnError(kConstEvalException, function->m_name.c_str(), nullptr);
    return LExprValue::MakeVoid();
  }
  if (result.m_pException) {
    ReportException(result.m_pException.Get());
    return LExprValue::MakeVoid();
  }
  if (IsVoid(prototype.m_typeReturn)) return LExprValue::MakeVoid();
  auto constant = MakePooled<LExprValue>();
  constant->m_bConstExpr = true;
  constant->m_type = prototype.m_typeReturn;
  if (prototype.m_typeReturn.m_type >= LType::typeObject) {
    constant->m_pObject = result.m_valResult.m_pObject;
    constant->m_value = reinterpret_cast<uintptr_t>(constant->m_pObject.Get());
  } else {
    constant->m_type = LType(prototype.m_typeReturn.m_type);
    constant->m_value = result.m_valResult.m_value;
  }
  return constant;
}

std::shared_ptr<LExprValue> LCompiler::CallFunctionObject(std::shared_ptr<LExprValue> self,
                                                          LFunctionObj *function,
                                                          std::vector<std::shared_ptr<LExprValue>> arguments) {
  if (function == nullptr || !function->m_spPrototype) {
    OnError(kNullPointer, nullptr, nullptr);
    return LExprValue::MakeVoid();
  }
  const LPrototype &prototype = *function->m_spPrototype;
  const std::vector<LType> types = GetArgumentTypes(arguments);
  if (!prototype.IsCallableWith(types)) {
    OnError(kArgumentsDoNotFit, function->GetPrintName().c_str(), ArgumentList(types).c_str());
    return self ? self : LExprValue::MakeVoid();
  }
  // A constructor is named by its class.
  if ((prototype.m_accMod & LType::modDeprecated) != 0) {
    OnWarning(kDeprecated, 3, function->GetPrintName().c_str(), nullptr);
  }
  // A function of no class takes no this, whatever the caller has.
  if (prototype.m_pThisClass == nullptr) self.reset();
  bool constants = !self || self->IsConstExpr();
  for (const auto &a : arguments) constants = constants && a && a->IsConstExpr();
  if (function->m_bConstCall != 0 && constants) {
    return EvaluateConstCall(std::move(self), function, std::move(arguments));
  }
  PushCallArguments(prototype, std::move(self), std::move(arguments));
  if (m_nPendingError != 0) return LExprValue::MakeVoid();
  // A body that calls its own function holds no reference to it: the function owns this code,
  // and the hold would keep both alive for ever. Whoever runs the body holds the function.
  if (m_spContext && m_spContext->m_spCode && m_spContext->m_spCode != function->m_spCode &&
      m_spContext->m_spPrototype != function->m_spPrototype) {
    m_spContext->m_spCode->HoldObject(function);
  }
  const auto address = static_cast<int64_t>(reinterpret_cast<uintptr_t>(function));
  AddCode(opCall, 0, 0, 0, 0, &address);
  return PushCallResult(prototype);
}

std::shared_ptr<LExprValue> LCompiler::CompileCall(std::shared_ptr<LExprValue> self,
                                                   std::shared_ptr<LExprValue> callee,
                                                   std::vector<std::shared_ptr<LExprValue>> arguments) {
  if (!callee || !IsFunctionType(callee->m_type)) {
    OnError(kNotAFunction, nullptr, nullptr);
    return self ? self : LExprValue::MakeVoid();
  }
  const std::vector<LType> types = GetArgumentTypes(arguments);
  if (callee->m_exprForm == LExprValue::exprFunction) {
    const std::vector<LObjPtr> *candidates =
        callee->m_spFuncList ? callee->m_spFuncList.get() : callee->m_pFuncList;
    if (candidates != nullptr) {
      for (const LObjPtr &candidate : *candidates) {
        auto *function = dynamic_cast<LFunctionObj *>(candidate.Get());
        if (function != nullptr && function->m_spPrototype &&
            function->m_spPrototype->IsCallableWith(types)) {
          return CallFunctionObject(std::move(self), function, std::move(arguments));
        }
      }
      auto *first = candidates->empty() ? nullptr : dynamic_cast<LFunctionObj *>((*candidates)[0].Get());
      OnError(kNoFunctionFits, first != nullptr ? first->m_name.c_str() : nullptr,
              ArgumentList(types).c_str());
      return LExprValue::MakeVoid();
    }
  }
  if (callee->m_exprForm == LExprValue::exprBoundFunction && callee->m_spFirst && callee->m_spSecond) {
    return CompileCall(callee->m_spFirst, callee->m_spSecond, std::move(arguments));
  }
  if (callee->m_exprForm == LExprValue::exprVirtualFunction && callee->m_pVirtClass != nullptr &&
      callee->m_pVirtFunc != nullptr) {
    return CompileVirtualCall(std::move(self), callee->m_pVirtClass, *callee->m_pVirtFunc,
                              std::move(arguments));
  }
  if (callee->IsConstExpr() && callee->m_exprForm == LExprValue::exprValue) {
    return CallFunctionObject(std::move(self), dynamic_cast<LFunctionObj *>(callee->m_pObject.Get()),
                              std::move(arguments));
  }
  // A function object value: called through the prototype its class gives.
  auto *functionClass = dynamic_cast<LFunctionClass *>(callee->m_type.GetClass());
  const std::shared_ptr<LPrototype> prototype = functionClass != nullptr ? functionClass->m_spPrototype : nullptr;
  if (!prototype || !prototype->IsCallableWith(types)) {
    OnError(kArgumentsDoNotFit, nullptr, ArgumentList(types).c_str());
    return LExprValue::MakeVoid();
  }
  callee = PrepareArgument(std::move(callee), false);
  PushCallArguments(*prototype, std::move(self), std::move(arguments));
  if (m_nPendingError != 0) return LExprValue::MakeVoid();
  CheckFetchAddrInCall();
  auto entry = PushArgumentEntry(std::move(callee), false);
  entry.reset();
  if (!AddCode(opCallIndirect)) return LExprValue::MakeVoid();
  PopStack(1);
  return PushCallResult(*prototype);
}

bool LCompiler::ParseCallArguments(LStringParser &source, std::vector<std::shared_ptr<LExprValue>> &out,
                                   const std::vector<LNamespace *> *extra, const char32_t *closing) {
  if (source.CheckNextChars(closing) != 0) return true;
  std::u32string terminators = U",";
  terminators += closing;
  for (;;) {
    auto value = ParseExpression(source, extra, terminators.c_str(), 1);
    if (m_nPendingError != 0) return false;
    out.push_back(std::move(value));
    if (source.CheckNextChars(U",") != 0) {
      source.SkipIndex(1);
      // A comma may end the list: (a,) passes one argument.
      if (!source.SkipSpace() || source.CheckNextChars(closing) != 0) return true;
      continue;
    }
    if (source.CheckNextChars(closing) != 0) return true;
    // At the end of the text the caller reports the bracket left open.
    if (source.SkipSpace()) OnError(kArgumentsNotSeparated, nullptr, nullptr);
    return false;
  }
}

}  // namespace Sorvath
