#include "calmeth/interpreter/cm_virtual_machine.h"

#include "calmeth/corelib/cm_exception_class.h"
#include "calmeth/values/class/cm_class.h"
#include "system/thread/system_locks.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMVirtualMachine, "Calmeth::CMVirtualMachine", CMObject)

namespace {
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

CMVirtualMachine::CMVirtualMachine() : CMObject(kKindOther) {
  auto *meta = new CMClass(nullptr, L"Class");
  meta->SetClassField(meta);
  Adopt(meta);
  cached_[kCachedClass] = meta;
  auto *object = new CMClass(meta, L"Object");
  Adopt(object);
  cached_[kCachedObject] = object;
  const struct {
    int32_t slot;
    const wchar_t *name;
  } rows[] = {{kCachedBoolean, L"boolean"}, {kCachedInteger, L"Integer"}, {kCachedNumber, L"Number"},
                {kCachedString, L"String"}};
  for (const auto &row : rows) {
    auto *cls = new CMClass(meta, row.name);
    cls->SetBaseClassPointer(object);
    Adopt(cls);
    cached_[row.slot] = cls;
  }
  auto *exception = new CMExceptionClass(meta, L"Exception");
  exception->SetBaseClassPointer(object);
  Adopt(exception);
  cached_[kCachedException] = exception;
}

CMVirtualMachine::~CMVirtualMachine() {
  // The registry holds the only references; classes point at each other uncounted.
  std::vector<Entry> entries;
  entries.swap(registry_);
  for (Entry &entry : entries) CMObject::ReleaseDirect(entry.value);
}

void CMVirtualMachine::RegisterClass(CMClass *cls, bool doNotQueue) {
  if (cls == nullptr) return;
  CMObject *old = nullptr;
  {
    RegistryLock lock;
    cls->AddRef();
    const wchar_t *name = cls->GetWideName();
    bool replaced = false;
    for (Entry &entry : registry_) {
      if (entry.name.Compare(name) == 0) {
        old = entry.value;
        entry.value = cls;
        replaced = true;
        break;
      }
    }
    if (!replaced) registry_.push_back(Entry{SSystem::SString(name), cls});
    if (old != nullptr && old != cls) {
      for (CMClass *&queued : setUpQueue_) {
        if (queued == old) queued = nullptr;
      }
    }
    if (!doNotQueue) setUpQueue_.push_back(cls);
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
  for (Entry &entry : registry_) {
    if (entry.name.Compare(name) == 0) {
      return entry.value->GetKind() == kKindClass ? static_cast<CMClass *>(entry.value) : nullptr;
    }
  }
  return nullptr;
}

CMClass *CMVirtualMachine::GetExceptionClass(const wchar_t *name) {
  if (name == nullptr) return cached_[kCachedException];
  RegistryLock lock;
  if (CMClass *found = FindClass(name)) return found;
  auto *cls = new CMExceptionClass(cached_[kCachedClass], name);
  cls->SetBaseClassPointer(cached_[kCachedException]);
  RegisterClass(cls, true);
  CMObject::ReleaseDirect(cls);
  return cls;
}

CMObject *CMVirtualMachine::CloneDeep(CMContext *) {
  AddRef();
  return this;
}

}  // namespace Calmeth
