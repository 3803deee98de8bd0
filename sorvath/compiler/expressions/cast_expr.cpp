#include <bit>
#include <cmath>

#include "sorvath/classes/builtin_operators.h"
#include "sorvath/classes/l_class.h"
#include "sorvath/classes/l_object_classes.h"
#include "sorvath/classes/l_prototype.h"
#include "sorvath/objects/l_enumerative_class.h"
#include "sorvath/objects/l_function_obj.h"
#include "sorvath/objects/l_number_obj.h"
#include "sorvath/objects/l_string_obj.h"
#include "sorvath/compiler/codegen/operand_forms.h"
#include "sorvath/compiler/codegen/codegen_errors.h"
#include "sorvath/compiler/expressions/primitive_words.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/compiler/operator_table.h"
#include "sorvath/types/l_expr_value.h"
#include "sorvath/vm/l_opcode.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

using namespace codegen_errors;

namespace {

constexpr uint32_t kNotMemoryReference = 119;
constexpr uint32_t kNoFittingFunction = 102;
constexpr uint32_t kSeveralCandidates = 104;
constexpr uint32_t kCannotConvert = 124;
constexpr uint32_t kConstantCannotConvert = 125;
constexpr uint32_t kImplicitConversion = 165;
constexpr uint32_t kAccessBits = LType::modAccessMask;

// The machine holds a float in a double word; a written conversion to float rounds the word
// to float's precision, as the folded constant is rounded.
uint64_t OpRoundToFloat(uint64_t word, uint64_t, uint64_t) {
  return std::bit_cast<uint64_t>(static_cast<double>(static_cast<float>(std::bit_cast<double>(word))));
}

bool IsUnsignedKind(int32_t kind) {
  return kind == LType::typeUint8 || kind == LType::typeUint16 || kind == LType::typeUint32 ||
         kind == LType::typeUint64;
}

// Only a ulong word above the signed range is a large number: a narrower unsigned word that
// reads negative came from arithmetic below zero and means that negative value.
bool ReadsUnsigned(const LExprValue &value) {
  return value.m_type.m_type == LType::typeUint64;
}

double OperandAsDouble(const LExprValue &value) {
  if (value.m_type.IsFloatKind()) return value.GetDouble();
  if (ReadsUnsigned(value)) return static_cast<double>(value.m_value);
  // A narrow unsigned word reads as the machine's unsigned conversion reads it: a literal that
  // kept its negative word in a bit operation ((uint)x ^ -7) gives what the run gives.
  if (IsUnsignedKind(value.m_type.m_type) && value.m_type.m_type != LType::typeBoolean)
    return static_cast<double>(value.m_value);
  if (value.m_type.m_type == LType::typeBoolean) return (value.m_value & 0xFF) != 0 ? 1.0 : 0.0;
  return static_cast<double>(value.GetInt());
}

// Whether an integer word of kind `from` may lie outside the range of kind `to`: every value
// of a narrower signed kind fits a wider signed one, and of a narrower unsigned kind a wider
// kind of either sign.
bool CutCanChange(int32_t from, int32_t to) {
  const uint32_t fromBytes = LType::PrimitiveSizeOf(from);
  const uint32_t toBytes = LType::PrimitiveSizeOf(to);
  // A 64-bit target keeps every bit of the word.
  if (from == to || to == LType::typeBoolean || fromBytes == 0 || toBytes == 0 || toBytes >= 8) return false;
  if (from == LType::typeBoolean) return false;
  if (IsUnsignedKind(from)) return fromBytes >= toBytes;
  return IsUnsignedKind(to) || fromBytes > toBytes;
}

}  // namespace

uint64_t CutToKind(int32_t kind, uint64_t word) {
  const uint32_t bytes = LType::PrimitiveSizeOf(kind);
  if (kind == LType::typeBoolean) return word != 0 ? 1 : 0;
  if (bytes == 0 || bytes >= 8) return word;
  const unsigned bits = bytes * 8;
  const uint64_t mask = (uint64_t{1} << bits) - 1;
  word &= mask;
  if (!IsUnsignedKind(kind) && (word >> (bits - 1)) != 0) word |= ~mask;
  return word;
}

