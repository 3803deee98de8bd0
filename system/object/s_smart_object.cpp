/*
 * Makes a holder pass for the object it wraps: both type queries try the holder's own classes
 * first and then ask the wrapped object.
 */
#include "system/object/s_smart_object.h"

namespace SSystem {

const BSLClassRecord SSmartObject::kClassRecord{"SSystem::SSmartObject", &SObject::kClassRecord,
                                                nullptr};
const BSLClassRecord *SSmartObject::GetRuntimeClass() const { return &kClassRecord; }
const char *SSmartObject::GetClassName() const { return kClassRecord.name; }

bool SSmartObject::IsKindOf(const BSLClassRecord *cls) const {
  if (cls == nullptr) return false;
  if (cls == &kClassRecord || SObject::IsKindOf(cls)) return true;
  // A holder wrapping itself would recurse here without end, so that case ends the search as an
  // empty holder does.
  if (wrapped_ == nullptr || wrapped_ == static_cast<const BSLObject *>(this)) return false;
  return wrapped_->IsKindOf(cls);
}

void *SSmartObject::DynamicCast(const BSLClassRecord *cls) {
  if (cls == nullptr) return nullptr;
  if (cls == &kClassRecord) return this;
  if (void *self = SObject::DynamicCast(cls)) return self;
  if (wrapped_ == nullptr || wrapped_ == static_cast<BSLObject *>(this)) return nullptr;
  return wrapped_->DynamicCast(cls);
}

SSmartObject::~SSmartObject() {
  if (wrapped_ != nullptr) {
    BSLObject *wrapped = wrapped_;
    // Cleared before the delete, so a type query arriving while the wrapped object is destroyed
    // finds nothing to forward to.
    wrapped_ = nullptr;
    delete wrapped;
  }
}

void SSmartObject::OnLastReferenceReleased() { delete this; }

}  // namespace SSystem
