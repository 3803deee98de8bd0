// The interfaces through which instancing items and their controllers cooperate, and the
// operations on an item's instancing record that every instancing item shares. Each interface
// is found on an object by its run-time class (BSLCast).
#pragma once

#include <cstdint>

#include "scene3d/composer/s3d_scene_composer.h"
#include "scene3d/items/instancing/s3d_instance_record.h"
#include "system/object/s_object.h"

namespace MovenaGL {

class S3DItemInstancingSerializer;
class S3DRenderContextInterface;
class S3DScene;
class S3DVertexBufferInterface;

// An item that draws one mesh many times and holds an instancing record.
class S3DInstancingItemInterface : public SSystem::SObject {
  BSL_DECLARE_RUNTIME_CLASS(S3DInstancingItemInterface)

 public:
  using ItemSerializer = S3DSceneComposer::ItemSerializer;

  // The screen and side planes the culling works with.
  struct Frustum {
    double halfWidth = 0;
    double halfHeight = 0;
    double distance = 0;  // 0: a parallel projection
    double k1 = 1;
    double k2 = 1;
    double planes[4][3] = {};  // top, bottom, left, right; through the eye
  };

  // Appends a run to this frame's collected list under the record's lock (owner = source).
  // Items without a record ignore it.
  virtual void AddTemporaryInstances(const S3DInstanceMatrix *matrices, const Color3D *colours, uint64_t count,
                                     ItemSerializer *source);
  virtual S3DItemInstancingSerializer *GetInstancingRecord() = 0;

  // Operations on a record; the caller holds its lock when the record is shared.
  static void InitInstancing(S3DItemInstancingSerializer &record);
  static void UpdateBaseMatrix(S3DItemInstancingSerializer &record);
  // Exact choice names; anything else leaves the mode.
  static void SetSortingMode(S3DItemInstancingSerializer &record, const wchar_t *text);
  static void SetCullingMode(S3DItemInstancingSerializer &record, const wchar_t *text);
  static const wchar_t *GetSortingModeName(int32_t mode);
  static const wchar_t *GetCullingModeName(int32_t mode);
  // Null clears the text; the static tables are reloaded from it.
  static void SetInstancesText(S3DItemInstancingSerializer &record, const wchar_t *text);
  static void DecodeInstancesText(S3DItemInstancingSerializer &record);
  static void EncodeInstancesText(SSystem::SString &target, const S3DInstanceRecord *records, uint32_t count);
  // The binary form (the block itself); false, the tables untouched, when the tag is not 256 or
  // the bytes do not cover the records.
  static bool LoadInstancesBlock(S3DItemInstancingSerializer &record, const uint8_t *bytes, uint64_t size);
  // An owner's binary set: the tables and the instances text from the block, or neither;
  // `taken` receives the bytes the block covers.
  static bool SetInstancesBlock(S3DItemInstancingSerializer &record, const uint8_t *bytes, uint64_t size,
                                uint64_t *taken = nullptr);
  // An owner's binary query, under the record's lock: no buffer (or size 0) answers the block's
  // size, 16 bytes receive its header, exactly its size the whole block with each instance as
  // it was before the base rotation and zoom; any other size answers 0.
  static uint32_t GetInstancesBlock(const S3DItemInstancingSerializer &record, void *buffer, uint32_t size);
  static bool ResizeInstanceTables(S3DItemInstancingSerializer &record, const S3DInstanceRecord *records,
                                   uint32_t count);
  static void StoreStaticInstancesText(S3DItemInstancingSerializer &record);
  static bool InsertStaticInstanceAt(S3DItemInstancingSerializer &record, uint64_t index,
                                     const S3DInstanceMatrix &matrix, const Color3D &colour, ItemSerializer *owner);
  // The pick map and the anchors forget instance `index` (later ones move down, its anchor is
  // destroyed); whether a pick entry named it. No table changes.
  static bool ForgetPickedInstance(S3DItemInstancingSerializer &record, uint64_t index);
  // Whether a pick entry named the instance.
  static bool RemoveStaticInstanceAt(S3DItemInstancingSerializer &record, uint64_t index, ItemSerializer *owner);
  // The collected counts are 0 and the lock is held.
  static void CollectInstances(S3DItemInstancingSerializer &record, ItemSerializer *item);
  static bool AppendInstances(S3DItemInstancingSerializer &record, const S3DInstanceMatrix *matrices,
                              const Color3D *colours, uint64_t count, ItemSerializer *owner);
  static bool SetCollectedInstances(S3DItemInstancingSerializer &record, const S3DInstanceMatrix *matrices,
                                    const Color3D *colours, uint64_t count);
  static void ResetPickIndexMap(S3DItemInstancingSerializer &record);
  static void CullAndSortInstances(S3DItemInstancingSerializer &record, S3DScene *scene, const double matrix[9],
                                   const double position[3], float radius, float facingAngle);
  static void BuildFrustumPlanes(S3DItemInstancingSerializer &record, Frustum &frustum, double marginX,
                                 double marginY);
  static bool IsInstanceCulled(const S3DItemInstancingSerializer &record, const Frustum &frustum,
                               const double view[3], float radius);
  // The draw through the item's multi-renderers; the answer is the last batch's draw code (0
  // when nothing was drawn).
  static int32_t DrawInstancedBuffer(S3DItemInstancingSerializer &record, void *argument,
                                     S3DRenderContextInterface *context, ItemSerializer *item,
                                     S3DVertexBufferInterface *buffer, int32_t kind, uint64_t flags,
                                     int64_t rangeStart, int64_t rangeEnd, uint64_t count,
                                     const S3DInstanceMatrix *matrices, const Color3D *colours, void *first,
                                     void *second);
  static void DestroyInstancing(S3DItemInstancingSerializer &record);
};

// A controller that contributes instances of its own every frame.
class S3DInstancingEntryInterface : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(S3DInstancingEntryInterface)

 public:
  // The controller's own arrays, valid until it changes.
  virtual uint64_t GetInstanceEntries(const S3DInstanceMatrix **matrices, const Color3D **colours) = 0;
};

// An entry controller whose entries can be deleted one by one.
class S3DInstancingEntryEditInterface : public S3DInstancingEntryInterface {
  BSL_DECLARE_RUNTIME_CLASS(S3DInstancingEntryEditInterface)

 public:
  virtual void RemoveEntryAt(uint64_t index) = 0;
};

// A controller that works on the whole instance list of its item.
class S3DPotentialInstancingInterface : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(S3DPotentialInstancingInterface)

 public:
  virtual void ObservePotentialInstances(const S3DInstanceMatrix *matrices, const Color3D *colours,
                                         uint64_t count) = 0;
  // True when the controller has a replacement list; the token goes to TakePotentialInstances.
  virtual bool ProcessPotentialInstances(const S3DInstanceMatrix *matrices, const Color3D *colours, uint64_t count,
                                         uint64_t *token) = 0;
  virtual uint64_t TakePotentialInstances(const S3DInstanceMatrix **matrices, const Color3D **colours,
                                          uint64_t token) = 0;
  virtual void OnStaticInstanceInserted(S3DItemInstancingSerializer &record, uint64_t index,
                                        const S3DInstanceMatrix &matrix, const Color3D &colour) = 0;
  virtual void OnStaticInstanceRemoved(S3DItemInstancingSerializer &record, uint64_t index) = 0;
};

}  // namespace MovenaGL
