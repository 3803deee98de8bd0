#include "sorvath/classes/builtin_operators.h"
#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>
#include <memory_resource>
#include <vector>

#include "sorvath/classes/l_class.h"
#include "sorvath/classes/l_prototype.h"
#include "sorvath/objects/l_enumerative_class.h"
#include "sorvath/objects/l_function_obj.h"
#include "sorvath/objects/l_namespace.h"
#include "sorvath/compiler/codegen/codegen_errors.h"
#include "sorvath/compiler/codegen/operand_forms.h"
#include "sorvath/compiler/expressions/primitive_words.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/compiler/operator_table.h"
#include "sorvath/types/l_expr_value.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

using namespace codegen_errors;

namespace {

constexpr uint32_t kUndefinedOperator = 92;
constexpr uint32_t kNotAssignable = 93;
constexpr uint32_t kConstOperand = 94;

const char32_t *OperatorText(int32_t op) {
  return op >= 0 && op < kOperatorCount ? s_OperatorTable[op].symbol : U"";
}

void PrimitiveTable(int32_t kind, const LBinaryOperatorDesc *&records, size_t &count) {
  if (kind == LType::typeFloat || kind == LType::typeDouble) {
    records = s_DoubleBinaryOperators;
    count = std::size(s_DoubleBinaryOperators);
  } else if (kind == LType::typeUint8 || kind == LType::typeUint16 || kind == LType::typeUint32 ||
             kind == LType::typeUint64) {
    records = s_ULongBinaryOperators;
    count = std::size(s_ULongBinaryOperators);
  } else {
    records = s_LongBinaryOperators;
    count = std::size(s_LongBinaryOperators);
  }
}

// The record of a primitive operator for a kind of operands. The tables are fixed, so each
// answer is searched for once.
const LBinaryOperatorDesc *PrimitiveOperator(int32_t op, int32_t kind) {
  constexpr int32_t kKinds = LType::typeDouble + 1;
  static const auto table = [] {
    std::array<std::array<const LBinaryOperatorDesc *, kKinds>, kOperatorCount> found{};
    for (int32_t o = 0; o < kOperatorCount; ++o) {
      for (int32_t k = 0; k < kKinds; ++k) {
        const LBinaryOperatorDesc *records = nullptr;
        size_t count = 0;
        PrimitiveTable(k, records, count);
        found[o][k] = LClass::FindBinaryOperatorIn(o, nullptr, LType(k), records, count, 1);
      }
    }
    return found;
  }();
  if (op >= 0 && op < kOperatorCount && kind >= 0 && kind < kKinds) return table[op][kind];
  const LBinaryOperatorDesc *records = nullptr;
  size_t count = 0;
  PrimitiveTable(kind, records, count);
  return LClass::FindBinaryOperatorIn(op, nullptr, LType(kind), records, count, 1);
}

bool IsUnsignedKind(int32_t kind) {
  return kind == LType::typeUint8 || kind == LType::typeUint16 || kind == LType::typeUint32 ||
         kind == LType::typeUint64;
}

bool IsNarrowInteger(int32_t kind) { return kind >= LType::typeInt8 && kind <= LType::typeUint32; }

// A signed operand met in a narrow unsigned kind (byte with ushort, short with uint): its
// negative word is no value of that kind until cut.
bool PromotionCanLeaveKind(int32_t from, int32_t kind) {
  return IsNarrowInteger(kind) && IsUnsignedKind(kind) && from >= LType::typeInt8 && from <= LType::typeInt64 &&
         !IsUnsignedKind(from);
}

// Whether the operator of two values of a narrow kind may give a word past that kind: sums,
// differences, products and left shifts carry out of the width, and a signed quotient of the
// smallest value by -1 too. The others stay inside it.
bool ResultCanLeaveKind(int32_t op, int32_t kind) {
  if (!IsNarrowInteger(kind)) return false;
  if (op == kOpAdd || op == kOpSub || op == kOpMul || op == kOpShl) return true;
  return op == kOpDiv && !IsUnsignedKind(kind);
}

// The int's or uint's own operation for the table's sum, difference and product; null for the
// others. Matched by the operator, so that the table's order picks nothing.
LBinaryOperatorFunction IntOperation(int32_t op, int32_t kind, const LBinaryOperatorDesc &found) {
  if ((kind != LType::typeInt32 && kind != LType::typeUint32) || found.m_pFunction.Get() != nullptr) return nullptr;
  const bool own = kind == LType::typeInt32;
  const LBinaryOperatorDesc *row = BinaryOperatorRow(own ? s_LongBinaryOperators : s_ULongBinaryOperators, op);
  if (row == nullptr || found.m_pfnFunc != row->m_pfnFunc) return nullptr;
  switch (op) {
    case kOpAdd: return own ? &OpIntAdd : &OpUIntAdd;
    case kOpSub: return own ? &OpIntSub : &OpUIntSub;
    case kOpMul: return own ? &OpIntMul : &OpUIntMul;
    default: return nullptr;
  }
}

}  // namespace

