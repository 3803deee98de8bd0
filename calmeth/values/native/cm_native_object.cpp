#include "calmeth/values/native/cm_native_object.h"

#include <mutex>
#include <utility>
#include <vector>

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/native/cm_lent_object.h"
#include "system/object/s_smart_object.h"
#include "system/thread/system_locks.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMNativeObject, "Calmeth::CMNativeObject", CMGenericObject)
BSL_IMPLEMENT_RUNTIME_CLASS(CMNativeObject::ObjectListener, "Calmeth::CMNativeObject::ObjectListener",
                            BSLObject)

// Each entry owns one reference of its value, dropped directly: no context made it.
struct CMNativeObject::HeldList {
  HeldList() = default;
  HeldList(const HeldList &) = delete;
  HeldList &operator=(const HeldList &) = delete;
  ~HeldList() {
    for (CMObject *object : entries) CMObject::ReleaseDirect(object);
  }

  // Copies sharing the list may be used on different script threads.
  mutable std::mutex lock;
  std::vector<CMObject *> entries;
};

// The list is made with the value: a copy may be taken on several threads at once (instances
// of one template), so a copy never makes it.
CMNativeObject::CMNativeObject(CMClass *cls, SSystem::SObject *target)
    : CMGenericObject(cls, kKindOther), held_(std::make_shared<HeldList>()) {
  reference_.Attach(target);
}

CMNativeObject::~CMNativeObject() {
  // An engine object that looks this value up through a reference on another thread finds
  // none from here on, not a value half taken apart.
  ReleaseReferencesNow();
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
  // Lent for one call: the node names it until the lender cuts it.
  if (CMLentObject *lent = CMLentObject::NodeOf(target)) return lent->GetLentObject();
  return target;
}

std::shared_ptr<CMNativeObject::HeldList> CMNativeObject::SharedHeld() const {
  // Another thread may copy this value, or re-point it, meanwhile.
  SSystem::SCriticalSection::ScopedLock hold(SSystem::ReferenceLock);
  return held_;
}

std::shared_ptr<CMNativeObject::HeldList> CMNativeObject::ReplaceHeld(std::shared_ptr<HeldList> list) {
  SSystem::SCriticalSection::ScopedLock hold(SSystem::ReferenceLock);
  held_.swap(list);
  return list;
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
  std::shared_ptr<HeldList> shared = SharedHeld();
  // Two counts: this value's and the local one; more are copies that share it.
  if (shared == nullptr || shared.use_count() < 3) return;
  // The copies that stay keep the engine object and what it uses; this value goes on with its
  // own references to the same values.
  auto own = std::make_shared<HeldList>();
  {
    // Counted under the lock: another copy may let go of an entry meanwhile.
    std::lock_guard<std::mutex> hold(shared->lock);
    for (CMObject *object : shared->entries) {
      CMObject::AddRef(object);
      own->entries.push_back(object);
    }
  }
  ReplaceHeld(std::move(own));
}

void CMNativeObject::DropHeld() {
  // Out of the member first: a value's end may look back here and must find no list. Its
  // values go outside the reference lock.
  ReplaceHeld(nullptr).reset();
}

uint32_t CMNativeObject::GetHeldCount() const {
  std::shared_ptr<HeldList> list = SharedHeld();
  if (list == nullptr) return 0;
  std::lock_guard<std::mutex> hold(list->lock);
  return static_cast<uint32_t>(list->entries.size());
}

CMObject *CMNativeObject::GetHeldObject(uint32_t index) const {
  std::shared_ptr<HeldList> list = SharedHeld();
  if (list == nullptr) return nullptr;
  std::lock_guard<std::mutex> hold(list->lock);
  return index < list->entries.size() ? list->entries[index] : nullptr;
}

void CMNativeObject::HoldObject(CMObject *object) {
  CMObject::AddRef(object);
  std::shared_ptr<HeldList> list = SharedHeld();
  if (list == nullptr) {
    // Made under the lock: a copy taken meanwhile shares the same new list.
    SSystem::SCriticalSection::ScopedLock hold(SSystem::ReferenceLock);
    if (held_ == nullptr) held_ = std::make_shared<HeldList>();
    list = held_;
  }
  std::lock_guard<std::mutex> hold(list->lock);
  list->entries.push_back(object);
}

void CMNativeObject::RemoveHeldObjects(uint32_t index, uint32_t n) {
  std::shared_ptr<HeldList> list = SharedHeld();
  if (list == nullptr) return;
  std::vector<CMObject *> removed;
  {
    std::lock_guard<std::mutex> hold(list->lock);
    std::vector<CMObject *> &entries = list->entries;
    if (index >= entries.size()) return;
    if (n > entries.size() - index) n = static_cast<uint32_t>(entries.size() - index);
    // The run leaves the list before its values go: their ends may look back here.
    removed.assign(entries.begin() + index, entries.begin() + index + n);
    entries.erase(entries.begin() + index, entries.begin() + index + n);
  }
  for (CMObject *object : removed) CMObject::ReleaseDirect(object);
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
  // A value used again is a value made anew: its copies must share the list it starts. The old
  // list's values go outside the reference lock.
  ReplaceHeld(std::make_shared<HeldList>()).reset();
  CMGenericObject::ResetForReuse(ctx);
}

CMNativeObject *CMNativeObject::Copied(CMContext *ctx, bool deep) {
  auto *copy = new CMNativeObject(GetClassField(), nullptr);
  std::shared_ptr<HeldList> unshared;
  {
    // The target and the list are read in one hold of the lock this value is re-pointed and
    // its engine object cleared under: another thread may re-point this value or end its engine
    // object meanwhile, and the copy gets the one pair or the other, never a freed list.
    SSystem::SCriticalSection::ScopedLock hold(SSystem::ReferenceLock);
    copy->reference_ = reference_;
    // The engine object keeps bare pointers to the values held for it, whichever of its values
    // hands it the next one: they share one list, which ends with the last of them.
    if (held_ != nullptr && copy->reference_.GetTarget() != nullptr) {
      unshared = std::move(copy->held_);
      copy->held_ = held_;
    }
  }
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
