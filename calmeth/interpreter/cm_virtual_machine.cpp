#include "calmeth/interpreter/cm_virtual_machine.h"

#include <cwchar>

#include <algorithm>

#include "calmeth/corelib/cm_abstract_pointer_class.h"
#include "calmeth/corelib/cm_array_class.h"
#include "calmeth/corelib/cm_exception_class.h"
#include "calmeth/corelib/cm_function_class.h"
#include "calmeth/corelib/cm_generic_array_class.h"
#include "calmeth/corelib/cm_string_class.h"
#include "calmeth/corelib/cm_typed_array_pointer_class.h"
#include "calmeth/corelib/memory/cm_array_buffer_class.h"
#include "calmeth/corelib/memory/cm_structure_class.h"
#include "calmeth/corelib/native/cm_native_object_class.h"
#include "calmeth/corelib/object/cm_class_class.h"
#include "calmeth/corelib/object/cm_dynamic_object_class.h"
#include "calmeth/corelib/object/cm_generic_hash_map_class.h"
#include "calmeth/corelib/object/cm_genric_object_class.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/code/cm_script.h"
#include "calmeth/interpreter/machine/cm_engine_call.h"
#include "calmeth/interpreter/machine/cm_register_machine_link.h"
#include "calmeth/values/class/cm_class.h"
#include "calmeth/values/number/cm_boolean_class.h"
#include "calmeth/values/number/cm_integer_class.h"
#include "calmeth/values/number/cm_number_class.h"
#include "calmeth/values/object/cm_value_lock.h"
#include "system/thread/s_critical_section.h"
#include "system/thread/system_locks.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMVirtualMachine, "Calmeth::CMVirtualMachine", CMNamespace)

namespace {
// FNV-1a over the code units; a wide text and a registry name hash alike when their units do.
uint64_t HashUnit(uint64_t hash, uint32_t unit) { return (hash ^ unit) * 0x100000001B3ull; }

uint64_t NameHash(const wchar_t *name) {
  uint64_t hash = 0xCBF29CE484222325ull;
  for (; *name != 0; ++name) hash = HashUnit(hash, static_cast<uint32_t>(*name));
  return hash;
}

uint64_t NameHash(const char16_t *units, uint32_t count) {
  uint64_t hash = 0xCBF29CE484222325ull;
  for (uint32_t i = 0; i < count; ++i) hash = HashUnit(hash, units[i]);
  return hash;
}

// The registry lock; absent before the system started (tests of bare values).
struct RegistryLock {
  RegistryLock() {
    if (SSystem::ReferenceLock != nullptr) SSystem::ReferenceLock->Lock();
  }
  ~RegistryLock() {
    if (SSystem::ReferenceLock != nullptr) SSystem::ReferenceLock->Unlock();
  }
};
}  // namespace