int32_t FoldedIntegerKind(int32_t kind, uint64_t word) {
  if (kind < LType::typeInt8 || kind >= LType::typeInt64 || CutToKind(kind, word) == word) return kind;
  return LExprValue::IntegerKindOf(static_cast<int64_t>(word));
}

namespace {

// Identical kind, class and flags; aliases are not compared.
bool SameType(const LType &a, const LType &b) {
  return a.m_type == b.m_type && a.m_pClass == b.m_pClass && a.m_accMod == b.m_accMod;
}

bool PrototypesMatch(const LPrototype &a, const LPrototype &b) {
  if (!SameType(a.m_typeReturn, b.m_typeReturn) || a.IsConst() != b.IsConst()) return false;
  const auto &x = a.m_argList.m_vecArgTypes;
  const auto &y = b.m_argList.m_vecArgTypes;
  if (x.size() != y.size()) return false;
  for (size_t i = 0; i < x.size(); ++i) {
    if (!SameType(x[i], y[i])) return false;
  }
  return true;
}

// Whether a member chain (a base followed by offsets) starts from a pointer.
bool MemberChainEndsAtPointer(const LExprValue &value) {
  const LExprValue *base = &value;
  while (base->m_exprForm == LExprValue::exprMember && base->m_spFirst) base = base->m_spFirst.get();
  return base->m_type.IsPointer();
}

bool IsFunctionTarget(const LType &type) {
  return type.m_type == LType::typeFunction || (!type.IsPrimitive() && type.Family() == LType::typeFunction);
}

}  // namespace

std::shared_ptr<LExprValue> LCompiler::CastToFunctionType(std::shared_ptr<LExprValue> value, const LType &type) {
  auto *functionClass = dynamic_cast<LFunctionClass *>(type.GetClass());
  const LPrototype *target = functionClass != nullptr ? functionClass->m_spPrototype.get() : nullptr;
  auto functionValue = [&](LFunctionObj *function) {
    auto result = MakePooled<LExprValue>();
    result->m_type = type;
    result->m_pObject = LObjPtr(function);
    result->m_value = reinterpret_cast<uintptr_t>(function);
    result->m_bConstExpr = true;
    return result;
  };
  // One overload of a name, or of a class's methods, chosen by the target's prototype.
  auto choose = [&](const std::vector<LFunctionObj *> &candidates, const char32_t *name, bool named) {
    if (target != nullptr) {
      for (LFunctionObj *f : candidates) {
        // A method needs its this: a function type without one would call it on nothing.
        if (f != nullptr && f->m_spPrototype && PrototypesMatch(*f->m_spPrototype, *target) &&
            (f->m_spPrototype->m_pThisClass == nullptr || target->m_pThisClass != nullptr)) {
          return functionValue(f);
        }
      }
      OnError(kNoFittingFunction, named ? name : nullptr, type.GetTypeName().c_str());
      return value;
    }
    if (candidates.size() > 1) OnError(kSeveralCandidates, named ? name : nullptr, nullptr);
    return candidates.empty() || candidates[0] == nullptr ? value : functionValue(candidates[0]);
  };
  if (value->m_exprForm == LExprValue::exprFunction) {
    const std::vector<LObjPtr> *list = value->m_spFuncList ? value->m_spFuncList.get() : value->m_pFuncList;
    std::vector<LFunctionObj *> candidates;
    if (list != nullptr) {
      for (const LObjPtr &f : *list) candidates.push_back(dynamic_cast<LFunctionObj *>(f.Get()));
    }
    const LString name = !candidates.empty() && candidates[0] != nullptr ? candidates[0]->m_name : LString();
    return choose(candidates, name.c_str(), true);
  }
  if (value->m_exprForm == LExprValue::exprVirtualFunction && value->m_pVirtClass != nullptr &&
      value->m_pVirtFunc != nullptr) {
    std::vector<LFunctionObj *> candidates;
    for (size_t slot : *value->m_pVirtFunc) candidates.push_back(value->m_pVirtClass->m_vtable.GetFunctionAt(slot));
    return choose(candidates, nullptr, false);
  }
  if (value->m_exprForm == LExprValue::exprOperator) {
    OnError(kCannotConvert, U"operator", type.GetTypeName().c_str());
    return value;
  }
  if (auto *function = dynamic_cast<LFunctionObj *>(value->m_pObject.Get())) {
    if (target != nullptr && (!function->m_spPrototype || !PrototypesMatch(*function->m_spPrototype, *target))) {
      OnError(kCannotConvert, value->m_type.GetTypeName().c_str(), type.GetTypeName().c_str());
      return value;
    }
    return functionValue(function);
  }
  if (value->m_type.IsPrimitive() || value->m_pObject) {
    OnError(kCannotConvert, value->m_type.GetTypeName().c_str(), type.GetTypeName().c_str());
    return value;
  }
  auto none = MakePooled<LExprValue>();
  none->m_type = type;
  none->m_bConstExpr = true;
  return none;
}