// byte and uint8 meet in short, short and uint16 in int, int and uint in long.
int32_t LCompiler::ArithmeticResultKind(int32_t a, int32_t b) {
  if (a == b) return a;
  if (a == LType::typeFloat || a == LType::typeDouble || b == LType::typeFloat ||
      b == LType::typeDouble) {
    return LType::typeDouble;
  }
  const int32_t low = std::min(a, b);
  const int32_t high = std::max(a, b);
  if (low + 1 == high && (low == LType::typeInt8 || low == LType::typeInt16 || low == LType::typeInt32)) {
    return high + 1;
  }
  return high;
}

// Promotion to the common kind is no narrowing the source wrote. A literal keeps its word
// (-20 - 1000 meets in uint16 and folds to -1020, a number as written); a run-time value, and a
// constant of a written kind, take the common kind's value.
std::shared_ptr<LExprValue> LCompiler::PromoteToKind(std::shared_ptr<LExprValue> value, int32_t kind,
                                                     bool asKindValue) {
  const LType common(kind);
  if (IsAlreadyOfType(*value, common)) return value;
  if (common.IsIntegerKind() && value->m_type.IsIntegerKind() && IsConstant(*value) &&
      value->m_exprForm == LExprValue::exprValue && value->m_pObject.Get() == nullptr) {
    // A constant of a written kind meets the common kind as a variable of that kind does, and
    // so does a literal that `asKindValue` says meets a value of the kind.
    const bool written = value->m_bKindWritten;
    const bool cut = (written || asKindValue) && PromotionCanLeaveKind(value->m_type.m_type, kind);
    auto promoted = LExprValue::MakePrimitive(kind, cut ? CutToKind(kind, value->m_value) : value->m_value, true);
    promoted->m_bKindWritten = written;
    return promoted;
  }
  const int32_t from = value->m_type.m_type;
  auto promoted = CastExprTo(std::move(value), common, true);
  // A signed run-time value met in a narrow unsigned kind holds that kind's value, as the
  // constant's conversion gives it, so the kind's division, shift and comparisons see it.
  if (promoted && PromotionCanLeaveKind(from, kind)) promoted = CutToItsKind(std::move(promoted), common);
  return promoted;
}

