// The instancing record an instancing item embeds: its static instances (from the scene file),
// this frame's collected instances, the base rotation and zoom, the visible and sorted list,
// the pick map and the lock over all of it. The operations are S3DInstancingItemInterface's.
#pragma once

#include <cstdint>

#include "scene3d/items/instancing/s3d_instance_record.h"
#include "scene3d/items/instancing/s3d_instancing_interfaces.h"
#include "system/object/s_array.h"
#include "system/object/s_object.h"
#include "system/string/s_string.h"
#include "system/thread/s_critical_section.h"

namespace MovenaGL {

class S3DItemInstancingSerializer {
 public:
  using ItemSerializer = S3DSceneComposer::ItemSerializer;

  enum SortingMode : int32_t { sortNone = 0, sortOnlyTransparent = 1, sortAll = 2 };
  enum CullingMode : int32_t { cullNone = 0, cullByZ = 1, cullByFrustum = 2 };

  // A handle on one instance of an item across frames (s3d_item_instance_ref.h).
  class InstanceRef;

  // An instance named by script references; destroyed, it empties every reference to it.
  class RefIndex : public SSystem::SObject {
    BSL_DECLARE_RUNTIME_CLASS(RefIndex)

   public:
    explicit RefIndex(int64_t index) : index_(index) {}
    int64_t GetIndex() const { return index_; }
    void SetIndex(int64_t index) { index_ = index; }

   private:
    int64_t index_;
  };

  struct Batch {
    uint64_t first;
    uint64_t count;
  };

  // One instanced draw as the multi-renderers see and may rewrite it.
  struct DrawRecord {
    S3DVertexBufferInterface *buffer;
    uint64_t flags;
    int64_t rangeStart;
    int64_t rangeEnd;
    uint64_t instanceCount;
    const S3DInstanceMatrix *matrices;
    const Color3D *colours;
    void *first;
    void *second;
    uint32_t batchCount;
    uint32_t batchCapacity;
    Batch *batches;  // the inline batches unless a renderer points elsewhere
    Batch inlineBatches[16];
  };

  // A controller that takes over drawing instanced vertex buffers.
  class MultiRenderer : public BSLObject {
    BSL_DECLARE_RUNTIME_CLASS(MultiRenderer)

   public:
    // False when it has drawn or suppressed the draw itself.
    virtual bool PrepareMultiRender(void *argument, S3DRenderContextInterface *context,
                                    S3DItemInstancingSerializer &record, int32_t kind, DrawRecord &draw) = 0;
  };

  struct SortKey {
    float depth;
    uint32_t index;
  };

  S3DItemInstancingSerializer() { S3DInstancingItemInterface::InitInstancing(*this); }
  ~S3DItemInstancingSerializer() { S3DInstancingItemInterface::DestroyInstancing(*this); }
  S3DItemInstancingSerializer(const S3DItemInstancingSerializer &) = delete;
  S3DItemInstancingSerializer &operator=(const S3DItemInstancingSerializer &) = delete;

  SSystem::SString instancesText;
  double baseRotation[4];  // w, x, y, z
  double baseZoom[3];
  float baseMatrix[12];  // 3 rows of 4, the fourth 0
  float facingMatrix[12];
  bool cameraFacing;
  bool staticsLeadCollected;
  SSystem::SArray<S3DInstanceLocalPart> staticLocalParts;
  SSystem::SArray<S3DInstanceMatrix> staticMatrices;
  SSystem::SArray<Color3D> staticColours;
  SSystem::SArray<S3DInstanceMatrix> collectedMatrices;
  SSystem::SArray<Color3D> collectedColours;
  SSystem::SArray<ItemSerializer *> collectedOwners;
  SSystem::SArray<uint64_t> collectedSources;
  int32_t sortingMode;
  int32_t cullingMode;
  float nearLimit;
  float farLimit;
  SSystem::SArray<S3DInstanceMatrix> visibleMatrices;
  SSystem::SArray<Color3D> visibleColours;
  SSystem::SArray<S3DInstanceMatrix> scratchMatrices;
  SSystem::SArray<Color3D> scratchColours;
  uint64_t firstPassCount;
  SSystem::SArray<SortKey> sortKeys;
  SSystem::SArray<int64_t> pickIndexMap;
  SSystem::SArray<RefIndex *> referenceAnchors;  // owned
  // Taken after the owning item's lock, never before it: the instance lists are collected from,
  // and announced to, the item's controllers, and those run under the item's lock.
  SSystem::SCriticalSection lock;
};

}  // namespace MovenaGL
