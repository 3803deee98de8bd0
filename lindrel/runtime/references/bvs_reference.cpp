/*
 * Points references at objects, tracks who points at what, and forwards operations on a reference
 * to its target. Every object heads a doubly linked list of its referrers, and held_ marks the
 * reference that owns it; SetReference relinks, collapses chains and passes the old object to
 * LetGo, which finds a new holder or destroys it. The links are shared between threads, so the
 * general paths change them under ObjectLinkLock, which is dropped before an object is recycled or
 * deleted. Assign builds on this to write through to a target, to create a missing container
 * element, or to make an empty reference point somewhere.
 */
#include "lindrel/runtime/references/bvs_reference.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/e_wide_string.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/objects/context_services.h"
#include "lindrel/runtime/objects/plugin_interface.h"
#include "lindrel/runtime/setup/member_names.h"
#include "lindrel/runtime/setup/object_link_lock.h"
#include "lindrel/runtime/strings/bvs_string.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSReference, "BVSReference", BVSObject)

namespace {
const char kNoTargetUnary[] =
    "参照先のないオブジェクトに対して単項演算子を実行しようとしています。";
const char kNoTargetBinary[] =
    "参照先のないオブジェクトに対して二項演算子を実行しようとしています。";
const char kNoTargetCompare[] =
    "参照先のないオブジェクトに対して比較演算子を実行しようとしています。";
const char kNoTargetElement[] =
    "参照先のないオブジェクトに対してメンバ変数を参照しようとしています。";
const char kNoTargetMember[] =
    "参照先のないオブジェクトに対してメンバ関数を呼び出そうとしています。";
// A missing element its container would not take (the runtime's out-of-memory text).
const char kElementNotStored[] = "メモリが不足しています。";

// Bound on chain walks; longer chains only arise from corrupted links.
constexpr int kChainLimit = 1 << 20;
}  // namespace

BVSReference::BVSReference() : BVSObject(BVSKind::kReference) {}
BVSReference::BVSReference(int32_t kind) : BVSObject(kind) {}
// The new reference points at target without holding it.
BVSReference::BVSReference(BVSObject *target) : BVSReference() {
  if (target != nullptr) SetReference(target, nullptr);
}

// Referrers are handed on first because they inherit target_, which SetReference then clears. With
// a null context a held object that nobody else refers to is deleted without being recycled.
BVSReference::~BVSReference() {
  if (referrers_ != nullptr) {
    BVSRuntime::ObjectLinkLock lock;
    HandOnReferrers();
  }
  if (target_ != nullptr || held_ != nullptr) SetReference(nullptr, nullptr);
}

// Cuts this reference out of the middle: with A pointing here and this one pointing at X, A ends
// up pointing at X. The caller holds the lock.
void BVSReference::HandOnReferrers() {
  BVSReference *r = static_cast<BVSReference *>(referrers_);
  referrers_ = nullptr;
  while (r != nullptr) {
    // Saved now because LinkTo overwrites next_ when it puts r into the new target's list.
    BVSReference *following = r->next_;
    r->next_ = r->prev_ = nullptr;
    r->container_ = nullptr;
    r->index_ = 0;
    if (r->held_ == this) r->held_ = nullptr;
    // If this reference points back at r, handing its target on would make r point at itself, so r
    // is left empty.
    r->target_ = target_ != r ? target_ : nullptr;
    if (r->target_ != nullptr) r->LinkTo(r->target_);
    r = following;
  }
}

// Clears each reference without repairing its neighbours or the target's list head, so it suits
// only a list that is being abandoned as a whole. It stops at the first reference with another
// target.
void BVSReference::DetachChain(BVSReference *first, BVSObject *target) {
  for (BVSReference *r = first; r != nullptr;) {
    if (r->target_ != target) return;
    BVSReference *following = r->next_;
    if (r->held_ == target) r->held_ = nullptr;  // the target is going away
    r->next_ = r->prev_ = nullptr;
    r->target_ = nullptr;
    r->container_ = nullptr;
    r->index_ = 0;
    r = following;
  }
}

void BVSReference::LetGoHeld(BVSContextServices *context, BVSRuntime::ObjectLinkLock &lock) {
  BVSObject *object = held_;
  held_ = nullptr;
  LetGo(object, context, lock);
}

