/*
 * Copies, releases and assigns the elements held by arrays and hashes, and lets a reference own
 * its target. The two copies differ in depth: CopyElement makes a new reference that shares the
 * old target, while DuplicateTemplate copies the target as well and hands it over through
 * SetOwnedTarget. AssignContainerElement finds or makes the destination, then sets the value
 * directly when the kinds agree, or lets the destination's own Assign take the source through a
 * reference operand. A failure travels back as a message, null meaning success.
 */
#include "lindrel/runtime/containers/element_copy.h"

#include <new>

#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/containers/bvs_hash.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/objects/context_services.h"
#include "lindrel/runtime/pointers/bvs_pointer_reference.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/setup/script_runtime.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "system/platform/port_log.h"

// Makes value both the target and the held object. The lock spans the whole change, and Unlink
// runs first, while target_ still names the object the link was made for.
void BVSReference::SetOwnedTarget(BVSObject *value, BVSContextServices *context,
                                  int32_t memberOffset, int32_t memberCount,
                                  int32_t functionOffset) {
  BVSRuntime::ObjectLinkLock lock;
  Unlink();
  target_ = nullptr;
  // Setting the object already held must not let it go, as it becomes the target again below.
  // target_ is null by now, so it never names an object that has been let go.
  if (held_ != nullptr && held_ != value) LetGoHeld(context, lock);
  target_ = value;
  held_ = value;
  memberOffset_ = memberOffset;
  memberCount_ = memberCount;
  functionOffset_ = functionOffset;
  container_ = nullptr;
  index_ = 0;
  if (value != nullptr) LinkTo(value);
}

