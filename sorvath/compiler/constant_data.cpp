// Initial values written when a declaration is compiled: constant bytes into a data layout
// ("{...}" for structures, "[...]" for data arrays), and the values of object variables, stored
// at once when constant and otherwise by code of the enclosing body.
#include <cstring>

#include "sorvath/classes/l_arrangement.h"
#include "sorvath/classes/l_class.h"
#include "sorvath/compiler/codegen/codegen_errors.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/compiler/statements/statement_support.h"
#include "sorvath/objects/l_object.h"
#include "sorvath/objects/runtime_exceptions.h"
#include "sorvath/text/l_string_parser.h"
#include "sorvath/types/l_expr_value.h"
#include "sorvath/vm/l_array_buf_storage.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

using namespace codegen_errors;

namespace {

constexpr uint32_t kBadInitial = 39;
constexpr uint32_t kTooManyValues = 40;
constexpr uint32_t kNoComma = 80;
constexpr uint32_t kNonConstantMember = 176;
constexpr char32_t kOutOfBuffer[] = U"ポインタが有効なバッファの範囲外です";

bool TakeChar(LStringParser &source, char32_t c) {
  if (source.SkipSpace() && source.CurrentChar() == c) {
    source.SkipIndex(1);
    return true;
  }
  return false;
}

LClass *StructureClassOf(const LType &type, LVirtualMachine *vm) {
  if (type.m_type == LType::typeStructure) return vm != nullptr ? vm->m_pStructureClass : nullptr;
  return type.m_type == LType::typeObject && type.IsStructure() ? type.GetClass() : nullptr;
}

LClass *DataArrayClassOf(const LType &type, LVirtualMachine *vm) {
  if (type.m_type == LType::typeDataArray) return vm != nullptr ? vm->m_pDataArrayClass : nullptr;
  return type.m_type == LType::typeObject && type.IsDataArray() ? type.GetClass() : nullptr;
}

// Positions the parser inside a recorded segment and gives the old ones back on every path.
class SegmentScope {
 public:
  SegmentScope(LStringParser &source, uint64_t begin, uint64_t end)
      : m_source(source), m_index(source.m_index), m_end(source.m_end) {
    const uint64_t length = source.GetLength();
    source.m_index = std::min(begin, length);
    source.m_end = std::min(end, length);
  }
  ~SegmentScope() {
    m_source.m_index = m_index;
    m_source.m_end = m_end;
  }
  SegmentScope(const SegmentScope &) = delete;
  SegmentScope &operator=(const SegmentScope &) = delete;

 private:
  LStringParser &m_source;
  uint64_t m_index;
  uint64_t m_end;
};

}  // namespace

void LCompiler::WriteConstantData(const LType &type, const LValue &value, const DataWindow &window) {
  const int32_t kind = type.m_type;
  const uint64_t size = LType::PrimitiveSizeOf(kind);
  uint8_t *base = window.buffer ? window.buffer->GetBufferPointer() : nullptr;
  if (base == nullptr || window.offset < window.lower || window.offset + size > window.upper ||
      window.offset + size > window.buffer->size()) {
    if (LContext::t_pCurrent != nullptr) {
      LContext::ThrowExceptionInCurrent(kOutOfBuffer, U"PointerOutOfBoundsException");
    } else {
      OnError(kNotConstant, kOutOfBuffer, nullptr);
    }
    return;
  }
  uint8_t *at = base + window.offset;
  const bool fromObject = value.m_type.m_type >= LType::typeObject;
  if (kind == LType::typeFloat || kind == LType::typeDouble) {
    double d = 0;
    if (fromObject) d = value.AsDouble(0);
    else if (value.m_type.IsFloatKind()) d = value.GetDouble();
    else if (value.m_type.m_type == LType::typeBoolean) d = value.m_value != 0 ? 1 : 0;
    else d = static_cast<double>(value.GetInt());
    if (kind == LType::typeFloat) {
      const auto f = static_cast<float>(d);
      std::memcpy(at, &f, sizeof f);
    } else {
      std::memcpy(at, &d, sizeof d);
    }
    return;
  }
  int64_t n = 0;
  if (fromObject) {
    n = value.AsInteger(0);
  } else if (value.m_type.IsFloatKind()) {
    const double d = value.GetDouble();
    // Truncated toward zero; what no long holds saturates.
    if (d != d) n = 0;
    else if (d >= 9.2233720368547758e18) n = INT64_MAX;
    else if (d <= -9.2233720368547758e18) n = INT64_MIN;
    else n = static_cast<int64_t>(d);
  } else if (value.m_type.m_type == LType::typeBoolean) {
    n = value.m_value != 0 ? 1 : 0;
  } else {
    n = value.GetInt();
  }
  if (kind == LType::typeBoolean) n = n != 0 ? 1 : 0;
  const auto bits = static_cast<uint64_t>(n);
  for (uint64_t i = 0; i < size; ++i) at[i] = static_cast<uint8_t>(bits >> (8 * i));
}

