// The 17 parameters every space and item of a composition has (placement, colours, display
// toggles), over the rotation and zoom from which the object's matrix is built.
#pragma once

#include <cstdint>

#include "scene3d/composer/serializer/s3d_item_serializer.h"

namespace MovenaGL {

class S3DSceneComposer::CommonSerializer : public S3DSceneComposer::ItemSerializer {
  BSL_DECLARE_RUNTIME_CLASS(CommonSerializer)

 public:
  enum Index : int64_t {
    indexPosition = 0,
    indexRotation = 1,
    indexZoom = 2,
    indexTransparency = 3,
    indexColorMul = 4,
    indexColorAdd = 5,
    indexVisible = 6,
    indexForceToon = 7,
    indexForceBorder = 8,
    indexFreeToon = 9,
    indexFreeBorder = 10,
    indexUseCollision = 11,
    indexGlobalSpace = 12,
    indexCameraShift = 13,
    indexCameraSpace = 14,
    indexHideNear = 15,
    indexHideFar = 16,
  };
  // The record's changed bits.
  enum Changed : uint32_t {
    changedMatrix = 0x1,
    changedPosition = 0x2,
    changedTransparency = 0x4,
    changedColorAdd = 0x8,
    changedColorMul = 0x10,
  };

  // The last table of every chain: indices 0-16.
  static const ParameterDescriptorTable kCommonTable;
  // 0xRRGGBB from components rounded to 0-255; NaN gives 0.
  static uint32_t PackColor(const Vector3 &color);
  // 0 (opaque) to 256 from 0.0-1.0; NaN gives 0.
  static int32_t TransparencyOf(double value);

  CommonSerializer(const wchar_t *tagName, const ParameterDescriptorTable *table);

  // The described object's transformation-and-colour record; null without one.
  virtual const S3DScene::SpaceInfo *GetColorEffect() const = 0;
  virtual S3DScene::SpaceInfo *GetColorEffect() = 0;
  virtual bool IsVisible() = 0;
  virtual void SetVisible(bool visible) = 0;
  virtual uint32_t GetItemFlags() = 0;
  virtual void SetItemFlags(uint32_t flags) = 0;
  // Splits a matrix into rotation and zoom; a zero column keeps its rotation column.
  virtual void DecomposeMatrix(const Matrix3 &matrix);
  virtual void CommitPosition(const Vector3 &position);
  // The record's matrix = rotation with column j scaled by zoom[j].
  virtual void CommitTransformation();

  // Indices 0-16 on the described object's record and flags word.
  Vector3 GetVectorValue(int64_t index) override;
  double GetRealValue(int64_t index) override;
  bool GetBooleanValue(int64_t index) override;
  void SetVectorValue(int64_t index, const Vector3 &value) override;
  void SetRealValue(int64_t index, double value) override;
  void SetBooleanValue(int64_t index, bool value) override;
  Matrix3 GetMatrixValue(int64_t index) override;
  void SetMatrixValue(int64_t index, const Matrix3 &value) override;
  void ApplySequencers(int32_t mode, double position) override;

  const Matrix3 &GetRotation() const { return rotation_; }
  const Vector3 &GetZoom() const { return zoom_; }
  // Stored as given, with or without a record; CommitTransformation builds the matrix.
  void SetRotation(const Matrix3 &rotation) { rotation_ = rotation; }
  void SetZoom(const Vector3 &zoom) { zoom_ = zoom; }

 protected:
  // Marks bits changed in the record, when there is one.
  void MarkChanged(uint32_t bits);

  Matrix3 rotation_;
  Vector3 zoom_{{1, 1, 1}};
};

}  // namespace MovenaGL
