// The value a local variable starts with, compiled into the body at its declaration: an
// expression, "[...]" for a data array, "{...}" for a structure, lists nested to any depth.
#include "sorvath/classes/l_arrangement.h"
#include "sorvath/classes/l_class.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/text/l_string_parser.h"
#include "sorvath/types/l_expr_value.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

namespace {

constexpr uint32_t kListsTooDeep = 38;
constexpr uint32_t kMaxListDepth = 256;
constexpr uint32_t kInitialListSyntax = 39;
constexpr uint32_t kInitialTooMany = 40;
constexpr uint32_t kInitialNoComma = 80;
constexpr uint32_t kFetchAddrNotLocal = 111;

bool TakeListChar(LStringParser &source, char32_t c) {
  if (source.SkipSpace() && source.CurrentChar() == c) {
    source.SkipIndex(1);
    return true;
  }
  return false;
}

LClass *StructureOf(const LType &type, LVirtualMachine *vm) {
  if (type.m_type == LType::typeStructure) return vm != nullptr ? vm->m_pStructureClass : nullptr;
  return type.m_type == LType::typeObject && type.IsStructure() ? type.GetClass() : nullptr;
}

LClass *DataArrayOf(const LType &type, LVirtualMachine *vm) {
  if (type.m_type == LType::typeDataArray) return vm != nullptr ? vm->m_pDataArrayClass : nullptr;
  return type.m_type == LType::typeObject && type.IsDataArray() ? type.GetClass() : nullptr;
}

}  // namespace

void LCompiler::ParseInitialValue(LStringParser &source, const std::shared_ptr<LExprValue> &target,
                                  const std::vector<LNamespace *> &names, const char32_t *terminators) {
  ParseInitialValuePart(source, target, names, terminators, false);
}

void LCompiler::ParseInitialValuePart(LStringParser &source, const std::shared_ptr<LExprValue> &target,
                                      const std::vector<LNamespace *> &names, const char32_t *terminators,
                                      bool inList) {
  if (!target) return;
  LClass *array = DataArrayOf(target->m_type, m_pVM);
  LClass *structure = array == nullptr ? StructureOf(target->m_type, m_pVM) : nullptr;
  // Inside a list a structure member is reached through a pointer to it; a variable of a
  // pointer type takes an expression.
  if (inList && array == nullptr && structure == nullptr && target->m_type.IsPointer()) {
    structure = StructureOf(PointedTypeOf(target->m_type), m_pVM);
  }
  if (array != nullptr || structure != nullptr) {
    // Lists nest inside one another as far as the text goes: bound it as blocks are.
    if (m_nExpressionDepth >= kMaxListDepth) {
      OnError(kListsTooDeep, nullptr, nullptr);
      source.PassToChars(nullptr, terminators);
      return;
    }
    const char32_t open = array != nullptr ? U'[' : U'{';
    const char32_t *close = array != nullptr ? U"]" : U"}";
    const char32_t *inner = array != nullptr ? U",]" : U",}";
    if (!TakeListChar(source, open)) {
      OnError(kInitialListSyntax, nullptr, nullptr);
      source.PassToChars(nullptr, terminators);
      return;
    }
    std::vector<std::u32string> members;
    uint64_t count = 0;
    if (array != nullptr) {
      count = array->GetFirstDimension();
    } else {
      members = structure->m_arrange.GetOrderedNames();
      count = members.size();
    }
    ++m_nExpressionDepth;
    for (uint64_t i = 0;; ++i) {
      if (TakeListChar(source, close[0])) break;
      if (i > 0) {
        if (!TakeListChar(source, U',')) {
          OnError(kInitialNoComma, nullptr, nullptr);
          source.PassToChars(close, U";");
          break;
        }
        if (TakeListChar(source, close[0])) break;
      }
      if (i >= count) {
        OnError(kInitialTooMany, nullptr, nullptr);
        source.PassToChars(close, U";");
        break;
      }
      // Each element or member in list order, each a place of the variable's own storage.
      std::shared_ptr<LExprValue> part =
          array != nullptr ? CompileElementAccess(target, LExprValue::MakeInteger(static_cast<int64_t>(i)))
                           : GetMemberOf(target, members[i].c_str());
      LType declared = array != nullptr ? array->GetElementType() : LType(LType::typeUnused);
      LArrangement::Desc desc;
      if (array == nullptr && structure->m_arrange.GetDescAs(members[i].c_str(), desc)) declared = desc.type;
      if (part && part->m_exprForm == LExprValue::exprMember && DataArrayOf(declared, m_pVM) != nullptr) {
        // An inner array decays to the pointer to its first element; its own list needs its
        // dimensions back.
        part = MakePooled<LExprValue>(*part);
        part->m_type = declared;
        part->m_type.m_accMod &= LType::modConst;
        part->m_exprForm = LExprValue::exprPointerElement;
      }
      if (!part || m_nPendingError != 0) {
        if (m_nPendingError == 0) OnError(kInitialListSyntax, nullptr, nullptr);
        source.PassToChars(close, U";");
        break;
      }
      // An element is one whole expression, which reports its own errors first: in "[1 2]"
      // the "2" with no operator before it is the expression's error and ends the list, so
      // the missing ',' above is reported only after an element that ended cleanly.
      ParseInitialValuePart(source, part, names, inner, true);
      if (m_nPendingError != 0) {
        source.PassToChars(close, U";");
        break;
      }
    }
    --m_nExpressionDepth;
    return;
  }
  auto value = ParseExpression(source, &names, terminators, 1);
  if (m_nPendingError == 0) value = CastExprTo(std::move(value), target->m_type, false, StoresAtItsWidth(*target));
  if (m_nPendingError != 0 || !value) {
    source.PassToChars(nullptr, terminators);
    return;
  }
  if (target->m_type.m_type >= LType::typeObject && (target->m_type.m_accMod & LType::modFetchAddr) != 0) {
    // A fetch_addr variable holds the raw address, checked for the range its uses reach.
    const int64_t slot = FindLocalSlot(target.get());
    auto record = slot >= 0 ? GetLocalVarAt(slot) : nullptr;
    if (!record) {
      OnError(kFetchAddrNotLocal, nullptr, nullptr);
      source.PassToChars(nullptr, terminators);
      return;
    }
    value = FetchAddress(std::move(value), 0, 0, record, true);
    if (m_nPendingError != 0 || !value) return;
  }
  const bool folds = (target->m_type.m_accMod & LType::modConst) != 0 && value->IsConstExpr() &&
                     target->m_type.IsPrimitive();
  const LValue constant = *value;
  StoreValue(target, std::move(value), true);
  FlushFreeStack();
  if (folds && m_nPendingError == 0) {
    // Later uses fold to the constant; the slot still holds it for code that reads it.
    const uint32_t flags = target->m_type.m_accMod;
    target->m_type = constant.m_type;
    target->m_type.m_accMod |= flags & LType::modConst;
    target->m_value = constant.m_value;
    target->m_pObject = constant.m_pObject;
    target->m_bConstExpr = true;
    // Its operators compute in the kind it was declared of.
    target->m_bKindWritten = target->m_type.IsIntegerKind();
  }
}

}  // namespace Sorvath