void LCompiler::ParseConstantData(LStringParser &source, const LType &type, const DataWindow &window,
                                  const std::vector<LNamespace *> &names, const char32_t *terminators) {
  if (type.IsPrimitive()) {
    auto value = ParseExpression(source, &names, terminators != nullptr ? terminators : U"", 1);
    if (m_nPendingError != 0) return;
    value = EvaluateOperand(CastExprTo(std::move(value), type, false));
    if (!value || !value->IsConstExpr()) {
      OnError(kNotConstant, nullptr, nullptr);
      return;
    }
    if (m_nPendingError == 0) WriteConstantData(type, *value, window);
    return;
  }
  if (LClass *structure = StructureClassOf(type, m_pVM)) {
    if (!TakeChar(source, U'{')) {
      OnError(kBadInitial, nullptr, nullptr);
      source.PassToChars(nullptr, terminators);
      return;
    }
    const std::vector<std::u32string> members = structure->m_arrange.GetOrderedNames();
    if (TakeChar(source, U'}')) return;
    for (size_t i = 0;; ++i) {
      if (i > 0) {
        if (TakeChar(source, U'}')) return;
        if (!TakeChar(source, U',')) {
          OnError(kNoComma, nullptr, nullptr);
          source.PassToChars(U"}", U";");
          return;
        }
        if (TakeChar(source, U'}')) return;
      }
      if (i >= members.size()) {
        OnError(kTooManyValues, nullptr, nullptr);
        source.PassToChars(U"}", U";");
        return;
      }
      LArrangement::Desc desc;
      structure->m_arrange.GetDescAs(members[i].c_str(), desc);
      DataWindow member = window;
      member.offset = window.offset + desc.offset;
      ParseConstantData(source, desc.type, member, names, U",}");
      if (m_nPendingError != 0) {
        source.PassToChars(U"}", U";");
        return;
      }
    }
  }
  if (LClass *array = DataArrayClassOf(type, m_pVM)) {
    if (!TakeChar(source, U'[')) {
      OnError(kBadInitial, nullptr, nullptr);
      source.PassToChars(nullptr, terminators);
      return;
    }
    const LType element = array->GetElementType();
    const uint64_t count = array->GetFirstDimension();
    const uint64_t step = element.GetSizeOf();
    if (TakeChar(source, U']')) return;
    DataWindow running = window;
    for (uint64_t i = 0;; ++i) {
      if (i > 0) {
        running.offset += step;
        if (TakeChar(source, U']')) return;
        if (!TakeChar(source, U',')) {
          OnError(kNoComma, nullptr, nullptr);
          source.PassToChars(U"]", U";");
          return;
        }
        if (TakeChar(source, U']')) return;
      }
      if (i >= count) {
        OnError(kTooManyValues, nullptr, nullptr);
        source.PassToChars(U"]", U";");
        return;
      }
      ParseConstantData(source, element, running, names, U",]");
      if (m_nPendingError != 0) {
        source.PassToChars(U"]", U";");
        return;
      }
    }
  }
  OnError(kBadInitial, nullptr, nullptr);
}