// The reference letting go must already be unlinked from object, otherwise it could be picked as
// its own heir. The lock is held on entry.
void BVSReference::LetGo(BVSObject *object, BVSContextServices *context, BVSRuntime::ObjectLinkLock &lock,
                         bool relock) {
  if (object == nullptr) return;
  if (object->referrers_ != nullptr) {
    // Another referrer becomes the holder.
    BVSReference *heir = object->referrers_;
    heir->held_ = object;
    // The heir now owns the object itself, so it no longer stands for an element of a container.
    heir->container_ = nullptr;
    return;
  }
  // Recycling and deleting run code that takes the link lock again, such as the destructor of a
  // nested reference, so it must not be held here.
  lock.Unlock();
  ReleaseHeldObject(object, context);
  if (relock) lock.Lock();
}

namespace {

// Letting a held object go nests: its release lets go what its members hold, which may hold
// more in turn. A chain of objects each holding the next (a script's linked list of a million
// nodes) would nest one release per node until the stack ran out, so past a depth the releases
// wait in a list of the deepest release under way, which takes them one after another. The
// list lives on that release's stack: nothing is left to release when the thread ends.
constexpr uint32_t kNestedReleaseDepth = 128;
// The context travels with each waiting object, since it may be null for one and set for another.
struct PendingRelease {
  BVSObject *object;
  BVSContextServices *context;
};
constinit thread_local uint32_t t_releaseDepth = 0;
// Points into the stack frame of the deepest nesting release, and is non-null only while that
// release runs, that is while the depth equals kNestedReleaseDepth.
constinit thread_local std::vector<PendingRelease> *t_pendingReleases = nullptr;

void RecycleAndDelete(const PendingRelease &release) {
  if (release.context != nullptr) release.object->Recycle(release.context);
  delete release.object;
}

}  // namespace

// Entered at depths 0 to 126 it simply nests; at 127 it opens the waiting list and raises the
// depth to 128; at 128 it only queues. In a long chain the first 128 objects therefore nest, and
// the rest are taken one by one by the loop below.
void BVSReference::ReleaseHeldObject(BVSObject *object, BVSContextServices *context) {
  uint32_t &depth = t_releaseDepth;
  if (depth + 1 < kNestedReleaseDepth) {
    ++depth;
    RecycleAndDelete(PendingRelease{object, context});
    --depth;
    return;
  }
  if (depth >= kNestedReleaseDepth) {
    t_pendingReleases->push_back(PendingRelease{object, context});
    return;
  }
  // The deepest release that nests: what it lets go past it waits here.
  std::vector<PendingRelease> pending;
  t_pendingReleases = &pending;
  ++depth;
  RecycleAndDelete(PendingRelease{object, context});
  // Each release's own objects come before what was waiting already, the first let go first.
  std::reverse(pending.begin(), pending.end());
  while (!pending.empty()) {
    // Copied out before the pop, because the release may push onto pending and move its storage.
    const PendingRelease next = pending.back();
    pending.pop_back();
    // Entries below mark were waiting before this release. With [C, B] waiting, B is taken; if it
    // lets go X and then Y the list is [C, X, Y], and reversing from mark gives [C, Y, X], so X
    // comes next and C last.
    const size_t mark = pending.size();
    RecycleAndDelete(next);
    std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(mark), pending.end());
  }
  --depth;
  // The vector dies with this frame, so the pointer must not outlive it.
  t_pendingReleases = nullptr;
}

