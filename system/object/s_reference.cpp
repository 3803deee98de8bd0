/*
 * Implements the nodes that form a target's reference list, and the type queries a node passes on
 * to its target. Link, Unlink and ClearChain do the bare list work; the public methods add the
 * hook call and, in SSyncReference, the lock. Unlink hands back the target when its hook is due,
 * which lets the synchronised methods drop the lock before calling it. A node is in a list exactly
 * while target_ is set.
 */
#include "system/object/s_reference.h"

#include "system/thread/system_locks.h"

namespace SSystem {

// ---- SReference

const BSLClassRecord SReference::kClassRecord{"SSystem::SReference", &SObject::kClassRecord,
                                              nullptr};
const BSLClassRecord *SReference::GetRuntimeClass() const { return &kClassRecord; }
const char *SReference::GetClassName() const { return kClassRecord.name; }

// True for the node's own classes and also for those of its target, so a positive answer does not
// prove that the object itself is of that class.
bool SReference::IsKindOf(const BSLClassRecord *cls) const {
  if (cls == nullptr) return false;
  if (cls == &kClassRecord || SObject::IsKindOf(cls)) return true;
  return TargetIsKindOf(cls);
}

// May return a pointer into the target instead of this node; the node's own classes win when both
// would match.
void *SReference::DynamicCast(const BSLClassRecord *cls) {
  if (cls == nullptr) return nullptr;
  if (cls == &kClassRecord) return this;
  if (void *self = SObject::DynamicCast(cls)) return self;
  return TargetDynamicCast(cls);
}

bool SReference::TargetIsKindOf(const BSLClassRecord *cls) const {
  // A node attached to itself would otherwise ask itself forever.
  if (target_ == nullptr || target_ == static_cast<const SObject *>(this)) return false;
  return target_->IsKindOf(cls);
}

void *SReference::TargetDynamicCast(const BSLClassRecord *cls) {
  if (target_ == nullptr || target_ == static_cast<SObject *>(this)) return nullptr;
  return target_->DynamicCast(cls);
}

// For an SSyncReference the derived destructor has already detached, so Unlink finds no target
// here and touches nothing without the lock.
SReference::~SReference() {
  if (SObject *emptied = Unlink()) emptied->OnLastReferenceReleased();
}

// The node must be unlinked and target non-null. With an empty list next_ is not written, so it
// has to be null already. Attaching C to a target whose list is B, A gives C, B, A.
void SReference::Link(SObject *target) {
  SReference *head = target->GetReferenceHead();
  if (head != nullptr) {
    head->previous_ = this;
    next_ = head;
  }
  target_ = target;
  target->SetReferenceHead(this);
}

SObject *SReference::Unlink() {
  SObject *target = target_;
  if (target == nullptr) return nullptr;
  // Read while this node still holds the target: once its list is empty, an owner on another
  // thread may destroy it without waiting.
  const bool notifies = target->NotifiesLastReference();
  bool emptied = false;
  // A null previous_ marks the head, the only node whose leaving changes the target's head
  // pointer. From C, B, A, removing B joins C and A; removing C makes B the head.
  if (previous_ != nullptr) {
    previous_->next_ = next_;
    if (next_ != nullptr) next_->previous_ = previous_;
    previous_ = nullptr;
    next_ = nullptr;
  } else {
    target->SetReferenceHead(next_);
    if (next_ != nullptr) {
      next_->previous_ = nullptr;
      next_ = nullptr;
    } else {
      // No neighbour on either side: this was the last node.
      emptied = true;
    }
  }
  target_ = nullptr;
  return emptied && notifies ? target : nullptr;
}

void SReference::ClearChain() {
  SReference *node = this;
  while (node != nullptr) {
    // Saved before the links are cleared, or the rest of the chain would be lost. No hook runs,
    // and the target's head pointer is left for ReleaseReferencesAtEnd to reset.
    SReference *next = node->next_;
    node->target_ = nullptr;
    node->previous_ = nullptr;
    node->next_ = nullptr;
    node = next;
  }
}

void SReference::Attach(SObject *target) {
  // Leaving and re-entering the same target could empty its list for a moment and run its hook.
  if (target == target_) return;
  // Here the old target's hook runs before the new link is made; SSyncReference links first.
  if (target_ != nullptr) Detach();
  if (target == nullptr) return;
  Link(target);
}

void SReference::Detach() {
  if (SObject *emptied = Unlink()) emptied->OnLastReferenceReleased();
}

void SReference::ReleaseAllReferences() { ClearChain(); }

// ---- SSyncReference

const BSLClassRecord SSyncReference::kClassRecord{"SSystem::SSyncReference",
                                                  &SReference::kClassRecord, nullptr};
const BSLClassRecord *SSyncReference::GetRuntimeClass() const { return &kClassRecord; }
const char *SSyncReference::GetClassName() const { return kClassRecord.name; }

bool SSyncReference::IsKindOf(const BSLClassRecord *cls) const {
  if (cls == nullptr) return false;
  if (cls == &kClassRecord) return true;
  return SReference::IsKindOf(cls);
}

void *SSyncReference::DynamicCast(const BSLClassRecord *cls) {
  if (cls == nullptr) return nullptr;
  if (cls == &kClassRecord) return this;
  return SReference::DynamicCast(cls);
}

SSyncReference::SSyncReference(const SSyncReference &other) : SReference() {
  // Held from reading other.target_ until the link is made, so the target cannot clear its
  // references in between. Attach takes the lock a second time.
  SCriticalSection::ScopedLock hold(ReferenceLock);
  SSyncReference::Attach(other.target_);
}

SSyncReference &SSyncReference::operator=(const SSyncReference &other) {
  if (this == &other) return *this;
  SObject *emptied = nullptr;
  {
    SCriticalSection::ScopedLock hold(ReferenceLock);
    // Comparison, unlinking and linking share one hold of the lock, so this node already points at
    // the new target when the old one's hook runs.
    if (other.target_ != target_) {
      emptied = Unlink();
      if (other.target_ != nullptr) Link(other.target_);
    }
  }
  if (emptied != nullptr) emptied->OnLastReferenceReleased();
  return *this;
}

// Must detach here: the base destructor would unlink without the lock.
SSyncReference::~SSyncReference() {
  // The target is read under the lock: a target dying on another thread clears it there.
  SSyncReference::Detach();
}

void SSyncReference::Attach(SObject *target) {
  SObject *emptied = nullptr;
  {
    SCriticalSection::ScopedLock hold(ReferenceLock);
    if (target == target_) return;
    emptied = Unlink();
    if (target != nullptr) Link(target);
  }
  // The old target's hook may delete it, and its destructor may wait for locks that must not
  // be waited for under this one: it runs once the lock is given back.
  if (emptied != nullptr) emptied->OnLastReferenceReleased();
}

void SSyncReference::Detach() {
  SObject *emptied;
  {
    SCriticalSection::ScopedLock hold(ReferenceLock);
    emptied = Unlink();
  }
  // The hook may delete the target, which may detach further references.
  if (emptied != nullptr) emptied->OnLastReferenceReleased();
}

// Clears the chain from this node on; later nodes are reached directly, without virtual calls or
// hooks.
void SSyncReference::ReleaseAllReferences() {
  SCriticalSection::ScopedLock hold(ReferenceLock);
  ClearChain();
}

}  // namespace SSystem