std::shared_ptr<LExprValue> LCompiler::CastExprTo(std::shared_ptr<LExprValue> value,
                                                  const LType &type, bool explicitCast, bool storeNarrows) {
  if (!value) return value;
  // A value already of the plain primitive type asked for (the most of what is cast: the
  // operands and stores of every expression) is that value, as the steps below would find.
  if (IsAlreadyOfType(*value, type)) return value;
  if (IsFunctionTarget(type) && value->IsConstExpr() && value->m_exprForm != LExprValue::exprNamespace &&
      !(SameType(value->m_type, type) && value->m_exprForm == LExprValue::exprValue)) {
    return CastToFunctionType(std::move(value), type);
  }
  LClass *aliasClass = type.m_pAlias ? type.m_pAlias->m_pClass : nullptr;
  if (auto *enumeration = dynamic_cast<LEnumerativeClass *>(aliasClass)) {
    const bool same = value->m_type.m_pAlias && value->m_type.m_pAlias->m_pClass == enumeration;
    const bool member = value->IsConstExpr() && value->m_exprForm == LExprValue::exprValue &&
                        enumeration->IsEnumerativeValue(static_cast<const LValue &>(*value));
    if (!same && !member) {
      OnWarning(kImplicitConversion, 2, value->m_type.GetTypeName().c_str(), type.GetTypeName().c_str());
    }
  }
  auto result = CastExprToKind(std::move(value), type, explicitCast, storeNarrows);
  if (aliasClass == nullptr || !result || m_nPendingError != 0) return result;
  // The target's alias names the value's type from here on.
  if (result->m_bLocalVar) result = PushValueCopy(std::move(result));
  else if (!IsOnlyReference(result)) result = MakePooled<LExprValue>(*result);
  result->m_type.m_pAlias = type.m_pAlias;
  return result;
}

