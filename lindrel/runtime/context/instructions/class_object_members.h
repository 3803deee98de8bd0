// A class object's member by its index, read where it lies: the object itself or a reference
// to it through the reference's view, without the two virtual look-ups (the index resolved,
// then the element handed out) that a member read costs otherwise.
#pragma once

#include <cstdint>

#include "lindrel/runtime/objects/bvs_object.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/structures/bvs_structure.h"

namespace BVSLegacy {

// The member `subscript` of `container` as its ResolveElementIndex and GetElementAt find it:
// null where they find none. A class object (its members its own, no parent to ask) answers by
// its element list; any other container is asked.
inline BVSObject *ClassObjectMember(BVSObject *container, int32_t subscript) {
  BVSObject *owner = container;
  uint32_t offset = 0;
  if (container->GetKind() == BVSKind::kReference) {
    const auto *reference = static_cast<const BVSReference *>(container);
    owner = reference->GetTarget();
    if (owner == nullptr) return nullptr;
    offset = static_cast<uint32_t>(reference->GetMemberOffset());
  }
  if (owner->GetClassInfo() != nullptr && owner->GetRuntimeClass() == BSL_RUNTIME_CLASS(BVSStructure)) {
    const auto index = static_cast<int32_t>(static_cast<uint32_t>(subscript) + offset);
    auto *object = static_cast<BVSStructure *>(owner);
    return index >= 0 && static_cast<uint32_t>(index) < object->GetCount() ? object->Elements().items[index] : nullptr;
  }
  int32_t index = 0;
  return container->ResolveElementIndex(&index, subscript) == nullptr ? container->GetElementAt(index) : nullptr;
}

// What ClassObjectMember reads a class object's members from through `container` (the object
// itself, or the target of a reference to it with the reference's member offset): `object` null
// where it would ask the container instead or find nothing.
struct ClassObjectView {
  BVSStructure *object = nullptr;
  uint32_t offset = 0;
};
inline ClassObjectView ViewOfClassObject(BVSObject *container) {
  BVSObject *owner = container;
  uint32_t offset = 0;
  if (container->GetKind() == BVSKind::kReference) {
    const auto *reference = static_cast<const BVSReference *>(container);
    owner = reference->GetTarget();
    if (owner == nullptr) return {};
    offset = static_cast<uint32_t>(reference->GetMemberOffset());
  }
  if (owner->GetClassInfo() == nullptr || owner->GetRuntimeClass() != BSL_RUNTIME_CLASS(BVSStructure)) return {};
  return {static_cast<BVSStructure *>(owner), offset};
}
// The member `subscript` through a view with its object, as ClassObjectMember reads it.
inline BVSObject *MemberThroughView(const ClassObjectView &view, int32_t subscript) {
  const auto index = static_cast<int32_t>(static_cast<uint32_t>(subscript) + view.offset);
  return index >= 0 && static_cast<uint32_t>(index) < view.object->GetCount() ? view.object->Elements().items[index]
                                                                              : nullptr;
}

}  // namespace BVSLegacy