// Replaces target, view and container place together; omitted arguments reset to the whole object
// outside any container. It does not make this reference the holder of target, but an object
// already held stays held if it is still what the reference ends up pointing at.
void BVSReference::SetReference(BVSObject *target, BVSContextServices *context,
                                int32_t memberOffset, int32_t memberCount, int32_t functionOffset,
                                BVSObject *container, int32_t index) {
  BVSRuntime::ObjectLinkLock lock;
  if (held_ == nullptr && (target == nullptr || target->kind_ != BVSKind::kReference)) {
    // Holding nothing and pointed at a value or at nothing (an operand made or recycled):
    // nothing to collapse or let go.
    Unlink();
    memberOffset_ = memberOffset;
    memberCount_ = memberCount;
    functionOffset_ = functionOffset;
    container_ = container;
    index_ = index;
    target_ = target;
    if (target_ != nullptr) LinkTo(target_);
    return;
  }
  // Unlink needs the old target_ to find the list head, so it comes before the clearing. Being out
  // of the list also keeps LetGo from choosing this reference as heir of the object it gives up.
  Unlink();
  target_ = nullptr;
  // The object held so far is let go only once the new target is linked: the new target may
  // be an element of it, which its release recycles or deletes, and that release must find
  // this reference among the element's referrers (and detach it) rather than leave it
  // pointing at a pooled or freed object.
  BVSObject *formerlyHeld = nullptr;
  if (held_ != nullptr && held_ != target) std::swap(formerlyHeld, held_);
  memberOffset_ = memberOffset;
  memberCount_ = memberCount;
  functionOffset_ = functionOffset;
  container_ = container;
  index_ = index;
  BVSObject *point = target;
  if (point != nullptr && point->kind_ == BVSKind::kReference) {
    auto *current = static_cast<BVSReference *>(point);
    // Skips undeclared references in between, so chains stay short. A declared one ends the walk,
    // because it is a variable in its own right whose later repointing must stay visible through
    // this reference.
    for (int steps = 0; !current->declared_ && current->target_ != nullptr &&
                        current->target_->kind_ == BVSKind::kReference && steps < kChainLimit;
         ++steps) {
      current = static_cast<BVSReference *>(current->target_);
    }
    point = current;
    // A pointing that would close a cycle of references leaves no target.
    BVSObject *walk = point;
    for (int steps = 0; walk != nullptr && walk->kind_ == BVSKind::kReference && steps < kChainLimit;
         ++steps) {
      // Example: a points at b, and b is now pointed at a. The collapse moves from a to b, whose
      // target_ was cleared above, so point is b itself and the target becomes null.
      if (walk == this) {
        point = nullptr;
        break;
      }
      walk = static_cast<BVSReference *>(walk)->target_;
    }
  }
  // A held object that the collapsed chain no longer reaches is let go as well.
  if (held_ != nullptr && held_ != point) std::swap(formerlyHeld, held_);
  // At most one object waits in formerlyHeld: if the first swap took it, held_ is null and the
  // second swap cannot happen.
  target_ = point;
  if (target_ != nullptr) LinkTo(target_);
  LetGo(formerlyHeld, context, lock, false);
}

// Ownership passes to the caller, and other referrers stay linked without becoming holders. No
// lock is taken here. The target is dropped even when nothing was held and null is returned.
BVSObject *BVSReference::TakeHeldObject() {
  BVSObject *object = held_;
  held_ = nullptr;
  Unlink();
  target_ = nullptr;
  container_ = nullptr;
  index_ = 0;
  return object;
}

// Null means that no reference owns the object, as with an element owned by its container; Assign
// then copies it rather than moving it.
BVSReference *BVSReference::FindHolder(BVSObject *object) {
  if (object == nullptr) return nullptr;
  BVSRuntime::ObjectLinkLock lock;
  for (BVSReference *r = object->referrers_; r != nullptr; r = r->next_) {
    if (r->held_ == object) return r;
  }
  return nullptr;
}

// Never null: it returns this reference itself when that is declared, empty or pointed at a value.
BVSReference *BVSReference::Innermost() {
  BVSReference *current = this;
  for (int steps = 0; !current->declared_ && current->target_ != nullptr &&
                      current->target_->kind_ == BVSKind::kReference && steps < kChainLimit;
       ++steps) {
    current = static_cast<BVSReference *>(current->target_);
  }
  return current;
}

BVSMovena2::SegmentDescriptor *BVSReference::GetMemoryBlock(BVSMovena2::SegmentDescriptor &descriptor) {
  return target_ != nullptr ? target_->GetMemoryBlock(descriptor) : nullptr;
}

const wchar_t *BVSReference::GetTypeName() const { return L"Reference"; }