// A global such as "long h = g + 1;" reads other variables: the enclosing code stores it when it
// runs, in text order, as an object variable's value would be.
void LCompiler::StoreStaticInitialValue(DelayInitVar &delayed, const LType &type, const DataWindow &window) {
  LStringParser &source = *delayed.m_pSource;
  const char32_t *name = delayed.m_name.c_str();
  auto value = ParseExpression(source, &delayed.m_vecUsing, U"", 1);
  if (m_nPendingError != 0) return;
  if (!value || value->m_type.m_type == LType::typeUnused) {
    OnError(kBadInitial, name, nullptr);
    return;
  }
  value = EvaluateOperand(CastExprTo(std::move(value), type, false));
  if (m_nPendingError != 0 || !value) return;
  if (value->IsConstExpr()) {
    WriteConstantData(type, *value, window);
    return;
  }
  // A const one is read as a constant wherever it is named, so it takes no value known only
  // later.
  if ((type.m_accMod & LType::modConst) != 0) {
    OnError(kNotConstant, nullptr, nullptr);
    return;
  }
  auto variable = GetSymbolInNamespace(name, &source, delayed.m_pStaticScope, delayed.m_vecUsing);
  if (m_nPendingError != 0) return;
  if (!variable) {
    OnError(kNotConstant, nullptr, nullptr);
    return;
  }
  OnWarning(kNonConstantMember, 4, name, nullptr);
  StoreValue(variable, std::move(value), true);
  FlushFreeStack();
}

void LCompiler::CompileDelayInitVar(DelayInitVar &delayed) {
  if (delayed.m_pSource == nullptr) return;
  LStringParser &source = *delayed.m_pSource;
  SegmentScope segment(source, delayed.m_iBegin, delayed.m_iEnd);
  const char32_t *name = delayed.m_name.c_str();
  if (!source.SkipSpace()) {
    OnError(kBadInitial, name, nullptr);
    return;
  }
  if (delayed.m_pLayout != nullptr) {
    LArrangement::Desc desc;
    if (!delayed.m_pLayout->GetDescAs(name, desc)) return;
    DataWindow window{delayed.m_pLayout->GetBuffer(), desc.offset, desc.offset, desc.offset + desc.size};
    if (delayed.m_pStaticScope != nullptr && desc.type.IsPrimitive() && statements::HasCodeContext(*this)) {
      StoreStaticInitialValue(delayed, desc.type, window);
      return;
    }
    ParseConstantData(source, desc.type, window, delayed.m_vecUsing, nullptr);
    return;
  }
  LObject *object = delayed.m_pObject.Get();
  if (object == nullptr) return;
  const LType declared = object->GetElementTypeAs(name);
  auto value = ParseExpression(source, &delayed.m_vecUsing, U"", 1);
  if (m_nPendingError != 0) return;
  if (!value || value->m_type.m_type == LType::typeUnused) {
    OnError(kBadInitial, name, nullptr);
    return;
  }
  value = EvaluateOperand(CastExprTo(std::move(value), declared, false));
  if (m_nPendingError != 0 || !value) return;
  if (value->IsConstExpr()) {
    LObject *held = value->m_pObject.Get();
    if (held != nullptr) held->AddRef();
    LObjPtr::Adopt(object->SetElementAs(name, held));
    return;
  }
  OnWarning(kNonConstantMember, 4, name, nullptr);
  if ((declared.m_accMod & LType::modConst) != 0) m_setStoredConsts.emplace(object, delayed.m_name.Text());
  auto element = MakePooled<LExprValue>();
  element->m_type = declared;
  // The store goes to the object itself: a pushed constant object is otherwise a fresh copy.
  auto holder = LExprValue::MakeObject(object);
  holder->m_bNoClone = true;
  element->SetKeyedElement(std::move(holder), MakeConstString(delayed.m_name));
  StoreValue(element, std::move(value), true);
  FlushFreeStack();
}

bool LCompiler::IsStoredConst(const LObject *holder, const char32_t *name) const {
  return !m_setStoredConsts.empty() && m_setStoredConsts.count({holder, std::u32string(name)}) != 0;
}

}  // namespace Sorvath