CMVirtualMachine::CMVirtualMachine()
    : CMNamespace(nullptr, 0, nullptr, nullptr, kKindOther),
      link_(std::make_unique<CMRegisterMachineLink>()),
      engineCalls_(std::make_unique<CMEngineCallGate>()),
      compileLock_(std::make_unique<SSystem::SCriticalSection>()) {
  auto *meta = new CMClassClass(nullptr, L"Class");
  meta->SetClassField(meta);
  cached_[kCachedClass] = meta;
  // "Object" is set up first: every other class derives from it.
  auto *object = new CMGenricObjectClass(meta, L"Object");
  Adopt(object);
  cached_[kCachedObject] = object;
  Adopt(meta);
  auto *var = new CMAbstractPointerClass(meta, L"var");
  Adopt(var);
  cached_[kCachedVar] = var;
  // The scalar classes; an integer kind below 0 marks a Number class.
  const struct {
    int32_t slot;
    const wchar_t *name;
    int32_t integerKind;
  } scalars[] = {{kCachedInteger, L"Integer", 7}, {kCachedNumber, L"Number", -1},
                 {kCachedByte, L"byte", 1},       {kCachedShort, L"short", 3},
                 {kCachedChar, L"char", 4},       {kCachedInt, L"int", 5},
                 {kCachedLong, L"long", 7},       {kCachedFloat, L"float", -1},
                 {kCachedDouble, L"double", -1}};
  auto *boolean = new CMBooleanClass(meta, L"boolean");
  Adopt(boolean);
  cached_[kCachedBoolean] = boolean;
  for (const auto &row : scalars) {
    CMClass *cls = row.integerKind < 0 ? static_cast<CMClass *>(new CMNumberClass(meta, row.name))
                                       : new CMIntegerClass(meta, row.name, row.integerKind);
    Adopt(cls);
    cached_[row.slot] = cls;
  }
  auto *string = new CMStringClass(meta, L"String");
  Adopt(string);
  cached_[kCachedString] = string;
  auto *arrayBuffer = new CMArrayBufferClass(meta, L"ArrayBuffer");
  Adopt(arrayBuffer);
  cached_[kCachedArrayBuffer] = arrayBuffer;
  auto *native = new CMNativeObjectClass(meta, L"NativeObject");
  Adopt(native);
  cached_[kCachedNativeObject] = native;
  auto *hashMap = new CMDynamicObjectClass(meta, L"HashMap");
  Adopt(hashMap);
  cached_[kCachedHashMap] = hashMap;
  static constexpr const wchar_t *kPointerNames[9] = {
      L"Uint8Pointer", L"Int8Pointer",  L"Uint16Pointer",  L"Int16Pointer",  L"Uint32Pointer",
      L"Int32Pointer", L"Int64Pointer", L"Float32Pointer", L"Float64Pointer"};
  for (uint32_t type = 0; type < 9; ++type) {
    auto *cls = new CMTypedArrayPointerClass(meta, kPointerNames[type], type);
    Adopt(cls);
    cached_[kCachedTypedPointer + type] = cls;
  }
  auto *structure = new CMStructureClass(meta, L"Structure");
  Adopt(structure);
  cached_[kCachedStructure] = structure;
  auto *array = new CMArrayClass(meta, L"Array");
  Adopt(array);
  cached_[kCachedArray] = array;
  auto *exception = new CMExceptionClass(meta, L"Exception");
  Adopt(exception);
  cached_[kCachedException] = exception;
  // Last: it derives from "HashMap".
  auto *function = new CMFunctionClass(meta, L"Function");
  Adopt(function);
  cached_[kCachedFunction] = function;
  SetUpCoreClasses();
}

void CMVirtualMachine::SetUpCoreClasses() {
  std::vector<CMClass *> queue;
  {
    RegistryLock lock;
    queue.swap(setUpQueue_);
  }
  auto rank = [this](CMClass *cls) {
    if (cls == cached_[kCachedObject]) return 0;
    if (cls == cached_[kCachedClass]) return 1;
    if (cls == cached_[kCachedTypedPointer]) return 2;
    return cls == cached_[kCachedFunction] ? 4 : 3;
  };
  std::stable_sort(queue.begin(), queue.end(), [&rank](CMClass *a, CMClass *b) {
    const int ra = rank(a), rb = rank(b);
    if (ra != rb) return ra < rb;
    return ra == 3 && CMScriptOwner::CompareName(a->GetName(), b->GetWideName()) < 0;
  });
  CMContext ctx(this, nullptr);
  for (CMClass *cls : queue) {
    cls->Initialize(&ctx);
    // The pointer class is laid out with the structures, later.
    if (cls != cached_[kCachedTypedPointer]) cls->FinishLayout(&ctx);
  }
  if (cached_[kCachedTypedPointer] != nullptr) cached_[kCachedTypedPointer]->FinishLayout(&ctx);
}

CMVirtualMachine::~CMVirtualMachine() {
  if (!TerminateThreads()) {
    // A thread still runs on what the machine holds: leave all of it behind rather than free
    // it under that thread.
    new std::vector<LoadedScript>(std::move(loadedScripts_));
    new std::vector<std::unique_ptr<CMScript>>(std::move(replacedScripts_));
    new std::vector<Entry>(std::move(registry_));
    link_.release();
    compileLock_.release();
    mainContext_ = nullptr;
    compileContext_ = nullptr;
    return;
  }
  // Scripts first: their literals were made in the compile context and go back through it.
  loadedScripts_.clear();
  replacedScripts_.clear();
  delete mainContext_;
  mainContext_ = nullptr;
  delete compileContext_;
  compileContext_ = nullptr;
  // Cycles between classes and their functions are broken first; then the registry's
  // references go.
  std::vector<Entry> entries;
  entries.swap(registry_);
  registryIndex_.clear();
  registryVersion_.fetch_add(1, std::memory_order_acq_rel);
  for (Entry &entry : entries) {
    // Shared classes keep their members for the machine they came from.
    if (entry.value != nullptr && entry.value->GetKind() == kKindClass && !IsSourceClass(entry.value)) {
      static_cast<CMClass *>(entry.value)->ReleaseMembers();
    }
  }
  for (Entry &entry : entries) CMObject::ReleaseDirect(entry.value);
  if (renderDevice_ != nullptr) {
    renderDevice_->ReleaseMembers();
    CMObject::ReleaseDirect(renderDevice_);
    renderDevice_ = nullptr;
  }
}

