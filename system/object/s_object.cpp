#include "system/object/s_object.h"

#include "system/object/s_reference.h"

namespace SSystem {

BSL_IMPLEMENT_RUNTIME_CLASS(SObject, "SSystem::SObject", BSLObject)

void SObject::ReleaseReferencesAtEnd() {
  // The class of the head node decides whether clearing takes the reference lock.
  referenceHead_->ReleaseAllReferences();
}

}  // namespace SSystem
