// A handle on a whole item or on one instance of an instancing item, held across frames while
// static instances come and go: static instances are named through anchors whose index follows
// insertions and removals, and which empty the handle when their instance goes.
#pragma once

#include <cstdint>

#include "scene3d/items/instancing/s3d_instance_record.h"
#include "scene3d/items/instancing/s3d_item_instancing_serializer.h"
#include "system/object/s_reference.h"

namespace MovenaGL {

class S3DInstancingEntryInterface;

class S3DItemInstancingSerializer::InstanceRef {
 public:
  using ItemSerializer = S3DSceneComposer::ItemSerializer;

  enum Kind : uint32_t { kindNone = 0, kindItem = 1, kindEntry = 2, kindStatic = 3 };

  InstanceRef() = default;
  // Resolves the pick index of the item; references stay empty when it names nothing.
  InstanceRef(ItemSerializer *item, int64_t pick);
  InstanceRef(const InstanceRef &other);
  InstanceRef &operator=(const InstanceRef &other);
  ~InstanceRef();

  // Fills the resolved fields from (item, pick index); the kind found. Owner rounds stop at an
  // item already visited.
  uint32_t ResolveInstanceRef(ItemSerializer *item, int64_t pick, void *companion);
  // What the reference holds for the resolved fields: the item, an anchor or a controller.
  SSystem::SObject *GetRefTarget();
  static RefIndex *FindOrAddRefIndex(S3DItemInstancingSerializer &record, int64_t index);

  bool IsEmpty() const { return target_.GetTarget() == nullptr; }
  // Two empty references are equal too.
  bool IsEqual(const InstanceRef &other) const { return target_.GetTarget() == other.target_.GetTarget(); }
  bool IsInstance() const;
  int64_t GetInstanceIndex() const;
  ItemSerializer *GetRefItem() const;
  void ReleaseRef();
  bool GetInstanceMatrix(S3DInstanceMatrix &matrix, Color3D &colour);
  bool CorrectInstanceRef();
  bool DeleteInstance();

  uint32_t GetKind() const { return kind_; }
  const S3DInstanceMatrix &GetMatrix() const { return matrix_; }
  const Color3D &GetColour() const { return colour_; }

 private:
  void ClearFields();
  void CopyFields(const InstanceRef &other);
  // The instance at pick-order index b of the record, false when past both lists.
  static bool ReadPickOrder(S3DItemInstancingSerializer &record, int64_t b, S3DInstanceMatrix &matrix, Color3D &colour);

  SSystem::SSyncReference target_;
  SSystem::SSyncReference itemRef_;
  uint32_t kind_ = kindNone;
  void *companion_ = nullptr;
  S3DItemInstancingSerializer *record_ = nullptr;
  ItemSerializer *item_ = nullptr;
  S3DInstancingEntryInterface *entry_ = nullptr;
  int64_t controllerIndex_ = -1;
  int64_t instanceIndex_ = -1;
  int64_t pickIndex_ = -1;
  S3DInstanceMatrix matrix_ = S3DInstanceIdentity();
  Color3D colour_ = kInstanceDefaultColour;
};

// The script-visible reference object.
class S3DItemInstanceRef : public SSystem::SObject, public S3DItemInstancingSerializer::InstanceRef {
  BSL_DECLARE_RUNTIME_CLASS(S3DItemInstanceRef)

 public:
  S3DItemInstanceRef() = default;
  S3DItemInstanceRef(ItemSerializer *item, int64_t pick) : InstanceRef(item, pick) {}
};

}  // namespace MovenaGL
