#include "calmeth/values/native/cm_native_object.h"

#include <mutex>
#include <utility>
#include <vector>

#include "calmeth/interpreter/cm_context.h"
#include "system/object/s_smart_object.h"
#include "system/thread/system_locks.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMNativeObject, "Calmeth::CMNativeObject", CMGenericObject)
BSL_IMPLEMENT_RUNTIME_CLASS(CMNativeObject::ObjectListener, "Calmeth::CMNativeObject::ObjectListener",
                            BSLObject)

struct CMNativeObject::HeldList {
  struct Held {
    CMObject *object;
    CMContext *context;
  };

  HeldList() = default;
  HeldList(const HeldList &) = delete;
  HeldList &operator=(const HeldList &) = delete;
  ~HeldList() {
    for (const Held &entry : entries) Release(entry);
  }

  static void Release(const Held &entry) {
    if (entry.context != nullptr) {
      entry.context->ReleaseObject(entry.object);
    } else {
      CMObject::ReleaseDirect(entry.object);
    }
  }

  // Copies sharing the list may be used on different script threads.
  mutable std::mutex lock;
  std::vector<Held> entries;
};

// The list is made with the value: a copy may be taken on several threads at once (instances
// of one template), so a copy never makes it.
CMNativeObject::CMNativeObject(CMClass *cls, SSystem::SObject *target)
    : CMGenericObject(cls, kKindOther), held_(std::make_shared<HeldList>()) {
  reference_.Attach(target);
}

CMNativeObject::~CMNativeObject() {
  NotifyListener();
  reference_.Detach();
  DropHeld();
}

SSystem::SObject *CMNativeObject::EngineObjectOf(SSystem::SObject *target) {
  if (target == nullptr) return nullptr;
  // The box's own cast answers for the box: its wrapped object is asked directly.
  if (auto *box = BSLCast<SSystem::SSmartObject>(target)) {
    return BSLCast<SSystem::SObject>(box->GetWrappedObject());
  }
  return target;
}

SSystem::SObject *CMNativeObject::GetNativeObject() {
  // Read under the list lock: the engine side clears the target there when it dies.
  SSystem::SCriticalSection::ScopedLock hold(SSystem::ReferenceLock);
  return EngineObjectOf(reference_.GetTarget());
}

SSystem::SObject *CMNativeObject::GetReferencedObject() {
  SSystem::SCriticalSection::ScopedLock hold(SSystem::ReferenceLock);
  return reference_.GetTarget();
}

bool CMNativeObject::OwnsNativeObject() {
  SSystem::SCriticalSection::ScopedLock hold(SSystem::ReferenceLock);
  SSystem::SObject *target = reference_.GetTarget();
  return target != nullptr && BSLCast<SSystem::SSmartObject>(target) != nullptr;
}

void CMNativeObject::AttachNativeObject(SSystem::SObject *target) {
  if (target != GetReferencedObject()) LeaveSharedHeld();
  reference_.Attach(target);
}

SSystem::SObject *CMNativeObject::TakeNativeObject() {
  BSLObject *wrapped = nullptr;
  {
    // The box may be shared with clones that read what it wraps under this lock.
    SSystem::SCriticalSection::ScopedLock hold(SSystem::ReferenceLock);
    SSystem::SObject *target = reference_.GetTarget();
    if (target == nullptr) return nullptr;
    auto *box = BSLCast<SSystem::SSmartObject>(target);
    if (box == nullptr) return target;
    wrapped = box->TakeWrappedObject();
  }
  if (wrapped == nullptr) return nullptr;
  if (auto *object = BSLCast<SSystem::SObject>(wrapped)) return object;
  delete wrapped;
  return nullptr;
}

void CMNativeObject::NotifyListener() {
  ObjectListener *owner = nullptr;
  {
    // Read under the lock the engine side clears the target under when its object ends.
    SSystem::SCriticalSection::ScopedLock hold(SSystem::ReferenceLock);
    SSystem::SObject *target = reference_.GetTarget();
    if (target == nullptr) return;
    auto *listener = BSLCast<ObjectListener>(target);
    if (listener == nullptr) return;
    if (BSLCast<SSystem::SSmartObject>(target) == nullptr) {
      // Borrowed: the engine object may end on another thread as soon as the lock is given
      // back, so it hears of the wrapper while the lock holds its end off.
      listener->OnWrapperReleased(this);
      return;
    }
    owner = listener;
  }
  // The box lives while this wrapper's reference is linked to it; its notice may take the
  // sprite lock, which is never waited for under the reference lock.
  owner->OnOwnerReleased(this);
}

