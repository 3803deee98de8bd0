#include "sorvath/objects/l_function_obj.h"

#include "sorvath/classes/l_prototype.h"
#include "sorvath/objects/l_namespace.h"
#include "sorvath/objects/sorvath_limits.h"
#include "sorvath/types/type_class_hooks.h"

namespace Sorvath {

namespace {

LFunctionObj *AsFunction(const LObjPtr &ptr) { return static_cast<LFunctionObj *>(ptr.Get()); }

bool SameSignature(const LPrototype &a, const LPrototype &b) {
  const LType &ra = a.m_typeReturn;
  const LType &rb = b.m_typeReturn;
  return ra.m_type == rb.m_type && ra.m_pClass == rb.m_pClass && ra.m_accMod == rb.m_accMod &&
         a.IsConst() == b.IsConst() && a.m_argList.IsEqualArgTypes(b.m_argList);
}

}  // namespace

LFunctionObj::LFunctionObj(LClass *cls, std::shared_ptr<LPrototype> prototype)
    : LObject(cls), m_spPrototype(std::move(prototype)) {
  if (m_spPrototype != nullptr && m_spPrototype->m_spCode != nullptr) {
    m_spCode = m_spPrototype->m_spCode;
    m_iEntry = m_spPrototype->m_iEntry;
  }
}

LFunctionObj::~LFunctionObj() = default;

LObject *LFunctionObj::Clone() {
  auto *copy = new LFunctionObj(m_pClass, m_spPrototype);
  copy->m_name = m_name;
  copy->m_iVariation = m_iVariation;
  copy->m_pNamespace = m_pNamespace;
  copy->m_spCode = m_spCode;
  copy->m_iEntry = m_iEntry;
  copy->m_pfnNative = m_pfnNative;
  copy->m_pfnInPlace = m_pfnInPlace;
  copy->m_bConstCall = m_bConstCall;
  copy->m_vecCaptures = m_vecCaptures;
  return copy;
}

LObject *LFunctionObj::Duplicate() { return Clone(); }

void LFunctionObj::Dispose() {
  m_spPrototype.reset();
  m_spCode.reset();
  m_pfnNative = nullptr;
  m_pfnInPlace = nullptr;
  m_vecCaptures.clear();
}

uint32_t LFunctionObj::GetAccessLevel() const {
  return m_spPrototype != nullptr ? m_spPrototype->GetAccessLevel() : 0;
}

LClass *LFunctionObj::GetThisClass() const {
  return m_spPrototype != nullptr ? m_spPrototype->m_pThisClass : nullptr;
}

LString LFunctionObj::OwnerPrefixed(const LString &name) const {
  if (name.IsEmpty()) return LString();
  LString owner;
  if (m_pNamespace != nullptr) {
    owner = m_pNamespace->GetFullName();
  } else if (LClass *cls = GetThisClass()) {
    const auto &hooks = GetTypeClassHooks();
    if (hooks.pfnFullNameOf != nullptr) owner = hooks.pfnFullNameOf(cls);
  }
  if (owner.IsEmpty()) return name;
  owner.Append(LString(U"."));
  owner.Append(name);
  return owner;
}

LString LFunctionObj::GetFullName() const { return OwnerPrefixed(m_name); }

LString LFunctionObj::GetPrintName() const {
  LClass *cls = GetThisClass();
  if (m_name == LString(U"<init>") && cls != nullptr) {
    const auto &hooks = GetTypeClassHooks();
    if (hooks.pfnFullNameOf != nullptr) {
      // The class's own name: the last part of its full name.
      const std::u32string full = hooks.pfnFullNameOf(cls).Text();
      const size_t dot = full.rfind(U'.');
      return LString(dot == std::u32string::npos ? full : full.substr(dot + 1));
    }
  }
  return m_name;
}

LString LFunctionObj::GetFullPrintName() const { return OwnerPrefixed(GetPrintName()); }

void LFunctionObj::MakePrivateCopyOfPrototype() {
  if (m_spPrototype == nullptr) return;
  auto copy = std::make_shared<LPrototype>(*m_spPrototype);
  copy->m_accMod = (copy->m_accMod & ~LType::modAccessMask) | 4;
  m_spPrototype = std::move(copy);
}

LFunctionVariation::~LFunctionVariation() {
  while (!m_vecFunctions.empty()) m_vecFunctions.pop_back();  // last first
}

LObjPtr LFunctionVariation::AddFunction(LFunctionObj *function) {
  for (size_t i = 0; i < m_vecFunctions.size(); ++i) {
    LFunctionObj *listed = AsFunction(m_vecFunctions[i]);
    if (listed != nullptr && listed->m_spPrototype != nullptr && function->m_spPrototype != nullptr &&
        listed->m_spPrototype->m_argList.IsEqualArgTypes(function->m_spPrototype->m_argList)) {
      LObjPtr replaced = std::move(m_vecFunctions[i]);
      m_vecFunctions[i] = LObjPtr(function);
      function->m_iVariation = static_cast<int64_t>(i);
      return replaced;
    }
  }
  function->m_iVariation = static_cast<int64_t>(m_vecFunctions.size());
  m_vecFunctions.emplace_back(function);
  return LObjPtr();
}

LFunctionObj *LVirtualFunctionTable::GetFunctionAt(size_t position) const {
  return position < m_vecFunctions.size() ? AsFunction(m_vecFunctions[position]) : nullptr;
}

size_t LVirtualFunctionTable::AddFunction(const char32_t *name, LFunctionObj *function) {
  function->m_name = LString(name);
  const size_t position = m_vecFunctions.size();
  m_vecFunctions.emplace_back(function);
  m_mapNames[function->m_name.Text()].push_back(position);
  return position;
}

std::pair<int64_t, LObjPtr> LVirtualFunctionTable::OverrideFunction(const char32_t *name,
                                                                   LFunctionObj *function,
                                                                   const LPrototype *prototype,
                                                                   bool replaceOnly) {
  function->m_name = LString(name);
  if (prototype == nullptr) prototype = function->m_spPrototype.get();
  const auto count = static_cast<int64_t>(m_vecFunctions.size());
  auto found = m_mapNames.find(function->m_name.Text());
  if (found == m_mapNames.end()) {
    if (replaceOnly) return {count, LObjPtr()};
    return {static_cast<int64_t>(AddFunction(name, function)), LObjPtr()};
  }
  Positions &list = found->second;
  if (prototype != nullptr) {
    for (size_t i = 0; i < list.size(); ++i) {
      LFunctionObj *listed = GetFunctionAt(list[i]);
      if (listed == nullptr || listed->m_spPrototype == nullptr ||
          !SameSignature(*listed->m_spPrototype, *prototype)) {
        continue;
      }
      LObjPtr replaced = std::move(m_vecFunctions[list[i]]);
      m_vecFunctions[list[i]] = LObjPtr(function);
      if (!replaceOnly) function->m_iVariation = static_cast<int64_t>(i);
      return {static_cast<int64_t>(list[i]), std::move(replaced)};
    }
    for (size_t t : list) {
      LFunctionObj *listed = GetFunctionAt(t);
      if (listed == nullptr || listed->m_spPrototype == nullptr) continue;
      const LPrototype &p = *listed->m_spPrototype;
      if (!p.m_argList.IsEqualArgTypes(prototype->m_argList) || p.IsConst() != prototype->IsConst()) {
        continue;
      }
      LObjPtr hidden = LObjPtr::Adopt(listed->Clone());
      static_cast<LFunctionObj *>(hidden.Get())->MakePrivateCopyOfPrototype();
      m_vecFunctions[t] = std::move(hidden);
    }
  }
  if (replaceOnly) return {count, LObjPtr()};
  function->m_iVariation = static_cast<int64_t>(list.size());
  const size_t position = m_vecFunctions.size();
  m_vecFunctions.emplace_back(function);
  list.push_back(position);
  return {static_cast<int64_t>(position), LObjPtr()};
}

const LVirtualFunctionTable::Positions *LVirtualFunctionTable::GetLocalFunctionsAs(
    const char32_t *name) const {
  auto found = m_mapNames.find(name != nullptr ? std::u32string_view(name) : std::u32string_view());
  return found == m_mapNames.end() ? nullptr : &found->second;
}

int64_t LVirtualFunctionTable::FindVirtualFunction(const char32_t *name,
                                                   const std::vector<LType> &args,
                                                   const LClass *cls,
                                                   uint32_t accessLevel) const {
  const Positions *list = GetLocalFunctionsAs(name);
  if (list == nullptr) return -1;
  for (size_t t : *list) {
    LFunctionObj *f = GetFunctionAt(t);
    if (f == nullptr || f->m_spPrototype == nullptr) continue;
    if (f->GetAccessLevel() > (accessLevel & LType::modAccessMask)) continue;
    if (!f->m_spPrototype->m_argList.IsEqualArgTypes(args)) continue;
    if (cls != nullptr && f->GetThisClass() != cls) continue;
    return static_cast<int64_t>(t);
  }
  return -1;
}

int64_t LVirtualFunctionTable::FindFunctionOverloadAs(const char32_t *name,
                                                      const std::vector<LType> &args,
                                                      const LClass *cls,
                                                      uint32_t accessLevel) const {
  const Positions *list = GetLocalFunctionsAs(name);
  return list == nullptr ? -1 : FindFunctionOverload(list, args, cls, accessLevel);
}

int64_t LVirtualFunctionTable::Pass(const Positions &list, const std::vector<LType> &args,
                                    const LClass *filter, uint32_t accessLevel) const {
  int64_t remembered = -1;
  for (size_t t : list) {
    LFunctionObj *f = GetFunctionAt(t);
    if (f == nullptr || f->m_spPrototype == nullptr) continue;
    if (f->GetAccessLevel() > (accessLevel & LType::modAccessMask)) continue;
    if (filter != nullptr && f->GetThisClass() != filter) continue;
    if (f->m_spPrototype->m_argList.IsEqualArgTypes(args)) return static_cast<int64_t>(t);
    if (remembered < 0 && f->m_spPrototype->IsCallableWith(args)) {
      remembered = static_cast<int64_t>(t);
    }
  }
  return remembered;
}

int64_t LVirtualFunctionTable::SearchFrom(const Positions &list, const std::vector<LType> &args,
                                          const LClass *cls, uint32_t accessLevel,
                                          uint32_t depth) const {
  int64_t found = Pass(list, args, cls, accessLevel);
  if (found >= 0) return found;
  // A base chain deeper than any declared class could be is no class chain: stop there.
  if (depth >= MaxSorvathNestingDepth()) return -1;
  const auto &hooks = GetTypeClassHooks();
  if (hooks.pfnBaseClassOf != nullptr) {
    if (LClass *base = hooks.pfnBaseClassOf(cls)) {
      found = SearchFrom(list, args, base, accessLevel, depth + 1);
      if (found >= 0) return found;
    }
  }
  if (hooks.pfnInterfacesOf != nullptr) {
    for (LClass *face : hooks.pfnInterfacesOf(cls)) {
      found = SearchFrom(list, args, face, accessLevel, depth + 1);
      if (found >= 0) return found;
    }
  }
  return Pass(list, args, nullptr, accessLevel);
}

int64_t LVirtualFunctionTable::FindFunctionOverload(const Positions *list,
                                                    const std::vector<LType> &args,
                                                    const LClass *cls,
                                                    uint32_t accessLevel) const {
  if (list == nullptr) return -1;
  if (cls == nullptr) return Pass(*list, args, nullptr, accessLevel);
  return SearchFrom(*list, args, cls, accessLevel, 0);
}

std::shared_ptr<LFunctionVariation> LVirtualFunctionTable::GetFunctionVariationAs(
    const Positions *list) const {
  auto variation = std::make_shared<LFunctionVariation>();
  if (list == nullptr) return variation;
  for (size_t t : *list) {
    if (LFunctionObj *f = GetFunctionAt(t)) variation->m_vecFunctions.emplace_back(f);
  }
  return variation;
}

std::shared_ptr<std::vector<LString>> LVirtualFunctionTable::GetFunctionNames() const {
  auto names = std::make_shared<std::vector<LString>>();
  for (const auto &entry : m_mapNames) names->emplace_back(entry.first);
  return names;
}

LString LVirtualFunctionTable::GetFirstFunctionName(const Positions *list) const {
  if (list == nullptr || list->empty()) return LString();
  LFunctionObj *f = GetFunctionAt(list->front());
  return f != nullptr ? f->m_name : LString();
}

void LVirtualFunctionTable::MakeInheritedPrivate() {
  // The functions are shared with the base's table: hiding them in place would hide them from
  // the base's own code too, so this table gets hidden copies.
  for (LObjPtr &entry : m_vecFunctions) {
    auto *f = AsFunction(entry);
    if (f == nullptr || f->GetAccessLevel() != LType::modPrivate) continue;
    LObjPtr hidden = LObjPtr::Adopt(f->Clone());
    AsFunction(hidden)->MakePrivateCopyOfPrototype();
    entry = std::move(hidden);
  }
}

}  // namespace Sorvath