std::shared_ptr<LExprValue> LCompiler::CastExprToKind(std::shared_ptr<LExprValue> value,
                                                      const LType &type, bool explicitCast, bool storeNarrows) {
  if (!value) return value;
  // Memory reached through a raw address is read first: the value read is a plain one.
  if ((value->m_exprForm == LExprValue::exprVariable || value->m_exprForm == LExprValue::exprPointerElement) &&
      ReadsThroughFetchAddr(*value)) {
    value = LoadReferenceValue(std::move(value));
  }
  auto refuse = [&](uint32_t code) {
    OnError(code, value->m_type.GetTypeName().c_str(), type.GetTypeName().c_str());
    return value;
  };
  const int code = value->m_type.CanImplicitCastTo(type);
  if (code == 0) return refuse(kCannotConvert);
  if (ReadsThroughFetchAddr(*value) && (type.m_accMod & LType::modFetchAddr) == 0) {
    return refuse(kCannotConvert);
  }
  if (value->m_type.m_type == type.m_type && value->m_type.m_pClass == type.m_pClass &&
      value->m_type.m_accMod == type.m_accMod) {
    return value;
  }
  bool constant = IsConstant(*value);
  if (!explicitCast && code >= 10 && !(constant && code == 15)) {
    OnWarning(kImplicitConversion, code <= 18 ? 2 : 1, value->m_type.GetTypeName().c_str(),
              type.GetTypeName().c_str());
  }
  if (code == 4) {
    // A data array stands for the pointer to its first element.
    auto pointer = value->m_bLocalVar ? MakePointerValue(value) : DecayToPointer(MakePooled<LExprValue>(*value));
    if (pointer->m_type.IsDataArray()) return refuse(kCannotConvert);
    return CastExprTo(std::move(pointer), type, false);
  }
  if (code == 6) {
    auto pointer = ConvertToPointer(std::move(value));
    if (!pointer->m_type.IsPointer()) return pointer;
    return CastExprTo(std::move(pointer), type, explicitCast);
  }
  if (code == 5 || code == 14) {
    // The address of the value in memory, converted again.
    const bool memory = value->m_bLocalVar || value->m_exprForm == LExprValue::exprVariable ||
                        value->m_exprForm == LExprValue::exprPointerElement;
    if (!memory) {
      OnError(kNotMemoryReference, nullptr, nullptr);
      return value;
    }
    auto address = MakePointerValue(value->m_bLocalVar ? value : MakePooled<LExprValue>(*value));
    if (address->m_type.CanImplicitCastTo(type) == 0 || address->m_type.IsPrimitive() ||
        address->m_type.IsStructure()) {
      return refuse(kCannotConvert);
    }
    return CastExprTo(std::move(address), type, explicitCast);
  }
  if (value && MayNeedLoad(*value)) value = LoadReferenceValue(std::move(value));
  constant = IsConstant(*value);
  auto retype = [&](std::shared_ptr<LExprValue> v) {
    if (v->m_bConstExpr && !IsOnlyReference(v)) v = MakePooled<LExprValue>(*v);
    const uint32_t access = (v->m_type.m_accMod | type.m_accMod) & kAccessBits;
    v->m_type = type;
    v->m_type.m_accMod = (type.m_accMod & ~kAccessBits) | access;
    return v;
  };
  if (type.m_type == LType::typeBoolean && code != 1 && code != 2) {
    return ConvertToBoolean(std::move(value));
  }
  switch (code) {
    case 1:
    case 2:
      return retype(std::move(value));
    case 15:
    case 17:
    case 19: {
      LClass *target = type.GetClass();
      if (target == nullptr && m_pVM != nullptr) target = m_pVM->m_pObjectClass;
      if (constant) {
        // Folded as the run-time cast computes it: the object's own class cast, which converts
        // (an empty Map to Map<Integer>, a number to its text) as well as testing.
        LObject *object = value->m_pObject.Get();
        if (object == nullptr || target == nullptr) return retype(std::move(value));
        LObjPtr cast = LObjPtr::Adopt(object->CastClassTo(target));
        ReportConstEvalException();
        if (!cast) return refuse(kConstantCannotConvert);
        if (cast.Get() == object) return retype(std::move(value));
        return retype(MakeConstObject(cast.Get()));
      }
      value = EvaluateToStack(std::move(value));
      const int64_t z = GetStackOffset(value.get());
      if (z < 0) {
        OnError(kNotOnStack, nullptr, nullptr);
        return value;
      }
      if (z + 1 > 255) {
        OnError(kTooComplex, nullptr, nullptr);
        return value;
      }
      const auto address = static_cast<int64_t>(reinterpret_cast<uintptr_t>(target));
      // The result replaces the operand in its entry; the operand's own reference goes.
      AddCode(opCastObject, static_cast<int>(z), 0, 0, 0, &address);
      AddCode(opRelease, static_cast<int>(z + 1));
      AddCode(opMove, 0, static_cast<int>(z + 1), 0, 1);
      return retype(std::move(value));
    }
    case 3:
    case 16:
    case 18:
    case 20:
      return CastPointerValue(std::move(value), type, explicitCast);
    case 7:
    case 11:
      return BoxValue(std::move(value), type, code == 11);
    case 8:
      return UnboxValue(std::move(value), type);
    case 9:
    case 10: {
      if (!type.IsPrimitive()) break;
      const bool toFloat = type.IsFloatKind();
      if (constant) {
        uint64_t word;
        if (toFloat) {
          double d = OperandAsDouble(*value);
          if (type.m_type == LType::typeFloat) d = static_cast<double>(static_cast<float>(d));
          word = std::bit_cast<uint64_t>(d);
        } else if (value->m_type.IsFloatKind()) {
          const double d = value->GetDouble();
          word = CutToKind(type.m_type, IsUnsignedKind(type.m_type)
                                            ? DoubleToUInt64(d)
                                            : static_cast<uint64_t>(DoubleToInt64(d)));
        } else {
          word = CutToKind(type.m_type, value->m_value);
        }
        // A literal converted where it is written is held by nothing else: it takes the word.
        if (IsPlainValueHeldOnce(value) && !value->m_bNoClone && !value->m_bLocalVar &&
            value->m_pObject.Get() == nullptr) {
          value->m_type = type;
          value->m_value = word;
          value->m_bConstExpr = true;
          return value;
        }
        auto folded = LExprValue::MakePrimitive(type.m_type, word, true);
        folded->m_type = type;
        return folded;
      }
      value = EvaluateToStack(std::move(value));
      const int64_t y = GetStackOffset(value.get());
      if (y < 0) {
        OnError(kNotOnStack, nullptr, nullptr);
        return value;
      }
      const bool fromFloat = value->m_type.IsFloatKind();
      int opcode = -1;
      if (!toFloat && fromFloat) opcode = IsUnsignedKind(type.m_type) ? opDoubleToUInt : opDoubleToInt;
      if (toFloat && !fromFloat) {
        opcode = IsUnsignedKind(value->m_type.m_type) ? opUIntToDouble : opIntToDouble;
      }
      if (opcode >= 0) {
        if (y > 255) {
          OnError(kTooComplex, nullptr, nullptr);
          return value;
        }
        AddCode(opcode, static_cast<int>(y), static_cast<int>(y));
      }
      // The integer word is cut to the target's width as a folded constant is, so that a
      // converted value compares, prints and computes as the same value written as a constant.
      const int32_t wordKind = fromFloat ? (opcode == opDoubleToUInt ? LType::typeUint64 : LType::typeInt64)
                                     : value->m_type.m_type;
      if (!toFloat && code == 10 && !storeNarrows && CutCanChange(wordKind, type.m_type)) {
        const uint32_t access = value->m_type.m_accMod;
        value = EvaluateToStack(CutWordToKind(std::move(value), type.m_type));
        if (m_nPendingError != 0) return value;
        value->m_type.m_accMod = access;
      }
      if (type.m_type == LType::typeFloat && value->m_type.m_type != LType::typeFloat && !storeNarrows) {
        const uint32_t access = value->m_type.m_accMod;
        value->m_type = LType(LType::typeDouble, access);
        value = CompileOperatorCall(LType(LType::typeDouble), std::move(value), LExprValue::MakeInteger(0), kOpAdd,
                                    &OpRoundToFloat, 0, nullptr);
        if (m_nPendingError != 0) return value;
        value->m_type.m_accMod = access;
      }
      const uint32_t flags = value->m_type.m_accMod;
      value->m_type = type;
      value->m_type.m_accMod = flags;
      return value;
    }
    default:
      break;
  }
  return refuse(kCannotConvert);
}