bool CMVirtualMachine::IsSourceClass(CMObject *value) {
  if (source_ == nullptr) return false;
  RegistryLock lock;
  for (const Entry &entry : source_->registry_) {
    if (entry.value == value) return true;
  }
  return false;
}

void CMVirtualMachine::InitializeShared(CMVirtualMachine *source) {
  if (source == nullptr || source == this) return;
  // The source's classes and their members are reached from this machine's threads too.
  CMValueLock::StartSharing();
  source_ = source;
  compileScope_ = false;
  // Contexts made while the own classes were set up copied those classes: they go first.
  delete mainContext_;
  mainContext_ = nullptr;
  delete compileContext_;
  compileContext_ = nullptr;
  // The core classes this machine made for itself give way to the source's.
  std::vector<Entry> own;
  {
    RegistryLock lock;
    own.swap(registry_);
    setUpQueue_.clear();
    for (const Entry &entry : source->registry_) {
      if (entry.value == nullptr) continue;
      entry.value->AddRef();
      registry_.push_back(Entry{entry.name, entry.value});
    }
    RebuildRegistryIndex();
    registryVersion_.fetch_add(1, std::memory_order_acq_rel);
    for (int32_t i = 0; i < kCachedClassCount; ++i) cached_[i] = source->cached_[i];
    entries_ = source->entries_;
  }
  for (Entry &entry : own) {
    if (entry.value != nullptr && entry.value->GetKind() == kKindClass) {
      static_cast<CMClass *>(entry.value)->ReleaseMembers();
    }
  }
  for (Entry &entry : own) CMObject::ReleaseDirect(entry.value);
  GetMainContext();
  GetCompileContext();
  CreateMainThread();
}

void CMVirtualMachine::SetUpQueuedClasses() {
  std::vector<CMClass *> queue;
  {
    RegistryLock lock;
    queue.swap(setUpQueue_);
  }
  CMContext ctx(this, nullptr);
  for (CMClass *cls : queue) {
    if (cls != nullptr) cls->Initialize(&ctx);
  }
  for (CMClass *cls : queue) {
    if (cls != nullptr) cls->FinishLayout(&ctx);
  }
}

void CMVirtualMachine::RegisterClass(CMClass *cls, bool doNotQueue) {
  if (cls == nullptr) return;
  CMObject *old = nullptr;
  {
    RegistryLock lock;
    cls->AddRef();
    const wchar_t *name = cls->GetWideName();
    const int64_t position = FindRegistryPosition(name);
    if (position >= 0) {
      old = registry_[static_cast<size_t>(position)].value;
      registry_[static_cast<size_t>(position)].value = cls;
    } else {
      registry_.push_back(Entry{SSystem::SString(name), cls});
      registryIndex_.emplace(NameHash(name), static_cast<uint32_t>(registry_.size() - 1));
    }
    if (old != nullptr && old != cls) {
      for (CMClass *&queued : setUpQueue_) {
        if (queued == old) queued = nullptr;
      }
    }
    if (!doNotQueue) setUpQueue_.push_back(cls);
    registryVersion_.fetch_add(1, std::memory_order_acq_rel);
  }
  // Released outside the lock: its destructor may reach other locks.
  CMObject::ReleaseDirect(old);
}

void CMVirtualMachine::Adopt(CMClass *cls) {
  RegisterClass(cls, false);
  CMObject::ReleaseDirect(cls);
}

