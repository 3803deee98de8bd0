// How a script names an object: every variable, stack slot and argument is a reference. A
// reference points at its target and may hold (own) it; when several point at one object,
// exactly one holds it, and ownership passes on when the holder lets go. A reference may view
// part of a structured object, stand for a not yet existing element of a container, and be a
// declared variable of reference type. Saved, a reference that does not hold its target
// records a storage class and a path of element indices and finds the target again after a
// load.
#pragma once

#include <cstdint>
#include <vector>

#include "lindrel/runtime/objects/bvs_object.h"
#include "lindrel/runtime/setup/object_link_lock.h"

class BVSReference : public BVSObject {
  BSL_DECLARE_RUNTIME_CLASS(BVSReference)

 public:
  // Own member functions, numbered before the target's.
  static constexpr int32_t kOwnFunctionCount = 5;
  // Path indices written in failure logs.
  static constexpr uint32_t kLoggedPathIndices = 512;

  BVSReference();
  explicit BVSReference(BVSObject *target);
  ~BVSReference() override;

  // The one way to point a reference.
  void SetReference(BVSObject *target, BVSContextServices *context, int32_t memberOffset = 0,
                    int32_t memberCount = -1, int32_t functionOffset = 0,
                    BVSObject *container = nullptr, int32_t index = 0);
  // Points at value and holds it: container and index cleared, a reference value taken as it
  // is (its chain not collapsed). Defined with the containers, its users.
  void SetOwnedTarget(BVSObject *value, BVSContextServices *context, int32_t memberOffset,
                      int32_t memberCount, int32_t functionOffset);
  // The operand paths, without the general walk and while no script thread can see the links
  // (false otherwise, and the caller takes the general path). PointFreshAt points a reference
  // with no target and nothing held (one fresh from the pool) at a value or at nothing;
  // ClearAsOperand empties one that holds nothing, has no referrers and was neither declared
  // nor loaded from a save, as Recycle would.
  bool PointFreshAt(BVSObject *target) {
    if (target_ != nullptr || held_ != nullptr || LegacyThreadHost::LiveHostCount() != 0) return false;
    if (target != nullptr && target->kind_ == BVSKind::kReference) return false;
    ClearView();
    target_ = target;
    if (target != nullptr) LinkTo(target);
    return true;
  }
  // PointFreshAtReference does the same for a reference as the target whose own target is no
  // reference (a parameter, `this`, a reference local pointed at a value): its chain has nothing
  // to collapse and closes no cycle, so the general pointing leaves the fresh one at it too.
  bool PointFreshAtReference(BVSReference *target) {
    if (target_ != nullptr || held_ != nullptr || target == this || LegacyThreadHost::LiveHostCount() != 0) {
      return false;
    }
    if (target->target_ != nullptr && target->target_->kind_ == BVSKind::kReference) return false;
    ClearView();
    target_ = target;
    LinkTo(target);
    return true;
  }
  // ViewSameTarget gives a reference that holds nothing and is pointed at `target`, first among
  // its referrers, the view SetReference would give it (unlinked and linked again at the head:
  // the same list), without the relinking.
  bool ViewSameTarget(const BVSObject *target, int32_t memberOffset, int32_t memberCount, int32_t functionOffset) {
    if (target_ != target || target == nullptr || held_ != nullptr || target->referrers_ != this ||
        target->kind_ == BVSKind::kReference || LegacyThreadHost::LiveHostCount() != 0) {
      return false;
    }
    memberOffset_ = memberOffset;
    memberCount_ = memberCount;
    functionOffset_ = functionOffset;
    container_ = nullptr;
    index_ = 0;
    return true;
  }
  // RepointPlain gives a reference that holds nothing another target that is no reference, with
  // the view and the links SetReference would give it (unlinked from the old target, linked at
  // the head of the new one's referrers), without its look at chains and held objects; false,
  // nothing changed, where that look is needed or script threads run.
  bool RepointPlain(BVSObject *target, int32_t memberOffset, int32_t memberCount, int32_t functionOffset) {
    if (held_ != nullptr || target == nullptr || target->kind_ == BVSKind::kReference ||
        LegacyThreadHost::LiveHostCount() != 0) {
      return false;
    }
    Unlink();
    memberOffset_ = memberOffset;
    memberCount_ = memberCount;
    functionOffset_ = functionOffset;
    container_ = nullptr;
    index_ = 0;
    target_ = target;
    LinkTo(target);
    return true;
  }
  // RepointOperand points an operand reference (one ClearAsOperand would empty) at a target that
  // is no reference, standing as a fresh one pointed there would: an element step hands its
  // container's operand on as the element's instead of letting it go and taking another.
  bool RepointOperand(BVSObject *target) {
    if (referrers_ != nullptr || declared_ != 0 || storageClass_ != 0 || !path_.empty()) return false;
    return RepointPlain(target, 0, -1, 0);
  }
  bool ClearAsOperand() {
    if (held_ != nullptr || referrers_ != nullptr || declared_ != 0 || storageClass_ != 0 || !path_.empty() ||
        LegacyThreadHost::LiveHostCount() != 0) {
      return false;
    }
    Unlink();
    target_ = nullptr;
    ClearView();
    return true;
  }
  // Takes the held object out without deleting it; the reference ends with no target.
  BVSObject *TakeHeldObject();
  // The reference in object's referrers that holds it, or null.
  static BVSReference *FindHolder(BVSObject *object);
  // Detaches first and the references after it in a list while their target is target.
  static void DetachChain(BVSReference *first, BVSObject *target);

