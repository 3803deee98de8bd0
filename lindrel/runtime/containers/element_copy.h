// What arrays and hashes share for their elements: the copy of one element, the deep copy of
// a template, pooled references, and the assignment of one element through a template.
#pragma once

#include <cstdint>

#include "lindrel/runtime/objects/bvs_object.h"

class BVSContextServices;
class BVSReference;

namespace BVSElements {

// Null gives null; a reference a new reference to the same target (whole view, no
// container); anything else its Duplicate.
BVSObject *CopyElement(BVSObject *element);
// The deep copy of a template: a reference (or pointer) gives a new reference holding a deep
// copy of its target; anything else its Duplicate; null gives null.
BVSObject *DuplicateTemplate(BVSObject *object);
// The context's last pooled reference, or a new one.
BVSReference *PooledReference(BVSContextServices *context);
// Assigns source into the element held in *slot, making the element from the template when
// the slot is empty. On failure *slot keeps what it held (an element made for an empty slot
// is discarded). Null, or the message.
const char *AssignContainerElement(BVSContextServices *context, BVSObject **slot,
                                   BVSObject *source, BVSObject *elementTemplate);

// An element leaving its container: back to the context, or deleted without one.
void Release(BVSContextServices *context, BVSObject *element);
// Resolves a loaded element's references; a failure is logged with the container and the
// element's place, and the walk of the container goes on.
void ResolveChild(BVSObject *owner, uint32_t index, BVSObject *element,
                  BVSContextServices *context);

}  // namespace BVSElements
