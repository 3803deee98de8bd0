/*
 * Finds the by-name number interface of a script value through its runtime class, giving null for
 * a null object or one without that interface.
 */
#include "lindrel/runtime/structures/bvs_structure_interface.h"

#include "lindrel/runtime/objects/bvs_object.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSStructureInterface, "BVSStructureInterface", BSLObject)

BVSStructureInterface::~BVSStructureInterface() = default;

BVSStructureInterface *StructureInterfaceOf(BVSObject *object) {
  return object != nullptr ? static_cast<BVSStructureInterface *>(
                                 object->DynamicCast(BSL_RUNTIME_CLASS(BVSStructureInterface)))
                           : nullptr;
}