std::shared_ptr<LExprValue> LCompiler::CastWrittenTo(std::shared_ptr<LExprValue> value, const LType &type,
                                                     bool explicitCast) {
  if (!value) return value;
  // An integer kind of another sign but no narrower (int to uint, byte to ushort) converts
  // without a cut where the machine meets kinds; where the program writes the conversion it
  // is cut as the constant is, so that (uint)i of an i holding -1 is 4294967295.
  const int32_t from = value->m_type.m_type;
  const bool signChange = type.IsPrimitive() && value->m_type.IsPrimitive() && !type.IsFloatKind() &&
                          !value->m_type.IsFloatKind() && value->m_type.CanImplicitCastTo(type) == 9 &&
                          CutCanChange(from, type.m_type);
  // A computed value cast to its own narrow kind is cut too: arithmetic and returns leave the
  // whole word in a narrow kind (two ints of 65536 multiply to 2^32 until stored), and (int)(i * j)
  // is to give what the same cast of the folded constants gives. Variables hold stored words.
  const bool ownKind = type.IsIntegerKind() && from == type.m_type && LType::PrimitiveSizeOf(from) < 8 &&
                       !value->m_bLocalVar && value->m_exprForm == LExprValue::exprValue && !IsConstant(*value);
  auto result = CastExprTo(std::move(value), type, explicitCast);
  // A structure written as cast to a pointer is that pointer: a subscript indexes memory.
  if (result && !type.IsPrimitive() && type.IsPointer()) result->m_bStructureStorage = false;
  // An integer constant cast to a kind is of that kind from here on, as a variable of it.
  if (result && type.IsIntegerKind() && result->m_type.IsIntegerKind() && IsConstant(*result) &&
      !result->m_bKindWritten && m_nPendingError == 0) {
    if (!IsOnlyReference(result)) result = MakePooled<LExprValue>(*result);
    result->m_bKindWritten = true;
  }
  // A constant already of the kind may hold a word past it (a literal keeps its word where it
  // meets a narrow kind: (uint)3000000000 ^ -32768): the cast gives the kind's value, as it
  // does to the same value computed.
  if (result && type.IsIntegerKind() && from == type.m_type && IsConstant(*result) && !result->m_bLocalVar &&
      result->m_exprForm == LExprValue::exprValue && m_nPendingError == 0 &&
      CutToKind(type.m_type, result->m_value) != result->m_value) {
    if (!IsOnlyReference(result)) result = MakePooled<LExprValue>(*result);
    result->m_value = CutToKind(type.m_type, result->m_value);
  }
  if (!(signChange || ownKind) || !result || m_nPendingError != 0 || IsConstant(*result)) return result;
  const LType converted = result->m_type;
  result = EvaluateToStack(CutWordToKind(std::move(result), converted.m_type));
  if (m_nPendingError == 0) result->m_type = converted;
  return result;
}

