#include "sorvath/classes/l_prototype.h"

#include "sorvath/types/type_class_hooks.h"

namespace Sorvath {

namespace {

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

LString LArgumentListType::GetArgListString() const {
  LString text;
  for (size_t i = 0; i < m_vecArgTypes.size(); ++i) {
    if (i != 0) text.Append(LString(U","));
    text.Append(m_vecArgTypes[i].GetTypeName());
  }
  return text;
}

LPrototype::~LPrototype() = default;

bool LPrototype::IsCallableWith(const std::vector<LType> &args) const {
  const std::vector<LType> &declared = m_argList.m_vecArgTypes;
  if (args.size() > declared.size()) return false;
  for (size_t j = args.size(); j < declared.size(); ++j) {
    if (j >= m_vecDefaults.size() || IsNoDefault(m_vecDefaults[j])) return false;
  }
  // The given types, then the defaults' for the arguments left out, without a list made of them.
  for (size_t k = 0; k < declared.size(); ++k) {
    const LType &given = k < args.size() ? args[k] : m_vecDefaults[k].m_type;
    const int code = given.CanImplicitCastTo(declared[k]);
    if (code < 1 || code > 9) return false;
  }
  return true;
}

LString LPrototype::GetTypeString() const {
  LString text = m_typeReturn.GetTypeName();
  text.Append(LString(U"("));
  text.Append(m_argList.GetArgListString());
  text.Append(LString(U")"));
  if (!m_captureList.m_vecArgTypes.empty()) {
    text.Append(LString(U"["));
    text.Append(m_captureList.GetArgListString());
    text.Append(LString(U"]"));
  }
  if (m_spCode != nullptr) {
    const auto identity = static_cast<int64_t>(reinterpret_cast<uintptr_t>(m_spCode.get()));
    text.Append(LString(U"{"));
    text.Append(LString::IntegerOf(identity, 0, 16));
    text.Append(LString(U"}"));
  }
  if (m_pThisClass != nullptr) {
    if (IsConst()) text.Append(LString(U"const "));
    const auto &hooks = GetTypeClassHooks();
    if (hooks.pfnFullNameOf != nullptr) text.Append(hooks.pfnFullNameOf(m_pThisClass));
  }
  return text;
}

}  // namespace Sorvath