// An undeclared reference with a target yields a copy of the target, not a reference. A declared
// one yields a new undeclared reference to the same target, viewing all of it. Without a target
// the copy keeps the container and index, so it still stands for the same missing element.
BVSObject *BVSReference::Duplicate() {
  if (target_ != nullptr && !declared_) return target_->Duplicate();
  auto *copy = new (std::nothrow) BVSReference();
  if (copy == nullptr) return nullptr;
  if (target_ != nullptr) {
    copy->SetReference(target_, nullptr);
  } else {
    copy->container_ = container_;
    copy->index_ = index_;
  }
  return copy;
}

// Writes through when there is a target, creates the element when only a container is known, and
// otherwise makes this empty reference point at what source denotes. A null result means success.
// On success a source that was not itself taken over is released through the context on the latter
// two paths.
const char *BVSReference::Assign(BVSContextServices *context, BVSObject *source) {
  if (target_ != nullptr) return target_->Assign(context, source);
  if (container_ != nullptr) {
    BVSObject *container = container_;
    // Kept in locals because the SetReference below resets container_ and index_. The element is
    // looked up again since it may have come into being after this reference was made.
    const int32_t index = index_;
    BVSObject *element = container->GetElementAt(index);
    SetReference(element, context);
    if (element != nullptr) return target_ != nullptr ? target_->Assign(context, source) : nullptr;
    BVSObject *value = source;
    BVSReference *formerHolder = nullptr;  // gave the object up for the element
    if (source != nullptr && source->kind_ == BVSKind::kReference &&
        static_cast<BVSReference *>(source)->target_ != nullptr) {
      auto *from = static_cast<BVSReference *>(source);
      BVSObject *object = FollowReferences(from);
      BVSReference *holder = FindHolder(object);
      if (holder != nullptr) {
        // The object moves into the container uncopied: its holder gives up ownership but is
        // pointed at it again, so the variable still sees the same object.
        holder->TakeHeldObject();
        holder->SetReference(object, context);
        value = object;
        formerHolder = holder;
      } else {
        // Nobody among the referrers can give the object up, so the container gets a copy of its
        // own.
        value = from->target_->Duplicate();
      }
    }
    // A container that cannot take the element (an index past its size, storage at the
    // element limit) keeps nothing: the value goes back to where it came from and the store
    // fails, so that the caller releases the source instead of losing it.
    BVSObject *stored = value != nullptr ? container->SetElementAt(index, value) : nullptr;
    if (stored == nullptr) {
      if (formerHolder != nullptr) {
        BVSRuntime::ObjectLinkLock lock;
        // Ownership is restored only if the holder still points at the object and has taken
        // nothing else meanwhile.
        if (formerHolder->target_ == value && formerHolder->held_ == nullptr) formerHolder->held_ = value;
      } else if (value != source) {
        // Here value is the duplicate made above, or null if that failed, which delete ignores.
        // When value is source itself it stays with the caller.
        delete value;
      }
      return kElementNotStored;
    }
    // If source itself was stored, the container owns it now and it must not be released.
    if (value != source && context != nullptr) context->ReleaseTemporary(source);
    SetReference(stored, context);
    return nullptr;
  }
  if (source == nullptr) return nullptr;
  if (source->kind_ == BVSKind::kReference) {
    auto *from = static_cast<BVSReference *>(source);
    BVSObject *object = FollowReferences(from);
    if (object != nullptr) {
      // Points straight at the final object but keeps the view of source, so a part of a
      // structured object stays that part.
      SetReference(object, context, from->memberOffset_, from->memberCount_, from->functionOffset_);
    } else {
      // With no object at the end, the container and index are copied too, so a later assignment
      // here can still create the element.
      SetReference(from->target_, context, from->memberOffset_, from->memberCount_,
                   from->functionOffset_, from->container_, from->index_);
    }
    if (context != nullptr && source != target_) context->ReleaseTemporary(source);
    return nullptr;
  }
  // A plain value becomes owned by this reference. target_ is null on this path, so there is no
  // old list to leave.
  held_ = target_ = source;
  LinkTo(source);
  return nullptr;
}

const char *BVSReference::UnaryOperation(BVSContextServices *context, uint32_t code) {
  if (target_ == nullptr) return kNoTargetUnary;
  const char *message = target_->UnaryOperation(context, code);
  // The result is taken from the target and set here, because the caller asks the reference it
  // operated on. On failure no result is moved.
  if (message == nullptr) SetResult(target_->TakeResult());
  return message;
}