std::shared_ptr<LExprValue> LCompiler::CutWordToKind(std::shared_ptr<LExprValue> value, int32_t kind) {
  const uint32_t bits = LType::PrimitiveSizeOf(kind) * 8;
  // Worked on as a signed 64-bit word, so that the shift back spreads the sign.
  value->m_type = LType(LType::typeInt64, value->m_type.m_accMod & kAccessBits);
  if (IsUnsignedKind(kind)) {
    return CompileBinaryOperator(std::move(value), kOpAnd,
                                 LExprValue::MakeInteger(static_cast<int64_t>((uint64_t{1} << bits) - 1)));
  }
  return CompileOperatorCall(LType(LType::typeInt64), std::move(value), LExprValue::MakeInteger(64 - bits), kOpShr,
                             &OpSignFromWidth, 0, nullptr);
}

std::shared_ptr<LExprValue> LCompiler::CutToItsKind(std::shared_ptr<LExprValue> value, const LType &type) {
  if (!value || m_nPendingError != 0 || IsConstant(*value) || !type.IsIntegerKind() ||
      LType::PrimitiveSizeOf(type.m_type) >= 8) {
    return value;
  }
  auto cut = EvaluateToStack(CutWordToKind(std::move(value), type.m_type));
  if (m_nPendingError == 0) cut->m_type = type;
  return cut;
}

