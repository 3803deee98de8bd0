// The root of every object that can be pointed at from elsewhere. An object keeps the list
// of reference nodes that point at it: the list is both its weak-reference registry (a dying
// object clears every node) and its reference count (when the last node leaves, the hook
// OnLastReferenceReleased runs).
#pragma once

#include <atomic>
#include <cstdint>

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
    if (GetReferenceHead() != nullptr) ReleaseReferencesAtEnd();
  }

  // Runs when the last reference has left, for a class that asked for it (below).
  virtual void OnLastReferenceReleased() {}

  // Clears every reference now. An object that may be looked up through a reference from
  // another thread calls this first in its destructor: cleared only at the end, a lookup in
  // between would meet an object whose own parts are already gone.
  void ReleaseReferencesNow() {
    if (GetReferenceHead() != nullptr) ReleaseReferencesAtEnd();
  }

  // The most recently attached reference, or null. Acquire: an owner that reads null here
  // before destroying the object comes after the last reference's leaving on another thread,
  // which stored it (release; both plain moves on x86-64).
  SReference *GetReferenceHead() const {
    return reinterpret_cast<SReference *>(referenceHead_.load(std::memory_order_acquire) & ~kNotifiesBit);
  }

 protected:
  // A class whose OnLastReferenceReleased does something asks for it in its constructor; only
  // those are called. Most objects are destroyed by their owner, not by their references, and
  // a reference leaving on one thread must not call into an object another thread destroys.
  void NotifyLastReference() { referenceHead_.fetch_or(kNotifiesBit, std::memory_order_relaxed); }

 private:
  void ReleaseReferencesAtEnd();
  bool NotifiesLastReference() const {
    return (referenceHead_.load(std::memory_order_relaxed) & kNotifiesBit) != 0;
  }
  // Changed under the reference lock only; keeps the notify bit.
  void SetReferenceHead(SReference *head) {
    const uintptr_t bit = referenceHead_.load(std::memory_order_relaxed) & kNotifiesBit;
    referenceHead_.store(reinterpret_cast<uintptr_t>(head) | bit, std::memory_order_release);
  }

  friend class SReference;
  // Atomic because a synchronised reference on another thread may leave (under the reference
  // lock) while the inline check above reads it.
  // The lowest bit (references are aligned) says whether the hook is asked for: the object
  // keeps its size.
  static constexpr uintptr_t kNotifiesBit = 1;
  std::atomic<uintptr_t> referenceHead_{0};
};

}  // namespace SSystem
