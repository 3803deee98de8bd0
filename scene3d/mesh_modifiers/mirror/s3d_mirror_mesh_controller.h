// "mesh_mirror": makes the running mesh symmetric about a plane through a base position.
#pragma once

#include "scene3d/mesh_editor/editor/s3d_mesh_controller.h"
#include "scene3d/mesh_modifiers/mirror/s3d_mesh_mirror_modifier.h"

namespace MovenaGL {

class S3DMirrorMeshController : public S3DMeshController {
  BSL_DECLARE_RUNTIME_CLASS(S3DMirrorMeshController)

 public:
  enum Index : int64_t {
    indexBasePosition = 0,
    indexAxis = 1,
    indexSeamFlag = 2,
    indexSeamGap = 3,
    indexMirrorWeight = 4,
    indexNameRule = 5,
    indexRightName = 6,
    indexLeftName = 7,
  };

  S3DMirrorMeshController();
  ~S3DMirrorMeshController() override;

  // Reads only `work`; the weight maps are paired where the owner item tells its placement.
  S3DMeshEditor *ApplyToMesh(S3DMeshEditor *work, S3DMeshEditor *source) override;
  // "鏡映反転" for selector 0, else null.
  virtual const wchar_t *GetDisplayName(int64_t selector) const;

  S3DSceneComposer::Vector3 GetVectorValue(int64_t index) override;
  double GetRealValue(int64_t index) override;
  bool GetBooleanValue(int64_t index) override;
  const wchar_t *GetStringValue(int64_t index) override;
  void SetVectorValue(int64_t index, const S3DSceneComposer::Vector3 &value) override;
  void SetRealValue(int64_t index, double value) override;
  void SetBooleanValue(int64_t index, bool value) override;
  // The axis and the rule take only their table's texts; anything else keeps the value.
  void SetStringValue(int64_t index, const wchar_t *text) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;
  // The naming parameters count only while the weight maps are mirrored.
  bool IsParameterActive(int64_t index) override;

  const S3DMeshMirrorModifier::Settings &GetSettings() const { return settings_; }

 private:
  S3DMeshMirrorModifier::Settings settings_;
};

}  // namespace MovenaGL