std::shared_ptr<LExprValue> LCompiler::CastPointerValue(std::shared_ptr<LExprValue> value, const LType &type,
                                                        bool explicitCast) {
  const uint32_t access = (value->m_type.m_accMod | type.m_accMod) & kAccessBits;
  if (!type.IsPointer()) {
    value = MakeAddressOf(std::move(value));
    if (value->m_bConstExpr && !IsOnlyReference(value)) value = MakePooled<LExprValue>(*value);
    value->m_type = type;
    value->m_type.m_accMod = (type.m_accMod & ~kAccessBits) | access;
    return value;
  }
  // A structure's base sits at an offset inside it: the pointer moves by it.
  const auto *from = dynamic_cast<const LStructureClass *>(PointedTypeOf(value->m_type).GetClass());
  const auto *to = dynamic_cast<const LStructureClass *>(PointedTypeOf(type).GetClass());
  int64_t offset = 0;
  if (from != nullptr && to != nullptr && from != to) {
    auto down = from->m_mapBaseOffsets.find(to);
    auto up = to->m_mapBaseOffsets.find(from);
    if (down != from->m_mapBaseOffsets.end()) offset = static_cast<int64_t>(down->second);
    else if (up != to->m_mapBaseOffsets.end()) offset = -static_cast<int64_t>(up->second);
  }
  LType result = type;
  result.m_accMod = value->m_type.m_accMod;
  if (offset != 0) {
    auto moved = MakePooled<LExprValue>();
    moved->m_type = result;
    moved->SetMemberOf(std::move(value), LExprValue::MakeInteger(offset));
    return explicitCast ? CheckPointerValue(std::move(moved)) : moved;
  }
  // Only a pointer plus offsets is checked: a member reached through an object (a data array
  // of a class's instance) has the object's own layout and converts as implicitly.
  if (explicitCast && value->m_exprForm == LExprValue::exprMember && MemberChainEndsAtPointer(*value)) {
    auto retyped = MakePooled<LExprValue>(*value);
    retyped->m_type = result;
    return CheckPointerValue(std::move(retyped));
  }
  // A pointer worked out at run time (pointer arithmetic, a call's result) is checked where it
  // lands, as a moved pointer is; a raw fetch_addr address was checked when it was fetched.
  if (explicitCast && value->m_exprForm == LExprValue::exprValue && !value->m_bConstExpr && !value->m_bLocalVar &&
      !IsFetchAddrDerived(*value) && GetStackOffset(value.get()) >= 0) {
    value->m_type = result;
    return CheckPointerValue(std::move(value));
  }
  if (value->m_bConstExpr && !IsOnlyReference(value)) value = MakePooled<LExprValue>(*value);
  if (value->m_bLocalVar) {
    // The variable itself keeps its type: the value read from it is retyped.
    value = PushValueCopy(std::move(value));
  }
  value->m_type = result;
  return value;
}