namespace BVSElements {

void Release(BVSContextServices *context, BVSObject *element) {
  if (element == nullptr) return;
  if (context != nullptr) {
    context->ReleaseTemporary(element);
  } else {
    delete element;
  }
}

// The element must not be null; the owner is used only for the log line.
void ResolveChild(BVSObject *owner, uint32_t index, BVSObject *element,
                  BVSContextServices *context) {
  const char *failure = element->ResolveLoadedReferences(context);
  if (failure == nullptr) return;
  kestrin::platform::sdl::LogMessage(
      3, "KestrinVantle",
      "Primary commit child unresolved (original container policy continues) owner=%p "
      "type=%ls index=%d child=%p childType=%ls error=%s",
      static_cast<void *>(owner), owner->GetTypeName(), static_cast<int>(index),
      static_cast<void *>(element), element->GetTypeName(),
      BVSContext::ResultText(failure));  // a small code (a script object's commit) or a text
}

// Only the plain reference kind is rebuilt here; a pointer takes the Duplicate path, unlike in
// DuplicateTemplate.
BVSObject *CopyElement(BVSObject *element) {
  if (element == nullptr) return nullptr;
  if (element->GetKind() != BVSKind::kReference) return element->Duplicate();
  auto *copy = new (std::nothrow) BVSReference();
  if (copy == nullptr) return nullptr;
  BVSObject *target = static_cast<BVSReference *>(element)->GetTarget();
  if (target != nullptr) copy->SetReference(target, nullptr);
  return copy;
}

// Recurses through references until it reaches another kind: a reference to a reference to an
// array gives two new references and a duplicated array, each reference holding the next object.
BVSObject *DuplicateTemplate(BVSObject *object) {
  if (object == nullptr) return nullptr;
  const int32_t kind = object->GetKind();
  if (kind != BVSKind::kReference && kind != BVSKind::kPointer) return object->Duplicate();
  BVSReference *copy = nullptr;
  if (kind == BVSKind::kPointer) {
    // A pointer's own three settings are copied here; its target then follows the same path as a
    // plain reference's.
    auto *model = static_cast<BVSPointer *>(object);
    auto *pointer = new (std::nothrow) BVSPointer();
    if (pointer == nullptr) return nullptr;
    pointer->SetByteOffset(model->GetByteOffset());
    pointer->SetElementType(model->GetElementType());
    pointer->SetFlag(model->GetFlag());
    copy = pointer;
  } else {
    copy = new (std::nothrow) BVSReference();
  }
  if (copy == nullptr) return nullptr;
  BVSObject *target = static_cast<BVSReference *>(object)->GetTarget();
  if (target != nullptr) {
    BVSObject *inner = DuplicateTemplate(target);
    if (inner != nullptr) copy->SetOwnedTarget(inner, nullptr, 0, -1, 0);
  }
  return copy;
}

// The result can be null when the pool has nothing and allocation fails, so callers that write to
// it check it first.
BVSReference *PooledReference(BVSContextServices *context) {
  void *pooled = TakePooled(context, BVSKind::kReference, BSL_RUNTIME_CLASS(BVSReference));
  if (pooled != nullptr) return static_cast<BVSReference *>(pooled);
  return new (std::nothrow) BVSReference();
}

namespace {

constexpr char kNoElementMemory[] = "メモリが不足しています。";

// Same kinds: the destination takes the source's value in its own type.
const char *AssignSameKind(BVSContextServices *context, BVSObject *destination,
                           BVSObject *source) {
  // The casts of source rely on the caller having compared the kinds. Array and hash messages are
  // passed on; the other cases cannot fail.
  switch (destination->GetKind()) {
    case BVSKind::kReference: {
      auto *from = static_cast<BVSReference *>(source);
      // Takes over the source's member range and function offset too, whereas filling an empty
      // slot without a template passes on the target alone.
      static_cast<BVSReference *>(destination)
          ->SetReference(from->GetTarget(), context, from->GetMemberOffset(),
                         from->GetMemberCount(), from->GetFunctionOffset());
      return nullptr;
    }
    case BVSKind::kArray:
      return static_cast<BVSArray *>(destination)
          ->AssignElements(context, static_cast<BVSArray *>(source));
    case BVSKind::kHash:
      return static_cast<BVSHash *>(destination)
          ->AssignElements(context, static_cast<BVSHash *>(source));
    case BVSKind::kInteger:
      static_cast<BVSInteger *>(destination)
          ->SetValue(static_cast<BVSInteger *>(source)->GetValue());
      return nullptr;
    case BVSKind::kReal:
      static_cast<BVSReal *>(destination)->SetValue(static_cast<BVSReal *>(source)->GetValue());
      return nullptr;
    case BVSKind::kString:
      if (destination != source) {
        static_cast<BVSString *>(destination)->Stream() =
            static_cast<BVSString *>(source)->Stream();
      }
      return nullptr;
    default:
      return nullptr;
  }
}

// Must list the same kinds as the switch in AssignSameKind: a kind named only here would reach its
// default case and report success with nothing assigned.
bool AssignsInPlace(int32_t kind) {
  return kind == BVSKind::kReference || kind == BVSKind::kArray || kind == BVSKind::kHash ||
         kind == BVSKind::kInteger ||
         kind == BVSKind::kReal || kind == BVSKind::kString;
}

}  // namespace

const char *AssignContainerElement(BVSContextServices *context, BVSObject **slot,
                                   BVSObject *source, BVSObject *elementTemplate) {
  // With neither element nor template there is no type to keep, so the source's kind decides: an
  // integer 5 is duplicated, a reference becomes a new reference to the same target.
  if (*slot == nullptr && elementTemplate == nullptr) {
    // A value without copies (a thread, an event) leaves its slot empty, as copying does.
    if (source->GetKind() != BVSKind::kReference) {
      *slot = source->Duplicate();
      return nullptr;
    }
    // Past the script heap limit no element is made, and the assignment fails: an empty slot
    // left behind would pass for an assigned one.
    BVSReference *copy = PooledReference(context);
    if (copy == nullptr) return kNoElementMemory;
    BVSObject *target = static_cast<BVSReference *>(source)->GetTarget();
    if (target != nullptr) copy->SetReference(target, context);
    *slot = copy;
    return nullptr;
  }
  // Set only when the element is made here, which tells the failure path what it may delete.
  BVSObject *made = nullptr;
  BVSObject *destination = *slot;
  if (destination == nullptr) {
    made = DuplicateTemplate(elementTemplate);
    if (made == nullptr) return kNoElementMemory;
    destination = made;
  }
  const char *message = nullptr;
  const int32_t kind = destination->GetKind();
  // An integer given to an integer slot just sets the number; an integer given to a string slot
  // goes through the string's Assign below.
  if (kind == source->GetKind() && AssignsInPlace(kind)) {
    message = AssignSameKind(context, destination, source);
  } else {
    BVSReference *operand = PooledReference(context);
    if (operand == nullptr) {
      message = kNoElementMemory;
    } else {
      operand->SetReference(source, context);
      message = destination->Assign(context, operand);
      // Success hands the operand back to the context; a failure leaves it with us.
      if (message != nullptr || context == nullptr) {
        if (context != nullptr) {
          context->ReleaseTemporary(operand);
        } else {
          delete operand;
        }
      }
    }
  }
  // made is null when the slot already had an element, so the delete then does nothing and the old
  // element stays in its slot.
  if (message != nullptr) {
    delete made;
    return message;
  }
  *slot = destination;
  return nullptr;
}

}  // namespace BVSElements