CMClass *CMVirtualMachine::FindClass(const wchar_t *name) {
  if (name == nullptr) return nullptr;
  RegistryLock lock;
  // A class a script defined at top level hides a built-in one of its name.
  if (CMObject *own = GetMemberValue(name)) {
    const bool isClass = own->GetKind() == kKindClass;
    ReleaseDirect(own);
    if (isClass) return static_cast<CMClass *>(own);
  }
  const int64_t position = FindRegistryPosition(name);
  if (position < 0) return nullptr;
  CMObject *value = registry_[static_cast<size_t>(position)].value;
  return value->GetKind() == kKindClass ? static_cast<CMClass *>(value) : nullptr;
}

CMClass *CMVirtualMachine::FindLibraryClass(const wchar_t *name) {
  if (CMClass *found = FindClass(name)) return found;
  CMVirtualMachine *owner = source_ != nullptr ? source_ : this;
  if (name != nullptr && owner->renderDevice_ != nullptr && wcscmp(name, L"RenderDevice") == 0) {
    return owner->renderDevice_;
  }
  return nullptr;
}

int64_t CMVirtualMachine::FindRegistryPosition(const wchar_t *name) const {
  if (name == nullptr) return -1;
  const auto range = registryIndex_.equal_range(NameHash(name));
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second < registry_.size() && registry_[it->second].name.Compare(name) == 0) return it->second;
  }
  return -1;
}

void CMVirtualMachine::RebuildRegistryIndex() {
  registryIndex_.clear();
  for (size_t i = 0; i < registry_.size(); ++i) {
    const SSystem::SString &name = registry_[i].name;
    registryIndex_.emplace(NameHash(name.GetText(), name.GetLength()), static_cast<uint32_t>(i));
  }
}

CMClass *CMVirtualMachine::GetExceptionClass(const wchar_t *name) {
  if (name == nullptr) return cached_[kCachedException];
  CMClass *cls;
  {
    RegistryLock lock;
    // The registry only: a script's top-level class of the name does not stand in for the
    // exception natives raise by it.
    const int64_t position = FindRegistryPosition(name);
    if (position >= 0) {
      CMObject *value = registry_[static_cast<size_t>(position)].value;
      if (value != nullptr && value->GetKind() == kKindClass) return static_cast<CMClass *>(value);
    }
    cls = new CMExceptionClass(cached_[kCachedClass], name);
    RegisterClass(cls, true);
    CMObject::ReleaseDirect(cls);
  }
  // Set up outside the lock, as the derived classes are.
  CMContext ctx(this, nullptr);
  cls->SetBaseClass(&ctx, cached_[kCachedException]);
  cls->Initialize(&ctx);
  return cls;
}

CMClass *CMVirtualMachine::GetArrayClass(CMClass *elementClass, int32_t dimensions) {
  CMClass *cls = elementClass;
  for (int32_t d = 0; d < dimensions && cls != nullptr; ++d) {
    CMClass *made = nullptr;
    {
      RegistryLock lock;
      CMClass *arrayClass = cls->GetCachedArrayClass();
      if (arrayClass == nullptr) {
        SSystem::SString name = cls->GetFullName();
        name += L"[]";
        arrayClass = FindClass(name.GetWideCharArray());
        if (arrayClass == nullptr) {
          made = arrayClass = new CMGenericArrayClass(cached_[kCachedClass], name.GetWideCharArray(), cls);
          // Cached and registered first: another thread asking meanwhile finds this one.
          cls->SetCachedArrayClass(arrayClass);
          RegisterClass(arrayClass, true);
          CMObject::ReleaseDirect(arrayClass);
        } else {
          cls->SetCachedArrayClass(arrayClass);
        }
      }
      cls = arrayClass;
    }
    if (made != nullptr) {
      // Set up outside the lock, as the other derived classes are: it copies the base's
      // template and may ask for further classes.
      CMContext ctx(this, nullptr);
      made->SetBaseClass(&ctx, cached_[kCachedArray]);
      made->Initialize(&ctx);
    }
  }
  return cls;
}

