/*
 * Fills argument lists by position, compares them, tests whether a prototype accepts a call and
 * renders it as the text that names its type. Each setter grows just its own vector, so the type,
 * name and structure vectors of one list may differ in length. GetTypeString puts the return type,
 * arguments, captures, code and class together in a fixed order, so the text can serve as a key.
 */
#include "sorvath/classes/l_prototype.h"

#include <string>
#include <utility>

#include "sorvath/types/type_class_hooks.h"

namespace Sorvath {

namespace {

// A type's comment takes no part: types that differ only in it are equal.
bool SameType(const LType &a, const LType &b) {
  return a.m_type == b.m_type && a.m_pClass == b.m_pClass && a.m_accMod == b.m_accMod;
}

bool IsNoDefault(const LValue &value) {
  return value.m_type.m_type == LType::typeObject && value.m_type.m_pClass == nullptr &&
         !value.m_pObject;
}

}  // namespace

void LArgumentListType::SetArgTypeAt(size_t index, const LType &type) {
  if (m_vecArgTypes.size() <= index) m_vecArgTypes.resize(index + 1);
  m_vecArgTypes[index] = type;
}

void LArgumentListType::SetArgNameAt(size_t index, const char32_t *name) {
  if (m_vecArgNames.size() <= index) m_vecArgNames.resize(index + 1);
  m_vecArgNames[index] = std::make_shared<LString>(name);
}

void LArgumentListType::SetStructureAt(size_t index) {
  if (m_vecStructures.size() <= index) m_vecStructures.resize(index + 1);
  m_vecStructures[index] = true;
}

bool LArgumentListType::IsEqualArgTypes(const std::vector<LType> &types) const {
  if (types.size() != m_vecArgTypes.size()) return false;
  for (size_t i = 0; i < types.size(); ++i) {
    if (!SameType(types[i], m_vecArgTypes[i])) return false;
  }
  return true;
}

bool LArgumentListType::IsEqualArgTypes(const LArgumentListType &other) const {
  return IsEqualArgTypes(other.m_vecArgTypes);
}

namespace {

// The types joined by commas, appended in place: a function's class is named by this text.
void AppendArgList(std::u32string &text, const LArgumentListType &list) {
  for (size_t i = 0; i < list.m_vecArgTypes.size(); ++i) {
    if (i != 0) text += U',';
    text += list.m_vecArgTypes[i].GetTypeName().Text();
  }
}

}  // namespace

LString LArgumentListType::GetArgListString() const {
  std::u32string text;
  AppendArgList(text, *this);
  return LString(std::move(text));
}

LPrototype::~LPrototype() = default;

bool LPrototype::IsCallableWith(const std::vector<LType> &args) const {
  const std::vector<LType> &declared = m_argList.m_vecArgTypes;
  if (args.size() > declared.size()) return false;
  for (size_t j = args.size(); j < declared.size(); ++j) {
    // Each argument left out needs a real default: with (int, int = 3), one given type can pass
    // and none fails.
    if (j >= m_vecDefaults.size() || IsNoDefault(m_vecDefaults[j])) return false;
  }
  // The given types, then the defaults' for the arguments left out, without a list made of them.
  for (size_t k = 0; k < declared.size(); ++k) {
    const LType &given = k < args.size() ? args[k] : m_vecDefaults[k].m_type;
    const int code = given.CanImplicitCastTo(declared[k]);
    // Codes from 1 to 9 are accepted as implicit conversions; 0 and 10 both refuse the call.
    if (code < 1 || code > 9) return false;
  }
  return true;
}

LString LPrototype::GetTypeString() const {
  std::u32string text = m_typeReturn.GetTypeName().Text();
  text += U'(';
  AppendArgList(text, m_argList);
  text += U')';
  if (!m_captureList.m_vecArgTypes.empty()) {
    text += U'[';
    AppendArgList(text, m_captureList);
    text += U']';
  }
  // The address of the code buffer, in hex, keeps prototypes of one signature apart while their
  // different codes are alive.
  if (m_spCode != nullptr) {
    const auto identity = static_cast<int64_t>(reinterpret_cast<uintptr_t>(m_spCode.get()));
    text += U'{';
    text += LString::IntegerOf(identity, 0, 16).Text();
    text += U'}';
  }
  // A const method of a class Foo that takes and returns int ends up as int(int)const Foo; without
  // the name hook the class name is left out.
  if (m_pThisClass != nullptr) {
    if (IsConst()) text += U"const ";
    const auto &hooks = GetTypeClassHooks();
    if (hooks.pfnFullNameOf != nullptr) text += hooks.pfnFullNameOf(m_pThisClass).Text();
  }
  return LString(std::move(text));
}

}  // namespace Sorvath
