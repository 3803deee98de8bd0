// Typed holders over synchronised references. They add no fields and no run-time class of
// their own (their class name is that of SSyncReference). Typed access narrows the target
// through DynamicCast, so a holder of T also reaches a T wrapped in an SSmartObject.
#pragma once

#include "system/object/s_reference.h"

namespace SSystem {

namespace SmartReferenceDetail {

template <class T>
SObject *AsObject(T *object) {
  if (object == nullptr) return nullptr;
  return static_cast<SObject *>(object->DynamicCast(&SObject::kClassRecord));
}

template <class T>
T *AsTyped(SObject *target) {
  if (target == nullptr) return nullptr;
  return static_cast<T *>(target->DynamicCast(&T::kClassRecord));
}

}  // namespace SmartReferenceDetail

// A smart reference that is also usable as an SSyncReference.
template <class T>
class SSmartReference : public SSyncReference {
 public:
  SSmartReference() = default;
  SSmartReference(T *object) { SSyncReference::Attach(SmartReferenceDetail::AsObject(object)); }
  SSmartReference(const SSmartReference &other) : SSyncReference(other) {}
  SSmartReference &operator=(T *object) {
    Attach(SmartReferenceDetail::AsObject(object));
    return *this;
  }
  SSmartReference &operator=(const SSmartReference &other) {
    if (this != &other) Attach(other.GetTarget());
    return *this;
  }

  T *Get() const { return SmartReferenceDetail::AsTyped<T>(GetTarget()); }
  operator T *() const { return Get(); }
  T *operator->() const { return Get(); }
};

// The same holder with its reference part hidden from users.
template <class T>
class SSmartRef : private SSyncReference {
 public:
  SSmartRef() = default;
  SSmartRef(T *object) { SSyncReference::Attach(SmartReferenceDetail::AsObject(object)); }
  SSmartRef(const SSmartRef &other) : SSyncReference(other) {}
  SSmartRef &operator=(T *object) {
    Attach(SmartReferenceDetail::AsObject(object));
    return *this;
  }
  SSmartRef &operator=(const SSmartRef &other) {
    if (this != &other) Attach(other.GetTarget());
    return *this;
  }

  T *Get() const { return SmartReferenceDetail::AsTyped<T>(GetTarget()); }
  operator T *() const { return Get(); }
  T *operator->() const { return Get(); }
  void Release() { Detach(); }
  SObject *GetObject() const { return GetTarget(); }
};

}  // namespace SSystem