const char *BVSReference::BinaryOperation(BVSContextServices *context, uint32_t code,
                                          BVSObject *operand) {
  if (target_ == nullptr) return kNoTargetBinary;
  const char *message = target_->BinaryOperation(context, code, operand);
  if (message == nullptr) SetResult(target_->TakeResult());
  return message;
}

const char *BVSReference::Compare(BVSContextServices *context, int32_t *truth, uint32_t code,
                                  BVSObject *operand) {
  // Identity is decided before the target check, so an empty reference can be tested without an
  // error. Truth is -1 or 0: for kNotSame with different objects both sides of the comparison are
  // false, which gives -1.
  if (code == BVSOp::kNotSame || code == BVSOp::kSame) {
    const bool same = FollowReferences(this) == FollowReferences(operand);
    *truth = (code == BVSOp::kSame) == same ? -1 : 0;
    return nullptr;
  }
  if (target_ == nullptr) return kNoTargetCompare;
  return target_->Compare(context, truth, code, operand);
}

const char *BVSReference::ResolveElementIndex(int32_t *elementIndex, int32_t subscript) {
  if (target_ == nullptr) return kNoTargetElement;
  // Subscripts count from the start of the view: with memberOffset_ 3, subscript 2 asks the target
  // for 5. The unsigned addition avoids signed overflow.
  return target_->ResolveElementIndex(
      elementIndex, static_cast<int32_t>(static_cast<uint32_t>(subscript) + memberOffset_));
}

const char *BVSReference::ResolveElementName(int32_t *elementIndex, const wchar_t *name) {
  if (target_ == nullptr) return kNoTargetElement;
  return target_->ResolveElementName(elementIndex, name);
}

BVSObject *BVSReference::GetElementAt(int32_t elementIndex) {
  return target_ != nullptr ? target_->GetElementAt(elementIndex) : nullptr;
}

BVSObject *BVSReference::SetElementAt(int32_t elementIndex, BVSObject *value) {
  return target_ != nullptr ? target_->SetElementAt(elementIndex, value) : nullptr;
}

const char *BVSReference::ResolveMemberFunction(BVSContextServices *context, int32_t *functionIndex,
                                                const wchar_t *name) {
  // Own functions are searched first and hide equal names in the target.
  const int32_t own = BVSRuntime::FindMember(BVSRuntime::MemberTable::kReference, name);
  if (own >= 0) {
    *functionIndex = own;
    return nullptr;
  }
  if (target_ == nullptr) return kNoTargetMember;
  int32_t index = 0;
  const char *message = target_->ResolveMemberFunction(context, &index, name);
  // Target functions are numbered after the own ones, so the target's index 0 becomes 5 here. A
  // target that is itself a reference adds its own shift first.
  if (message == nullptr) *functionIndex = index + kOwnFunctionCount;
  return message;
}

const char *BVSReference::GetMemberFunction(BVSContextServices *context,
                                            MemberFunctionHandle *handle, const wchar_t *name) {
  if (target_ == nullptr) return kNoTargetMember;
  return target_->GetMemberFunction(context, handle, name);
}

const char *BVSReference::GetMemberFunctionAt(BVSContextServices *context,
                                              MemberFunctionHandle *handle,
                                              int32_t functionIndex) {
  if (target_ == nullptr) return kNoTargetMember;
  return target_->GetMemberFunctionAt(
      context, handle, static_cast<int32_t>(static_cast<uint32_t>(functionIndex) + functionOffset_));
}

const char *BVSReference::ToBoolean(int32_t *truth) {
  if (target_ == nullptr) return "定義されていない boolean への変換です。";
  return target_->ToBoolean(truth);
}

const char *BVSReference::SizeOf(int64_t *size) {
  if (target_ == nullptr) return "定義されていない sizeof 演算子です。";
  int64_t whole = 0;
  const char *message = target_->SizeOf(&whole);
  if (message != nullptr) return message;
  // For a target of 10 members viewed from offset 3 this gives 7; a memberCount_ of 4 then limits
  // it to 4, while -1 leaves it at 7.
  int64_t viewed = whole - memberOffset_;
  if (memberCount_ >= 0 && memberCount_ < viewed) viewed = memberCount_;
  *size = viewed;
  return nullptr;
}

