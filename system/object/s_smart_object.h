// A reference-counted wrapper: deletes itself, and the object it wraps, when its last
// reference leaves. Type queries fall through to the wrapped object.
#pragma once

#include "system/object/s_object.h"

namespace SSystem {

class SSmartObject : public SObject {
  BSL_DECLARE_RUNTIME_CLASS(SSmartObject)

 public:
  // Takes ownership of wrapped (may be null). Create on the heap: the object deletes itself.
  explicit SSmartObject(BSLObject *wrapped = nullptr) : wrapped_(wrapped) { NotifyLastReference(); }
  SSmartObject(const SSmartObject &) = delete;
  SSmartObject &operator=(const SSmartObject &) = delete;
  ~SSmartObject() override;

  void OnLastReferenceReleased() override;

  BSLObject *GetWrappedObject() const { return wrapped_; }
  // Whether target is a holder itself (of this class or a derived one). A holder answers
  // IsKindOf for what it holds, so that cannot tell.
  static bool IsHolder(const SObject *target) {
    for (const BSLClassRecord *cls = target != nullptr ? target->GetRuntimeClass() : nullptr; cls != nullptr;
         cls = cls->base) {
      if (cls == &kClassRecord) return true;
    }
    return false;
  }
  // Hands the wrapped object to the caller; the holder wraps nothing afterwards.
  BSLObject *TakeWrappedObject() {
    BSLObject *wrapped = wrapped_;
    wrapped_ = nullptr;
    if (wrapped != nullptr) OnHandedOver(wrapped);
    return wrapped;
  }

 protected:
  // A holder that linked itself to what it wraps unlinks here.
  virtual void OnHandedOver(BSLObject *) {}

 private:
  BSLObject *wrapped_;
};

}  // namespace SSystem