  BVSObject *GetTarget() const { return target_; }
  BVSObject *GetHeld() const { return held_; }
  bool IsDeclared() const { return declared_ != 0; }
  void SetDeclared(bool on) { declared_ = on ? 1 : 0; }
  int32_t GetMemberOffset() const { return memberOffset_; }
  int32_t GetMemberCount() const { return memberCount_; }
  int32_t GetFunctionOffset() const { return functionOffset_; }
  BVSObject *GetContainer() const { return container_; }
  int32_t GetIndex() const { return index_; }
  BVSReference *GetNextReferrer() const { return next_; }
  int32_t GetStorageClass() const { return storageClass_; }
  const std::vector<int32_t> &GetPath() const { return path_; }
  // The innermost reference: while not declared and its target is a reference, move on.
  BVSReference *Innermost();

  BVSMovena2::SegmentDescriptor *GetMemoryBlock(BVSMovena2::SegmentDescriptor &descriptor) override;
  const wchar_t *GetTypeName() const override;
  BVSObject *Duplicate() override;
  const char *Assign(BVSContextServices *context, BVSObject *source) override;
  const char *UnaryOperation(BVSContextServices *context, uint32_t code) override;
  const char *BinaryOperation(BVSContextServices *context, uint32_t code,
                              BVSObject *operand) override;
  const char *Compare(BVSContextServices *context, int32_t *truth, uint32_t code,
                      BVSObject *operand) override;
  const char *ResolveElementIndex(int32_t *elementIndex, int32_t subscript) override;
  const char *ResolveElementName(int32_t *elementIndex, const wchar_t *name) override;
  BVSObject *GetElementAt(int32_t elementIndex) override;
  BVSObject *SetElementAt(int32_t elementIndex, BVSObject *value) override;
  const char *ResolveMemberFunction(BVSContextServices *context, int32_t *functionIndex,
                                    const wchar_t *name) override;
  const char *GetMemberFunction(BVSContextServices *context, MemberFunctionHandle *handle,
                                const wchar_t *name) override;
  const char *GetMemberFunctionAt(BVSContextServices *context, MemberFunctionHandle *handle,
                                  int32_t functionIndex) override;
  const char *InvokeMemberFunction(BVSContextServices *context, int32_t functionIndex,
                                   ObjectList &arguments) override;
  const char *ToBoolean(int32_t *truth) override;
  const char *SizeOf(int64_t *size) override;
  const wchar_t *GetValueTypeName() override;
  const char *CastTo(CastResult *cast, const wchar_t *typeName) override;
  const char *ToInteger(int64_t *value) override;
  const char *ToReal(double *value) override;
  const char *ToString(EWideString *text) override;
  void *LockMemory(int32_t byteOffset, int32_t byteLength, bool forWrite) override;
  void UnlockMemory(int32_t byteOffset, int32_t byteLength, void *address, bool forWrite) override;
  void LinkChildren() override;
  void NotifyReferences(BVSContextServices *context) override;
  const char *ResolveLoadedReferences(BVSContextServices *context) override;
  const char *Serialize(BSLFileObject *file, BVSContextServices *context) override;
  const char *Deserialize(BSLFileObject *file, BVSContextServices *context) override;
  const char *DumpObject(EStreamBuffer *out, uint32_t level, BVSContextServices *context) override;
  void DetachReferences(BVSObject *target) override;
  void Recycle(BVSContextServices *context) override;
  void *QueryInterface(const wchar_t *id) override;

