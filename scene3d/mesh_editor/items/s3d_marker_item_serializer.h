// A marker of a composition: a named place and shape (a position, a bone collider, a collision
// or collider volume, an effector). It draws nothing; while a scene runs, every marker but a
// plain position adds its sphere, cube or tube to the scene's collision, and the baker turns
// markers into the model's marker records.
#pragma once

#include <cstdint>

#include "scene3d/composer/serializer/s3d_item_basic_serializer.h"

namespace MovenaGL {

class S3DMarkerItemSerializer : public S3DSceneComposer::ItemBasicSerializer {
  BSL_DECLARE_RUNTIME_CLASS(S3DMarkerItemSerializer)

 public:
  using Vector3 = S3DSceneComposer::Vector3;
  using ParameterDescriptorTable = S3DSceneComposer::ParameterDescriptorTable;

  enum Index : int64_t {
    indexMarkerType = 19,
    indexShapeType,
    indexColliderClass,
    indexDirection,
    indexMarkerRadius,
    indexMarkerLength,
    indexEnd
  };
  enum MarkerType : int32_t { markerPosition, markerBoneCollider, markerCollision, markerCollider, markerEffector };
  enum ShapeType : int32_t { shapeSphere, shapeCube, shapeTube };
  static constexpr int32_t kMarkerTypeCount = 5;
  static constexpr int32_t kShapeTypeCount = 3;
  // The class word keeps the scene classes in its 22 low bits, a collider class above them.
  static constexpr int32_t kClassShift = 22;

  static const ParameterDescriptorTable kMarkerTable;

  S3DMarkerItemSerializer();
  ~S3DMarkerItemSerializer() override;

  Vector3 GetVectorValue(int64_t index) override;
  void SetVectorValue(int64_t index, const Vector3 &value) override;
  double GetRealValue(int64_t index) override;
  void SetRealValue(int64_t index, double value) override;
  int32_t GetIntegerValue(int64_t index) override;
  void SetIntegerValue(int64_t index, int32_t value) override;
  const wchar_t *GetStringValue(int64_t index) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;
  bool IsParameterActive(int64_t index) override;
  const wchar_t *GetParameterCategoryName(uint32_t category) override;

  // The collision pass (the item's frame already placed): adds the shape in the item's own
  // frame, under the collider class; the controllers are not told.
  void OnPreRender(S3DScene *scene, S3DRenderBufferInterface *buffer) override;

  int32_t GetMarkerType() const { return markerType_; }
  int32_t GetShapeType() const { return shapeType_; }
  int32_t GetColliderClass() const { return colliderClass_; }
  const double *GetDirection() const { return direction_; }
  double GetRadius() const { return radius_; }
  double GetLength() const { return length_; }

 private:
  int32_t markerType_ = markerBoneCollider;
  int32_t shapeType_ = shapeSphere;
  int32_t colliderClass_ = -1;
  double direction_[3] = {0, 0, 1};
  double radius_ = 1.0;
  double length_ = 1.0;
};

}  // namespace MovenaGL