std::shared_ptr<LExprValue> LCompiler::BoxValue(std::shared_ptr<LExprValue> value, const LType &type,
                                                bool toString) {
  if (m_pVM == nullptr) return value;
  const bool fromFloat = value->m_type.IsFloatKind();
  if (value->IsConstExpr()) {
    LObjPtr made;
    if (toString) {
      LString text;
      if (fromFloat) {
        LDoubleObj(m_pVM->m_pDoubleClass, value->GetDouble()).ToString(text);
      } else {
        // The signed text of the word, as the boxed Integer prints it at run time: a ulong
        // above the signed range reads negative both ways.
        text = LString::IntegerOf(value->GetInt(), 0, 10);
      }
      made = LObjPtr::Adopt(new LStringObj(m_pVM->m_pStringClass, std::move(text)));
    } else if (type.IsDoubleObj()) {
      made = LObjPtr::Adopt(new LDoubleObj(m_pVM->m_pDoubleClass, OperandAsDouble(*value)));
    } else {
      const int64_t v = fromFloat ? DoubleToInt64(value->GetDouble()) : value->GetInt();
      made = LObjPtr::Adopt(new LIntegerObj(m_pVM->m_pIntegerClass, v));
    }
    auto constant = MakePooled<LExprValue>();
    constant->m_type = LType(LType::typeObject, 0, made->GetClass());
    constant->m_pObject = made;
    constant->m_value = reinterpret_cast<uintptr_t>(made.Get());
    constant->m_bConstExpr = true;
    return constant;
  }
  const bool toDouble = !toString && type.IsDoubleObj();
  // Integers box as Integer; a Double target takes the operand as a double.
  const bool asDouble = toString ? fromFloat : toDouble;
  if (asDouble && !fromFloat) value = CastExprTo(std::move(value), LType(LType::typeDouble), true);
  value = EvaluateToStack(std::move(value));
  const int64_t at = GetStackOffset(value.get());
  if (at < 0) {
    OnError(kNotOnStack, nullptr, nullptr);
    return value;
  }
  if (at > 255) {
    OnError(kTooComplex, nullptr, nullptr);
    return value;
  }
  value.reset();
  AddCode(asDouble ? opNewDouble : opNewInteger, static_cast<int>(at));
  auto boxed = MakePooled<LExprValue>();
  boxed->m_type = LType(LType::typeObject, 0, asDouble ? m_pVM->m_pDoubleClass : m_pVM->m_pIntegerClass);
  PushStack(boxed);
  RegisterObjectEntry(boxed);
  if (!toString) return boxed;
  const int64_t b = GetStackOffset(boxed.get());
  if (b < 0 || b > 255) {
    OnError(kTooComplex, nullptr, nullptr);
    return boxed;
  }
  AddCode(opObjectToString, static_cast<int>(b));
  auto text = MakePooled<LExprValue>();
  text->m_type = LType(LType::typeObject, 0, m_pVM->m_pStringClass);
  PushStack(text);
  RegisterObjectEntry(text);
  return text;
}

std::shared_ptr<LExprValue> LCompiler::UnboxValue(std::shared_ptr<LExprValue> value, const LType &type) {
  const bool toFloat = type.IsFloatKind();
  if (!type.IsPrimitive()) {
    OnError(kCannotConvert, value->m_type.GetTypeName().c_str(), type.GetTypeName().c_str());
    return value;
  }
  if (value->IsConstExpr()) {
    LObject *object = value->m_pObject.Get();
    if (toFloat) {
      double d = 0;
      if (object != nullptr) object->AsDouble(d);
      auto folded = LExprValue::MakePrimitive(type.m_type, 0, true);
      folded->SetDouble(type.m_type == LType::typeFloat ? static_cast<double>(static_cast<float>(d)) : d);
      return folded;
    }
    int64_t v = 0;
    if (object != nullptr) object->AsInteger(v);
    return CastExprTo(LExprValue::MakeInteger(v), type, true);
  }
  auto result = PushPrimitiveConst(toFloat ? LType::typeDouble : LType::typeInt64, 0);
  value = EvaluateToStack(std::move(value));
  const int64_t o = GetStackOffset(value.get());
  const int64_t r = GetStackOffset(result.get());
  if (o < 0 || r < 0) {
    OnError(kNotOnStack, nullptr, nullptr);
    return result;
  }
  if (o > 255 || r > 255) {
    OnError(kTooComplex, nullptr, nullptr);
    return result;
  }
  AddCode(toFloat ? opObjectToDouble : opObjectToInteger, static_cast<int>(o), static_cast<int>(r));
  // The integer read becomes the target's kind like any other integer.
  return CastExprTo(std::move(result), type, true);
}

}  // namespace Sorvath