std::shared_ptr<LExprValue> LCompiler::CompileBinaryOperator(std::shared_ptr<LExprValue> left,
                                                             int32_t op,
                                                             std::shared_ptr<LExprValue> right,
                                                             const std::vector<LNamespace *> *extra) {
  if (left && MayResolveConstant(*left)) left = ResolveConstOperand(std::move(left));
  if (right && MayResolveConstant(*right)) right = ResolveConstOperand(std::move(right));
  if (!left || !right || op < 0 || op >= kOperatorCount) return LExprValue::MakeVoid();
  const char32_t *text = OperatorText(op);
  if (left->m_type.IsPrimitive() && right->m_type.IsPrimitive()) {
    // Numbers are no data arrays: nothing to refuse.
  } else if (left->m_type.IsDataArray()) {
    OnError(kUndefinedOperator, left->m_type.GetTypeName().c_str(), text);
  } else if (right->m_type.IsDataArray()) {
    OnError(kUndefinedOperator, right->m_type.GetTypeName().c_str(), text);
  }
  if (m_nPendingError != 0) return LExprValue::MakeVoid();

  if (right->m_type.m_type >= LType::typeObject) {
    if (auto called = CallNamespaceOperator(left, op, right, extra)) return called;
  }
  if (op == kOpAssign) {
    StoreValue(left, std::move(right), false);
    return left;
  }
  if (left->m_type.m_type >= LType::typeObject) {
    if (left->m_type.IsPointer()) return CompilePointerOperator(std::move(left), op, std::move(right));
    if (left->m_type.IsStructure() && (left->m_exprForm == LExprValue::exprVariable ||
                                       left->m_exprForm == LExprValue::exprPointerElement ||
                                       (left->m_bLocalVar && left->m_exprForm == LExprValue::exprValue))) {
      return CompileStructureOperator(std::move(left), op, std::move(right));
    }
    return CompileObjectOperator(std::move(left), op, std::move(right));
  }
  if (op == kOpAdd && right->m_type.m_type >= LType::typeObject &&
      (right->m_type.IsString() || right->m_type.IsStringBuf()) && m_pVM != nullptr) {
    // A number before a text joins it as its own text.
    left = CastExprTo(std::move(left), LType(LType::typeObject, 0, m_pVM->m_pStringClass), false);
    return CompileBinaryOperator(std::move(left), op, std::move(right), nullptr);
  }

  if (op == kOpStore) {
    StoreValue(left, std::move(right), false);
    return left;
  }
  if (right->m_type.m_type >= LType::typeObject) {
    if (right->m_type.IsInteger()) {
      right = CastExprTo(std::move(right), LType(LType::typeInt64), false);
    } else if (right->m_type.IsDoubleObj()) {
      right = CastExprTo(std::move(right), LType(LType::typeDouble), false);
    } else {
      LString second(text);
      second.Append(LString(U"("));
      second.Append(right->m_type.GetTypeName());
      second.Append(LString(U")"));
      OnError(kUndefinedOperator, left->m_type.GetTypeName().c_str(), second.c_str());
      return LExprValue::MakeVoid();
    }
    if (!right) return LExprValue::MakeVoid();
  }

  std::shared_ptr<LExprValue> target;
  const int32_t base = s_OperatorTable[op].baseOperator;
  if ((s_OperatorTable[op].flags & OperatorDesc::flagModifies) != 0 && base >= 0) {
    if ((left->m_type.m_accMod & LType::modConst) != 0) OnError(kConstOperand, text, nullptr);
    if (!left->IsAddressable() || left->IsConstExpr()) OnError(kNotAssignable, text, nullptr);
    target = left;
    op = base;
    left = PushValueCopy(std::move(left));
  }

  // Flags of one enumeration joined by "&" or "|" stay of that enumeration.
  std::shared_ptr<LType::Alias> alias;
  if ((op == kOpAnd || op == kOpOr) && left->m_type.IsIntegerKind() && right->m_type.IsIntegerKind() &&
      left->m_type.m_pAlias && right->m_type.m_pAlias &&
      left->m_type.m_pAlias->m_pClass != nullptr &&
      left->m_type.m_pAlias->m_pClass == right->m_type.m_pAlias->m_pClass &&
      dynamic_cast<LEnumerativeClass *>(left->m_type.m_pAlias->m_pClass) != nullptr) {
    alias = left->m_type.m_pAlias;
  }
  const int32_t kind = ArithmeticResultKind(left->m_type.m_type, right->m_type.m_type);
  const bool kindWritten = left->m_bKindWritten || right->m_bKindWritten;
  // Worked out at run time, or beside a constant of a written kind, a literal meets the common
  // kind as a value of that kind: a negative one met in a narrow unsigned kind holds that kind's
  // value (-65 | q with a uint16 q is 65535, also through a wider cast); the operators that
  // keep their operands' kind would otherwise leave a word past it.
  const bool asKindValue = kindWritten || !IsConstant(*left) || !IsConstant(*right);
  if (left) left = PromoteToKind(std::move(left), kind, asKindValue);
  if (right) right = PromoteToKind(std::move(right), kind, asKindValue);
  const LBinaryOperatorDesc *found = PrimitiveOperator(op, kind);
  if (found == nullptr || !left || !right) {
    OnError(kUndefinedOperator, left ? left->m_type.GetTypeName().c_str() : nullptr,
            OperatorText(op));
    return LExprValue::MakeVoid();
  }
  if (!IsAlreadyOfType(*right, found->m_typeRight)) right = CastExprTo(std::move(right), found->m_typeRight, true);
  std::shared_ptr<LExprValue> result;
  // A primitive target of a compound assignment stores at its width and is read back as the
  // value: the operation needs no cut of its own.
  const bool storesAtWidth = target && target->m_type.IsPrimitive();
  if (IsConstant(*left) && IsConstant(*right) && found->m_pfnFunc != nullptr) {
    const uint64_t word = found->m_pfnFunc(left->m_value, right->m_value, found->m_nData);
    ReportConstEvalException();
    const bool integer = found->m_typeResult.m_type != LType::typeBoolean && LType(kind).IsIntegerKind();
    if (integer && kindWritten) {
      // Computed as the same operator on variables of the kind: cut where that one is cut.
      result = LExprValue::MakePrimitive(kind, ResultCanLeaveKind(op, kind) ? CutToKind(kind, word) : word, true);
      result->m_bKindWritten = true;
    } else {
      result = LExprValue::MakePrimitive(integer ? FoldedIntegerKind(kind, word) : kind, word, true);
    }
  } else if (const LBinaryOperatorFunction own = storesAtWidth ? nullptr : IntOperation(op, kind, *found)) {
    // An int's sum, difference and product are cut in the operation itself: one word, as the
    // long's (the machine fuses them alike).
    result = CompileOperatorCall(LType(kind), std::move(left), std::move(right), found->m_op, own, found->m_nData,
                                 nullptr);
  } else {
    result = CompileOperatorCall(LType(kind), std::move(left), std::move(right), found->m_op,
                                 found->m_pfnFunc, found->m_nData, found->m_pFunction.Get());
    // The result is of the narrow kind: it holds that kind's value wherever it goes (a
    // conversion to a real, a shift, a comparison, an argument, a return, a text).
    if (ResultCanLeaveKind(op, kind) && !storesAtWidth) {
      result = CutToItsKind(std::move(result), LType(kind));
    }
  }
  if (found->m_typeResult.m_type == LType::typeBoolean) {
    if (result->m_bConstExpr && !IsOnlyReference(result)) {
      result = MakePooled<LExprValue>(*result);
    }
    result->m_type = LType(LType::typeBoolean);
    if (result->m_bConstExpr) result->m_value = result->m_value != 0 ? 1 : 0;
  }
  if (alias) {
    if (!IsOnlyReference(result)) result = MakePooled<LExprValue>(*result);
    result->m_type.m_pAlias = alias;
  }
  if (target) {
    StoreValue(target, std::move(result), false);
    return target;
  }
  return result;
}