const wchar_t *BVSReference::GetValueTypeName() {
  return target_ != nullptr ? target_->GetValueTypeName() : nullptr;
}

const char *BVSReference::CastTo(CastResult *cast, const wchar_t *typeName) {
  if (target_ != nullptr) return target_->CastTo(cast, typeName);
  return BVSObject::CastTo(cast, typeName);
}

const char *BVSReference::ToInteger(int64_t *value) {
  return target_ != nullptr ? target_->ToInteger(value) : "参照先の無い整数値ロードです";
}
const char *BVSReference::ToReal(double *value) {
  return target_ != nullptr ? target_->ToReal(value) : "参照先の無い実数値ロードです";
}
const char *BVSReference::ToString(EWideString *text) {
  return target_ != nullptr ? target_->ToString(text) : "参照先の無い文字列への変換です";
}

void *BVSReference::LockMemory(int32_t byteOffset, int32_t byteLength, bool forWrite) {
  return target_ != nullptr ? target_->LockMemory(byteOffset, byteLength, forWrite) : nullptr;
}
void BVSReference::UnlockMemory(int32_t byteOffset, int32_t byteLength, void *address,
                                bool forWrite) {
  if (target_ != nullptr) target_->UnlockMemory(byteOffset, byteLength, address, forWrite);
}

// Only the holder passes this on, so an object with several referrers does not get its parent from
// each of them.
void BVSReference::LinkChildren() {
  if (held_ == nullptr) return;
  held_->LinkChildren();
  held_->SetParent(this, -1);
}

// Takes the reference out of the object graph: referrers move on to its target, then its own link
// and hold are dropped. The inner block ends the lock before SetReference takes its own.
void BVSReference::NotifyReferences(BVSContextServices *context) {
  {
    BVSRuntime::ObjectLinkLock lock;
    HandOnReferrers();
  }
  if (held_ != nullptr) {
    SetReference(nullptr, context);
  } else {
    Unlink();
  }
  target_ = nullptr;
  container_ = nullptr;
  index_ = 0;
  // Catches referrers that were linked here after the hand-on above.
  if (referrers_ != nullptr) BVSObject::DetachReferences(this);
}

void BVSReference::DetachReferences(BVSObject *target) { DetachChain(this, target); }

// Returns the reference to its fresh state. SetReference resets the view and container by its
// defaults but leaves the declared mark and the saved path, so those are cleared separately;
// ClearAsOperand refuses a reference that still carries them.
void BVSReference::Recycle(BVSContextServices *context) {
  if (referrers_ != nullptr) {
    BVSRuntime::ObjectLinkLock lock;
    HandOnReferrers();
  }
  SetReference(nullptr, context);
  declared_ = 0;
  path_.clear();
  storageClass_ = 0;
}

namespace {
void *ReferenceGetTarget(void *interface) {
  // The interface pointer addresses getTarget, and owner is the pointer stored directly before it.
  // Both this and ReferenceSetTarget depend on that member order.
  auto *owner = *reinterpret_cast<BVSReference **>(static_cast<char *>(interface) - sizeof(void *));
  BVSObject *object = FollowReferences(owner);
  return object != nullptr ? BVSPlugin::InterfaceOf(object) : nullptr;
}
void ReferenceSetTarget(void *interface, void *target, void *context) {
  auto *owner = *reinterpret_cast<BVSReference **>(static_cast<char *>(interface) - sizeof(void *));
  // The plugin's object is pointed at, not owned, and is viewed whole.
  owner->SetReference(BVSPlugin::ObjectOf(static_cast<BVS_OBJECT *>(target)),
                      BVSPlugin::ContextOf(context));
}
}  // namespace

// The table lives inside the reference, so the returned pointer is valid only as long as the
// reference exists. Other ids go to the base class.
void *BVSReference::QueryInterface(const wchar_t *id) {
  if (InterfaceIdEquals(id, "BVS_REFERENCE_INTERFACE")) {
    interface_.owner = this;
    interface_.getTarget = ReferenceGetTarget;
    interface_.setTarget = ReferenceSetTarget;
    return &interface_.getTarget;
  }
  return BVSObject::QueryInterface(id);
}
