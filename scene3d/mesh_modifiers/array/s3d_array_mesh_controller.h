// "mesh_array": repeats the running mesh as a row of transformed copies welded where they meet.
#pragma once

#include "scene3d/mesh_editor/editor/s3d_mesh_controller.h"
#include "scene3d/mesh_modifiers/array/s3d_mesh_array_modifier.h"

namespace MovenaGL {

class S3DArrayMeshController : public S3DMeshController {
  BSL_DECLARE_RUNTIME_CLASS(S3DArrayMeshController)

 public:
  enum Index : int64_t {
    indexPosition = 0,
    indexRotation = 1,
    indexZoom = 2,
    indexCount = 3,
    indexKeepOriginal = 4,
    indexCopyOriginal = 5,
    indexMoveDelta = 6,
    indexRotationCenter = 7,
    indexRotationAxis = 8,
    indexRotationAngle = 9,
    indexZoomDelta = 10,
    indexSeamFlag = 11,
    indexSeamGap = 12,
  };

  S3DArrayMeshController();
  ~S3DArrayMeshController() override;

  S3DMeshEditor *ApplyToMesh(S3DMeshEditor *work, S3DMeshEditor *source) override;
  // "複製配列" for selector 0, else null.
  virtual const wchar_t *GetDisplayName(int64_t selector) const;

  S3DSceneComposer::Matrix3 GetMatrixValue(int64_t index) override;
  S3DSceneComposer::Vector3 GetVectorValue(int64_t index) override;
  double GetRealValue(int64_t index) override;
  int32_t GetIntegerValue(int64_t index) override;
  bool GetBooleanValue(int64_t index) override;
  const wchar_t *GetStringValue(int64_t index) override;
  void SetMatrixValue(int64_t index, const S3DSceneComposer::Matrix3 &value) override;
  void SetVectorValue(int64_t index, const S3DSceneComposer::Vector3 &value) override;
  void SetRealValue(int64_t index, double value) override;
  void SetIntegerValue(int64_t index, int32_t value) override;
  void SetBooleanValue(int64_t index, bool value) override;
  // The axis takes exactly "x", "y" or "z"; anything else keeps it.
  void SetStringValue(int64_t index, const wchar_t *text) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;

  const S3DMeshArrayModifier::Settings &GetSettings() const { return settings_; }

 private:
  // The vector parameter's storage, or null for another index.
  double *VectorOf(int64_t index);

  S3DMeshArrayModifier::Settings settings_;
};

}  // namespace MovenaGL
