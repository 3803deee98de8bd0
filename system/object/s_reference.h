// Reference nodes. A node points at one target and sits in that target's list; new nodes
// enter at the head. SReference takes no lock (objects confined to one thread or guarded by
// their owner); SSyncReference does the same list work under the reference lock.
#pragma once

#include "system/object/s_object.h"

namespace SSystem {

class SReference : public SObject {
  BSL_DECLARE_RUNTIME_CLASS(SReference)

 public:
  SReference() = default;
  explicit SReference(SObject *target) { SReference::Attach(target); }
  SReference(const SReference &other) : SObject() { SReference::Attach(other.target_); }
  SReference &operator=(const SReference &other) {
    Attach(other.target_);
    return *this;
  }
  // Detaches (running the old target's hook when it was the last reference).
  ~SReference() override;

  // Points the node at target (null only detaches). Attaching the current target does
  // nothing; leaving an old target may run its hook.
  virtual void Attach(SObject *target);
  // Unlinks the node; runs the target's hook when the list became empty.
  virtual void Detach();
  // Called on the head node of a dying object: clears this node and every later one.
  virtual void ReleaseAllReferences();

  SObject *GetTarget() const { return target_; }
  SReference *GetPrevious() const { return previous_; }
  SReference *GetNext() const { return next_; }

 protected:
  // A dying target clears its chain under the reference lock.
  friend class SObject;
  // The list steps without locking or hooks.
  void Link(SObject *target);
  // Unlinks; returns the old target when its list became empty, else null.
  SObject *Unlink();
  void ClearChain();
  // Type queries answered by the target, except for a node that points at itself.
  bool TargetIsKindOf(const BSLClassRecord *cls) const;
  void *TargetDynamicCast(const BSLClassRecord *cls);

  SObject *target_ = nullptr;
  SReference *previous_ = nullptr;  // nearer the head
  SReference *next_ = nullptr;      // further from the head
};

class SSyncReference : public SReference {
  BSL_DECLARE_RUNTIME_CLASS(SSyncReference)

 public:
  SSyncReference() = default;
  explicit SSyncReference(SObject *target) { SSyncReference::Attach(target); }
  SSyncReference(const SSyncReference &other);
  SSyncReference &operator=(const SSyncReference &other);
  ~SSyncReference() override;

  void Attach(SObject *target) override;
  // The hook runs after the lock is released.
  void Detach() override;
  void ReleaseAllReferences() override;
};

}  // namespace SSystem