std::shared_ptr<LExprValue> LCompiler::CallNamespaceOperator(std::shared_ptr<LExprValue> &left, int32_t op,
                                                             std::shared_ptr<LExprValue> &right,
                                                             const std::vector<LNamespace *> *extra) {
  if (op < 0 || op >= kOperatorCount || (s_OperatorTable[op].flags & OperatorDesc::flagOverloadable) == 0) {
    return nullptr;
  }
  // "operator " and the symbol with its closing: a few characters, spelled on the stack.
  char32_t name[32];
  size_t length = 0;
  for (const char32_t *part : {U"operator ", s_OperatorTable[op].symbol, s_OperatorTable[op].closing}) {
    for (; part != nullptr && *part != 0 && length + 1 < std::size(name); ++part) name[length++] = *part;
  }
  name[length] = 0;
  // The scopes to search, on the stack while they are few.
  alignas(LNamespace *) std::byte room[8 * sizeof(LNamespace *)];
  std::pmr::monotonic_buffer_resource arena(room, sizeof(room));
  std::pmr::vector<LNamespace *> order(&arena);
  order.reserve(8);
  auto add = [&order](LNamespace *ns) {
    if (ns != nullptr && std::find(order.begin(), order.end(), ns) == order.end()) order.push_back(ns);
  };
  if (LClass *self = GetThisClass()) {
    LType pointed = PointedTypeOf(LType(LType::typeObject, 0, self));
    add(pointed.IsStructure() ? StructureOfType(pointed) : self);
  }
  if (m_spContext) {
    for (const CodeNest *nest = m_spContext->m_spNest.get(); nest != nullptr; nest = nest->m_spParent.get()) {
      add(dynamic_cast<LNamespace *>(nest->m_pNamespace.Get()));
    }
  }
  if (extra != nullptr) {
    for (LNamespace *ns : *extra) add(ns);
  }
  if (m_pVM != nullptr) add(m_pVM->GetGlobal());
  for (LNamespace *scope : order) {
    for (LNamespace *ns = scope; ns != nullptr; ns = ns->GetParent()) {
      if (ns->m_nOperatorNames.load(std::memory_order_relaxed) == 0) continue;
      LFunctionVariation *functions = ns->GetFunctionListAs(name);
      if (functions == nullptr) continue;
      const std::vector<LType> types{left->m_type, right->m_type};
      for (const LObjPtr &candidate : functions->m_vecFunctions) {
        auto *function = dynamic_cast<LFunctionObj *>(candidate.Get());
        if (function == nullptr || !function->m_spPrototype || !function->m_spPrototype->IsCallableWith(types)) continue;
        std::vector<std::shared_ptr<LExprValue>> arguments{std::move(left), std::move(right)};
        return CallFunctionObject(nullptr, function, std::move(arguments));
      }
    }
  }
  return nullptr;
}

}  // namespace Sorvath