void CMNativeObject::ReleaseNativeObject() {
  NotifyListener();
  LeaveSharedHeld();
  reference_.Detach();
}

void CMNativeObject::LeaveSharedHeld() {
  if (held_ == nullptr || held_.use_count() < 2) return;
  // The copies that stay keep the engine object and what it uses; this value goes on with its
  // own references to the same values.
  auto own = std::make_shared<HeldList>();
  {
    // Counted under the lock: another copy may let go of an entry meanwhile.
    std::lock_guard<std::mutex> hold(held_->lock);
    for (const HeldList::Held &entry : held_->entries) {
      CMObject::AddRef(entry.object);
      own->entries.push_back(HeldList::Held{entry.object, nullptr});
    }
  }
  held_ = std::move(own);
}

void CMNativeObject::DropHeld() {
  // Out of the member first: a value's end may look back here and must find no list.
  std::shared_ptr<HeldList> list = std::move(held_);
  held_ = nullptr;
  list.reset();
}

uint32_t CMNativeObject::GetHeldCount() const {
  if (held_ == nullptr) return 0;
  std::lock_guard<std::mutex> hold(held_->lock);
  return static_cast<uint32_t>(held_->entries.size());
}

CMObject *CMNativeObject::GetHeldObject(uint32_t index) const {
  if (held_ == nullptr) return nullptr;
  std::lock_guard<std::mutex> hold(held_->lock);
  return index < held_->entries.size() ? held_->entries[index].object : nullptr;
}

void CMNativeObject::HoldObject(CMObject *object) {
  CMObject::AddRef(object);
  if (held_ == nullptr) held_ = std::make_shared<HeldList>();
  std::lock_guard<std::mutex> hold(held_->lock);
  held_->entries.push_back(HeldList::Held{object, nullptr});
}

void CMNativeObject::RemoveHeldObjects(uint32_t index, uint32_t n) {
  if (held_ == nullptr) return;
  std::vector<HeldList::Held> removed;
  {
    std::lock_guard<std::mutex> hold(held_->lock);
    std::vector<HeldList::Held> &entries = held_->entries;
    if (index >= entries.size()) return;
    if (n > entries.size() - index) n = static_cast<uint32_t>(entries.size() - index);
    // The run leaves the list before its values go: their ends may look back here.
    removed.assign(entries.begin() + index, entries.begin() + index + n);
    entries.erase(entries.begin() + index, entries.begin() + index + n);
  }
  for (const HeldList::Held &entry : removed) HeldList::Release(entry);
}

bool CMNativeObject::Equals(CMObject *other) {
  SSystem::SObject *own = GetNativeObject();
  if (other == nullptr) return own == nullptr;
  CMObject *designated = other->Dereference();
  if (designated == this) return true;
  if (designated == nullptr) return own == nullptr;
  auto *wrapper = BSLCast<CMNativeObject>(designated);
  if (wrapper == nullptr) return false;
  return own == wrapper->GetNativeObject();
}

void CMNativeObject::ResetForReuse(CMContext *ctx) {
  NotifyListener();
  reference_.Detach();
  DropHeld();
  // A value used again is a value made anew: its copies must share the list it starts.
  held_ = std::make_shared<HeldList>();
  CMGenericObject::ResetForReuse(ctx);
}

CMNativeObject *CMNativeObject::Copied(CMContext *ctx, bool deep) {
  auto *copy = new CMNativeObject(GetClassField(), nullptr);
  copy->reference_ = reference_;
  // The engine object keeps bare pointers to the values held for it, whichever of its values
  // hands it the next one: they share one list, which ends with the last of them.
  if (held_ != nullptr && copy->GetReferencedObject() != nullptr) copy->held_ = held_;
  if (deep) {
    copy->DuplicateMembersFrom(ctx, *this);
  } else {
    copy->CloneMembersFrom(ctx, *this);
  }
  return copy;
}

CMObject *CMNativeObject::Clone(CMContext *ctx) { return Copied(ctx, false); }
CMObject *CMNativeObject::CloneDeep(CMContext *ctx) { return Copied(ctx, true); }

}  // namespace Calmeth
