#include "calmeth/values/native/cm_native_object.h"

#include "calmeth/interpreter/cm_context.h"
#include "system/object/s_smart_object.h"
#include "system/thread/system_locks.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMNativeObject, "Calmeth::CMNativeObject", CMGenericObject)
BSL_IMPLEMENT_RUNTIME_CLASS(CMNativeObject::ObjectListener, "Calmeth::CMNativeObject::ObjectListener",
                            BSLObject)

CMNativeObject::CMNativeObject(CMClass *cls, SSystem::SObject *target)
    : CMGenericObject(cls, kKindOther) {
  reference_.Attach(target);
}

CMNativeObject::~CMNativeObject() {
  NotifyListener();
  reference_.Detach();
  RemoveHeldObjects(0, GetHeldCount());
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

void CMNativeObject::AttachNativeObject(SSystem::SObject *target) { reference_.Attach(target); }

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
  reference_.Detach();
}

void CMNativeObject::HoldObject(CMObject *object) {
  CMObject::AddRef(object);
  held_.push_back(Held{object, nullptr});
}

void CMNativeObject::RemoveHeldObjects(uint32_t index, uint32_t n) {
  if (index >= held_.size()) return;
  if (n > held_.size() - index) n = static_cast<uint32_t>(held_.size() - index);
  // The run leaves the list before its values go: their ends may look back here.
  std::vector<Held> removed(held_.begin() + index, held_.begin() + index + n);
  held_.erase(held_.begin() + index, held_.begin() + index + n);
  for (const Held &entry : removed) {
    if (entry.context != nullptr) {
      entry.context->ReleaseObject(entry.object);
    } else {
      CMObject::ReleaseDirect(entry.object);
    }
  }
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
  RemoveHeldObjects(0, GetHeldCount());
  CMGenericObject::ResetForReuse(ctx);
}

CMNativeObject *CMNativeObject::Copied(CMContext *ctx, bool deep) {
  auto *copy = new CMNativeObject(GetClassField(), nullptr);
  copy->reference_ = reference_;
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