CMClass *CMVirtualMachine::GetHashMapClass(CMClass *elementClass) {
  if (elementClass == nullptr) return cached_[kCachedHashMap];
  CMClass *cls;
  {
    RegistryLock lock;
    if (CMClass *cached = elementClass->GetCachedHashMapClass()) return cached;
    SSystem::SString name(L"HashMap<");
    name += elementClass->GetFullName();
    name += L">";
    if (CMClass *found = FindClass(name.GetWideCharArray())) {
      elementClass->SetCachedHashMapClass(found);
      return found;
    }
    cls = new CMGenericHashMapClass(cached_[kCachedClass], name.GetWideCharArray(), elementClass);
    elementClass->SetCachedHashMapClass(cls);
    RegisterClass(cls, true);
    CMObject::ReleaseDirect(cls);
  }
  CMContext ctx(this, nullptr);
  cls->SetBaseClass(&ctx, cached_[kCachedHashMap]);
  cls->Initialize(&ctx);
  return cls;
}

CMClass *CMVirtualMachine::GetFunctionClass(const CMFunctionPrototype &prototype) {
  SSystem::SString name = CMGenericFunctionClass::MakeName(prototype);
  CMClass *cls;
  {
    RegistryLock lock;
    if (CMClass *found = FindClass(name.GetWideCharArray())) return found;
    cls = new CMGenericFunctionClass(cached_[kCachedClass], name.GetWideCharArray(), prototype);
    RegisterClass(cls, true);
    CMObject::ReleaseDirect(cls);
  }
  // Set up outside the lock: a signature may name classes that are made on demand too.
  CMContext ctx(this, nullptr);
  cls->Initialize(&ctx);
  return cls;
}

CMObject *CMVirtualMachine::GetMember(CMContext *ctx, const wchar_t *name) {
  CMValueLock lock;
  return CMNamespace::GetMember(ctx, name);
}

CMObject *CMVirtualMachine::FindOwnMember(const wchar_t *name, uint32_t &position) {
  CMValueLock lock;
  if (!Search(name, position)) return nullptr;
  CMObject *value = GetEntry(position)->value;
  CMObject::AddRef(value);
  return value;
}

CMObject *CMVirtualMachine::GetOwnMemberAt(uint32_t position, const wchar_t *name) {
  CMValueLock lock;
  const CMScriptOwner::Entry *entry = GetEntry(position);
  if (entry == nullptr || entry->value == nullptr || CompareName(entry->name, name) != 0) return nullptr;
  CMObject::AddRef(entry->value);
  return entry->value;
}

// A top-level name set by a host: the machine keeps the value it is handed, in a new entry
// (a new name is added, not refused). The replaced value is released once the lock is left,
// since its release may run script code.
CMObject *CMVirtualMachine::SetMember(CMContext *ctx, const wchar_t *name, CMObject *value) {
  CMObject *replaced = nullptr;
  CMObject *stored = nullptr;
  {
    CMValueLock lock;
    uint32_t position = 0;
    if (Search(name, position)) {
      replaced = GetEntry(position)->value;
      RemoveMembers(position, 1);
    }
    stored = SetMemberValue(ctx, name, value);
  }
  if (ctx != nullptr) {
    ctx->ReleaseObject(replaced);
  } else {
    CMObject::ReleaseDirect(replaced);
  }
  return stored;
}

// A name defined twice is refused once the lock is left: the refused value is released then, and
// its release may run a script's finalizer, which must not hold up every other script thread.
CMObject *CMVirtualMachine::DefineMember(CMContext *ctx, const wchar_t *name, CMObject *value) {
  {
    CMValueLock lock;
    const CMScriptOwner::Entry *entry = CMScriptOwner::FindEntry(name);
    if (entry == nullptr || entry->value == nullptr) {
      SetMemberValue(ctx, name, value);
      return value;
    }
  }
  RaiseNamed(ctx, name, L" は二重定義です");
  ctx->ReleaseObject(value);
  return nullptr;
}

CMContext *CMVirtualMachine::GetMainContext() {
  RegistryLock lock;
  if (mainContext_ == nullptr) mainContext_ = new CMContext(this, nullptr, false);
  return mainContext_;
}

CMContext *CMVirtualMachine::GetCompileContext() {
  RegistryLock lock;
  if (compileContext_ == nullptr) {
    compileContext_ = new CMContext(this, nullptr, false);
    if (compileScope_) compileContext_->PushScope(nullptr, compileContext_->NewScope(), 0, 1, nullptr);
  }
  return compileContext_;
}

CMObject *CMVirtualMachine::CloneDeep(CMContext *) {
  AddRef();
  return this;
}

}  // namespace Calmeth
