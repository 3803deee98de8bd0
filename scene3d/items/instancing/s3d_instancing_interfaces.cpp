/*
 * Registers the run-time classes of the instancing interfaces with their bases, which is what lets
 * BSLCast find them on an object, and supplies the default way for an item to take extra instances
 * during a frame: fetch its record, lock it and hand the run to AppendInstances.
 */
#include "scene3d/items/instancing/s3d_instancing_interfaces.h"

#include "scene3d/items/instancing/s3d_item_instancing_serializer.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DInstancingItemInterface, "MovenaGL::S3DInstancingItemInterface", SSystem::SObject)
BSL_IMPLEMENT_RUNTIME_CLASS(S3DInstancingEntryInterface, "MovenaGL::S3DInstancingEntryInterface", BSLObject)
BSL_IMPLEMENT_RUNTIME_CLASS(S3DInstancingEntryEditInterface, "MovenaGL::S3DInstancingEntryEditInterface",
                            S3DInstancingEntryInterface)
BSL_IMPLEMENT_RUNTIME_CLASS(S3DPotentialInstancingInterface, "MovenaGL::S3DPotentialInstancingInterface", BSLObject)
BSL_IMPLEMENT_RUNTIME_CLASS(S3DItemInstancingSerializer::RefIndex, "MovenaGL::S3DItemInstancingSerializer::RefIndex",
                            SSystem::SObject)
BSL_IMPLEMENT_RUNTIME_CLASS(S3DItemInstancingSerializer::MultiRenderer,
                            "MovenaGL::S3DItemInstancingSerializer::MultiRenderer", BSLObject)

void S3DInstancingItemInterface::AddTemporaryInstances(const S3DInstanceMatrix *matrices, const Color3D *colours,
                                                       uint64_t count, ItemSerializer *source) {
  S3DItemInstancingSerializer *record = GetInstancingRecord();
  if (record == nullptr) return;
  // The lock is held until the method returns, so the collected list grows as one step for other
  // threads that take it.
  SSystem::SCriticalSection::ScopedLock hold(&record->lock);
  AppendInstances(*record, matrices, colours, count, source);
}

}  // namespace MovenaGL
