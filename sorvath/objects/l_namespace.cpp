/*
 * Holds a script scope as a map of static variables with separate tables of functions, nested
 * scopes, type aliases and generic types. Some searches stay in one scope's table and others climb
 * the parent links until a name is found, with LContainerVisit ending a walk that comes back to a
 * scope it is already in. A parent's table refers to the nested scope and the nested scope refers
 * back to its parent, so scopes form reference cycles; DisposeMembers is what breaks them.
 */
#include "sorvath/objects/l_namespace.h"

#include "sorvath/classes/l_package.h"
#include "sorvath/classes/l_prototype.h"
#include "sorvath/objects/container_visit.h"
#include "sorvath/objects/l_function_obj.h"
#include "sorvath/text/compile_report_hooks.h"
#include "sorvath/vm/l_array_buf_storage.h"

namespace Sorvath {

namespace {

// A null name becomes the empty key, since a string cannot be built from a null pointer. Additions
// use this owning copy; searches use KeyView, whose view lasts only as long as the caller's text.
std::u32string Key(const char32_t *name) { return name != nullptr ? name : U""; }
std::u32string_view KeyView(const char32_t *name) { return name != nullptr ? name : U""; }

LNamespace *AsNamespace(const LObjPtr &ptr) { return dynamic_cast<LNamespace *>(ptr.Get()); }

}  // namespace

LNamespace::LNamespace(LVirtualMachine *vm, const LObjPtr &parent, LClass *cls,
                       const char32_t *name)
    : LGenericObj(cls), m_pVM(vm), m_pParent(parent), m_name(name) {}

// The nested scopes are shared, not copied: both tables refer to the same objects, whose parent
// stays the source. The operator count is loaded by hand because an atomic cannot be copied.
LNamespace::LNamespace(const LNamespace &source)
    : LGenericObj(source),
      m_pVM(source.m_pVM),
      m_pParent(source.m_pParent),
      m_name(source.m_name),
      m_mapFunctions(source.m_mapFunctions),
      m_nOperatorNames(source.m_nOperatorNames.load(std::memory_order_relaxed)),
      m_mapClasses(source.m_mapClasses),
      m_mapTypeDefs(source.m_mapTypeDefs),
      m_mapGenericTypes(source.m_mapGenericTypes),
      m_vecComments(source.m_vecComments),
      m_pComment(source.m_pComment) {
  m_arrangeStatic.m_mapMembers = source.m_arrangeStatic.m_mapMembers;
  m_arrangeStatic.m_nAlignUnit = source.m_arrangeStatic.m_nAlignUnit;
  m_arrangeStatic.m_nMaxAlign = source.m_arrangeStatic.m_nMaxAlign;
  m_arrangeStatic.m_nSize = source.m_arrangeStatic.m_nSize;
  m_arrangeStatic.m_spBuffer = source.m_arrangeStatic.m_spBuffer;
}

LNamespace::~LNamespace() = default;

bool LNamespace::ToString(LString &text) {
  text = GetFullName();
  return true;
}

LObject *LNamespace::Clone() { return new LNamespace(*this); }
LObject *LNamespace::Duplicate() { return new LNamespace(*this); }
void LNamespace::Dispose() { DisposeMembers(); }

// Joins the names from the outermost parent inwards, and a part without a name adds no dot. With
// an unnamed root, a scope a in it and b in a, the last gives "a.b" and not ".a.b".
LString LNamespace::GetFullName() {
  // A chain of parents that comes back to itself has no full name beyond where it repeats.
  LContainerVisit visit(this);
  LNamespace *parent = GetParent();
  if (parent != nullptr && !visit.IsRepeat()) {
    LString full = parent->GetFullName();
    if (!full.IsEmpty()) {
      if (m_name.IsEmpty()) return full;
      full.Append(LString(U"."));
      full.Append(m_name);
      return full;
    }
  }
  return m_name;
}

// Takes over the source's variables, static layout, functions and nested scopes; this scope's own
// name, parent, type aliases, generic types and comments stay. With itself as the source, the
// element and table steps are skipped.
void LNamespace::AssignNamespace(LNamespace &source) {
  const bool other = &source != this;
  if (other) {
    std::vector<LObject *> elements = source.Snapshot();
    LElementList dropped;
    {
      LSpinLocker lock(m_lockElements);
      // The old elements are moved out under the lock and released after it, so that no destructor
      // runs while the spin lock is held.
      dropped.swap(m_vecElements);
      m_vecElements.assign(elements.begin(), elements.end());
      CountElementWrite();
      m_nMaxLength = source.m_nMaxLength;
    }
    ReleaseAll(dropped);
    SetNames(source.CopyNames());
    m_arrangeStatic.m_mapMembers = source.m_arrangeStatic.m_mapMembers;
  }
  m_arrangeStatic.m_nAlignUnit = source.m_arrangeStatic.m_nAlignUnit;
  m_arrangeStatic.m_nMaxAlign = source.m_arrangeStatic.m_nMaxAlign;
  m_arrangeStatic.m_nSize = source.m_arrangeStatic.m_nSize;
  m_arrangeStatic.m_spBuffer = source.m_arrangeStatic.m_spBuffer;
  if (other) {
    m_mapFunctions = source.m_mapFunctions;
    m_nOperatorNames.store(source.m_nOperatorNames.load(std::memory_order_relaxed), std::memory_order_relaxed);
    m_mapClasses = source.m_mapClasses;
  }
}

void LNamespace::DisposeMembers() {
  LContainerVisit visit(this);
  if (visit.IsRepeat()) return;  // a scope nested in itself is disposed once
  LGenericObj::Dispose();
  for (auto &entry : m_mapClasses) {
    // The local reference keeps the nested scope alive while its own Dispose runs.
    LObjPtr nested = entry.second;
    if (nested) nested->Dispose();
  }
  // Drops the child's half of the cycle with its parent; from here on the full name is the scope's
  // own name alone.
  m_pParent = LObjPtr();
  m_arrangeStatic.ClearMembers();
  m_arrangeStatic.m_spBuffer.reset();
  // A function's code holds the functions it calls, itself among them when it recurses: the
  // code goes with the scope, so that those cycles end here.
  for (auto &entry : m_mapFunctions) {
    for (const LObjPtr &held : entry.second.m_vecFunctions) {
      auto *function = dynamic_cast<LFunctionObj *>(held.Get());
      if (function == nullptr) continue;
      function->m_spCode.reset();
      if (function->m_spPrototype) function->m_spPrototype->m_spCode.reset();
    }
  }
  m_mapFunctions.clear();
  // Kept in step with m_mapFunctions, which has just lost its operator names.
  m_nOperatorNames.store(0, std::memory_order_relaxed);
  m_mapTypeDefs.clear();
  m_mapGenericTypes.clear();
  m_vecComments.clear();
  m_pComment.reset();
}

void LNamespace::DisposeAllMembers() {
  DisposeMembers();
  // The swap empties the table first, and the scopes are released when the local goes, so code run
  // by their destruction does not meet a half-cleared table.
  decltype(m_mapClasses) classes;
  classes.swap(m_mapClasses);
}

bool LNamespace::DeclareObjectAs(const char32_t *name, const LType &type, const LObjPtr &object) {
  if (FindElementAs(name) >= 0) {
    ReportCompileError(24, name);
    return false;
  }
  // The added reference is handed to the map with the element. The reference SetElementAs returns
  // is adopted by a temporary, which releases it at once.
  LObject *held = object.Get();
  if (held != nullptr) held->AddRef();
  LObjPtr::Adopt(LMapObj::SetElementAs(name, held));
  SetElementTypeAs(name, type);
  return true;
}

// Null for an unknown name, and also for an element past the end of the type table, which can be
// shorter than the elements. The pointer leads into that table, so it must not be kept across a
// change of it.
const LType *LNamespace::GetObjectTypeAs(const char32_t *name) {
  const int64_t index = FindElementAs(name);
  if (index < 0 || static_cast<uint64_t>(index) >= Types().size()) return nullptr;
  return &Types()[static_cast<size_t>(index)];
}

LObjPtr LNamespace::GetObjectAs(const char32_t *name) {
  return LObjPtr::Adopt(LMapObj::GetElementAs(name));
}

LObjPtr LNamespace::GetClassAs(const char32_t *name) {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  auto found = m_mapClasses.find(KeyView(name));
  return found == m_mapClasses.end() ? LObjPtr() : found->second;
}

// The innermost entry wins, be it a class or a plain namespace. Each scope's mutex is held for its
// own look-up only, not for the whole climb.
LObjPtr LNamespace::GetClassInScopeAs(const char32_t *name) {
  LContainerVisit visit(this);
  if (visit.IsRepeat()) return LObjPtr();
  LObjPtr found = GetClassAs(name);
  if (!found && GetParent() != nullptr) return GetParent()->GetClassInScopeAs(name);
  return found;
}

bool LNamespace::AddClassAs(const char32_t *name, const LObjPtr &cls) {
  LNamespace *child = AsNamespace(cls);
  if (child == nullptr) return false;
  // A scope cannot be nested in itself or in a scope nested in it.
  for (LNamespace *scope = this; scope != nullptr; scope = scope->GetParent()) {
    // With b nested in a, adding a to b walks b, then a, and refuses. Without this the parent
    // chain would become a ring, on which this very loop would not end.
    if (scope == child) return false;
  }
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  const std::u32string key = Key(name);
  // A taken name is refused before the child's package or parent is touched.
  if (m_mapClasses.count(key) != 0) return false;
  if (LPackage *package = LPackage::t_pCurrent) {
    if (LClass *asClass = child->AsClass()) package->m_vecClasses.push_back(asClass);
    child->m_pPackage = package;
  }
  m_mapClasses.emplace(key, cls);
  child->m_pParent = LObjPtr(this);
  return true;
}

bool LNamespace::DeclareClassAs(const char32_t *name, const LObjPtr &cls) {
  if (GetClassAs(name)) {
    ReportCompileError(25, name);
    return false;
  }
  // This can still refuse an object that is no namespace, or one that would be nested in itself;
  // that comes back as false without a report.
  return AddClassAs(name, cls);
}

LClass *LNamespace::GetLocalClassAs(const char32_t *name) {
  LObjPtr found = GetClassAs(name);
  LNamespace *scope = AsNamespace(found);
  return scope != nullptr ? scope->AsClass() : nullptr;  // the table's reference keeps it
}

// A plain namespace of the name does not end this search, since GetLocalClassAs gives null for it;
// GetClassInScopeAs would stop there.
LClass *LNamespace::FindClassAs(const char32_t *name) {
  LContainerVisit visit(this);
  if (visit.IsRepeat()) return nullptr;
  if (LClass *cls = GetLocalClassAs(name)) return cls;
  return GetParent() != nullptr ? GetParent()->FindClassAs(name) : nullptr;
}

LObjPtr LNamespace::AddFunctionAs(const char32_t *name, LFunctionObj *function) {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  function->m_pNamespace = this;
  function->m_name = LString(name);
  function->m_name.OnModified();
  auto [entry, added] = m_mapFunctions.try_emplace(Key(name));
  // Names are counted, not functions: two variations of "operator +" and one of "operator -" make
  // 2.
  if (added && entry->first.starts_with(U"operator ")) m_nOperatorNames.fetch_add(1, std::memory_order_relaxed);
  return entry->second.AddFunction(function);
}

// The pointer is used after the lock is gone. Map entries do not move when others are added, so it
// holds until the table is cleared or assigned.
LFunctionVariation *LNamespace::GetFunctionListAs(const char32_t *name) {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  auto found = m_mapFunctions.find(KeyView(name));
  return found == m_mapFunctions.end() ? nullptr : &found->second;
}

// Variations are tried in list order and the first callable one is taken, with no search for a
// closer match. Entries without a prototype are passed over.
LObjPtr LNamespace::FindFunctionAs(const char32_t *name, const std::vector<LType> &args) {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  auto found = m_mapFunctions.find(KeyView(name));
  if (found == m_mapFunctions.end()) return LObjPtr();
  for (const LObjPtr &entry : found->second.m_vecFunctions) {
    auto *function = static_cast<LFunctionObj *>(entry.Get());
    if (function != nullptr && function->m_spPrototype != nullptr &&
        function->m_spPrototype->IsCallableWith(args)) {
      return entry;
    }
  }
  return LObjPtr();
}

const LType *LNamespace::GetTypeDefAs(const char32_t *name) {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  auto found = m_mapTypeDefs.find(KeyView(name));
  return found == m_mapTypeDefs.end() ? nullptr : &found->second;
}

bool LNamespace::FindTypeNameAs(const char32_t *name, const LType *&alias, LNamespace *&scope) {
  alias = nullptr;
  scope = nullptr;
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  const std::u32string_view key = KeyView(name);
  if (auto found = m_mapTypeDefs.find(key); found != m_mapTypeDefs.end()) {
    alias = &found->second;
    return true;
  }
  if (auto found = m_mapClasses.find(key); found != m_mapClasses.end()) {
    scope = AsNamespace(found->second);
    return scope != nullptr;
  }
  return false;
}

bool LNamespace::AddTypeDefAs(const char32_t *name, const LType &type, bool declared,
                              LType::LComment *comment) {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  const std::u32string key = Key(name);
  if (m_mapTypeDefs.count(key) != 0) return false;
  if (declared && LPackage::t_pCurrent != nullptr) {
    LPackage::t_pCurrent->m_vecTypeDefs.push_back({this, LString(key)});
  }
  LType &stored = m_mapTypeDefs.emplace(key, type).first->second;
  // A type added undeclared and without a comment is stored as it came. Otherwise its alias
  // carries the full name: T in a.b becomes "a.b.T", and in a scope without a full name just "T".
  if (comment != nullptr || declared) {
    auto alias = std::make_shared<LType::Alias>();
    alias->m_name = GetFullName();
    if (!alias->m_name.IsEmpty()) alias->m_name.Append(LString(U"."));
    alias->m_name.Append(LString(key));
    alias->m_pComment = comment;
    alias->m_accMod = type.m_accMod;
    stored.SetAlias(std::move(alias));
  }
  return true;
}

const LGenericTypeDef *LNamespace::GetGenericTypeAs(const char32_t *name) {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  auto found = m_mapGenericTypes.find(KeyView(name));
  return found == m_mapGenericTypes.end() ? nullptr : &found->second;
}

bool LNamespace::AddGenericTypeAs(const char32_t *name, const LGenericTypeDef &def) {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  // The first definition of a name stays: emplace changes nothing for a taken key and gives false.
  return m_mapGenericTypes.emplace(Key(name), def).second;
}

// A null result can be passed on to AddTypeDefAs, which takes it as no comment.
LType::LComment *LNamespace::MakeComment(const char32_t *text) {
  if (text == nullptr || text[0] == 0) return nullptr;
  auto comment = std::make_shared<LType::LComment>(text);
  m_vecComments.push_back(comment);
  return comment.get();
}

void LNamespace::SetComment(const char32_t *text) {
  m_pComment = std::make_shared<LType::LComment>(text);
}

}  // namespace Sorvath
