// The root of every object that can be pointed at from elsewhere. An object keeps the list
// of reference nodes that point at it: the list is both its weak-reference registry (a dying
// object clears every node) and its reference count (when the last node leaves, the hook
// OnLastReferenceReleased runs).
#pragma once

#include <atomic>

#include "base/bsl_object.h"

namespace SSystem {

class SReference;

class SObject : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(SObject)

 public:
  SObject() = default;
  // A copy starts with no references of its own.
  SObject(const SObject &) : BSLObject() {}
  SObject &operator=(const SObject &) { return *this; }
  // Clears every reference that still points here; no hook runs. The check is inline: most
  // objects end with no reference.
  ~SObject() override {
    if (referenceHead_.load(std::memory_order_relaxed) != nullptr) ReleaseReferencesAtEnd();
  }

  // Runs when the last reference has left. Empty by default.
  virtual void OnLastReferenceReleased() {}

  // Clears every reference now. An object that may be looked up through a reference from
  // another thread calls this first in its destructor: cleared only at the end, a lookup in
  // between would meet an object whose own parts are already gone.
  void ReleaseReferencesNow() {
    if (referenceHead_.load(std::memory_order_relaxed) != nullptr) ReleaseReferencesAtEnd();
  }

  // The most recently attached reference, or null.
  SReference *GetReferenceHead() const { return referenceHead_.load(std::memory_order_relaxed); }

 private:
  void ReleaseReferencesAtEnd();

  friend class SReference;
  // Atomic because a synchronised reference on another thread may leave (under the reference
  // lock) while the inline check above reads it.
  std::atomic<SReference *> referenceHead_{nullptr};
};

}  // namespace SSystem
