#include "common/movenagl/object/mgl_object_hold.h"

#include "common/movenagl/object/mgl_object.h"
#include "system/object/s_reference.h"
#include "system/thread/system_locks.h"

BSL_IMPLEMENT_RUNTIME_CLASS(MovenaGL::MGLOwningBox, "MovenaGL::MGLOwningBox", SSystem::SSmartObject)

namespace MovenaGL {

MGLObjectHold::MGLObjectHold(MGLObject *object) {
  MGLObjectOwner *owner = object != nullptr ? object->GetHoldOwner() : nullptr;
  if (owner != nullptr && owner->HoldOwner()) owner_ = owner;
}

MGLObjectHold::~MGLObjectHold() {
  if (owner_ != nullptr) owner_->DropOwner();
}

MGLOwningBox::MGLOwningBox(MGLObject *object, MGLObjectOwner *owner) : SSmartObject(object) {
  if (object != nullptr) object->SetHoldOwner(owner != nullptr ? owner : this);
}

MGLOwningBox::~MGLOwningBox() {
  // The object goes with the box; it keeps no link to a box that is gone.
  if (auto *object = BSLCast<MGLObject>(GetWrappedObject())) object->SetHoldOwner(nullptr);
}

// Whoever takes the object over owns it from now on.
void MGLOwningBox::OnHandedOver(BSLObject *wrapped) {
  if (auto *object = BSLCast<MGLObject>(wrapped)) object->SetHoldOwner(nullptr);
}

bool MGLOwningBox::HoldOwner() {
  SSystem::SCriticalSection::ScopedLock lock(SSystem::ReferenceLock);
  if (holds_ == 0) {
    // Without a reference the box has run its last hook: it is being deleted.
    if (GetReferenceHead() == nullptr) return false;
    // A new node for each span of holds: one let go outside the lock is never taken again.
    holdReference_ = new SSystem::SSyncReference(this);
  }
  ++holds_;
  return true;
}

void MGLOwningBox::DropOwner() {
  SSystem::SSyncReference *last = nullptr;
  {
    SSystem::SCriticalSection::ScopedLock lock(SSystem::ReferenceLock);
    if (holds_ == 0 || --holds_ != 0) return;
    last = holdReference_;
    holdReference_ = nullptr;
  }
  // Outside the lock: the box, and the object with it, may end here.
  delete last;
}

SSystem::SObject *MakeOwningBox(BSLObject *made, MGLObjectOwner *owner) {
  if (auto *object = BSLCast<MGLObject>(made)) return new MGLOwningBox(object, owner);
  return new SSystem::SSmartObject(made);
}

}  // namespace MovenaGL