 protected:
  explicit BVSReference(int32_t kind);

 private:
  // The whole target viewed, outside any container.
  void ClearView() {
    memberOffset_ = 0;
    memberCount_ = -1;
    functionOffset_ = 0;
    container_ = nullptr;
    index_ = 0;
  }
  void LinkTo(BVSObject *target);  // at the head of target's referrers
  void Unlink();                    // from the current target's list
  // Points every referrer of this reference at its target (none: no target). Under the mutex.
  void HandOnReferrers();
  // Lets the held object go: to another referrer, or (mutex released) recycled and deleted.
  void LetGoHeld(BVSContextServices *context, BVSRuntime::ObjectLinkLock &lock);
  // What letting go of a held object does: hands it to its first remaining referrer, or (the
  // lock released meanwhile) recycles it with the context and deletes it. The lock is taken
  // again afterwards unless `relock` is false (the caller's last step: it would only drop it).
  // Recycles (with a context) and deletes an object nobody refers to any more, without the
  // lock; the releases it nests past a depth run after it instead of inside it.
  static void ReleaseHeldObject(BVSObject *object, BVSContextServices *context);
  void LetGo(BVSObject *object, BVSContextServices *context, BVSRuntime::ObjectLinkLock &lock,
             bool relock = true);
  // Finds the storage root of the target: the class, or -1 when outside every root; fills
  // the path.
  int32_t FindStorageRoot(BVSContextServices *context);
  const char *FailResolve(BVSContextServices *context, int32_t failedStep, const char *reason,
                          const std::vector<struct ResolveStep> &steps);

  BVSObject *target_ = nullptr;
  BVSObject *held_ = nullptr;
  uint8_t declared_ = 0;
  int32_t memberOffset_ = 0;
  int32_t memberCount_ = -1;
  int32_t functionOffset_ = 0;
  BVSObject *container_ = nullptr;
  int32_t index_ = 0;
  BVSReference *next_ = nullptr;
  BVSReference *prev_ = nullptr;
  int32_t storageClass_ = 0;
  std::vector<int32_t> path_;
  struct {
    BVSReference *owner;
    void *(*getTarget)(void *interface);
    void (*setTarget)(void *interface, void *target, void *context);
  } interface_ = {};

  friend class BVSObject;
};

struct ResolveStep {
  BVSObject *parent;
  BVSObject *target;
  int32_t index;
};

inline void BVSReference::LinkTo(BVSObject *target) {
  prev_ = nullptr;
  next_ = target->referrers_;
  if (next_ != nullptr) next_->prev_ = this;
  target->referrers_ = this;
}

inline void BVSReference::Unlink() {
  if (target_ != nullptr) {
    if (prev_ != nullptr) {
      prev_->next_ = next_;
    } else if (target_->referrers_ == this) {
      target_->referrers_ = next_;
    } else {
      // Not linked (a loaded reference before it was resolved).
      next_ = prev_ = nullptr;
      return;
    }
    if (next_ != nullptr) next_->prev_ = prev_;
  }
  next_ = prev_ = nullptr;
}
