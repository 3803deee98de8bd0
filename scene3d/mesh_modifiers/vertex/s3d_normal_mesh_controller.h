// "mesh_normal": pulls the running mesh's normals toward one direction by the weights of one
// weight map of the item's mesh.
#pragma once

#include "scene3d/mesh_editor/editor/s3d_mesh_controller.h"
#include "system/string/s_string.h"

namespace MovenaGL {

class S3DNormalMeshController : public S3DMeshController {
  BSL_DECLARE_RUNTIME_CLASS(S3DNormalMeshController)

 public:
  enum Index : int64_t { indexWeightLayer = 0, indexNormal = 1, indexCoverage = 2 };

  S3DNormalMeshController();
  ~S3DNormalMeshController() override;

  S3DMeshEditor *ApplyToMesh(S3DMeshEditor *work, S3DMeshEditor *source) override;
  // "法線" for selector 0, else null.
  virtual const wchar_t *GetDisplayName(int64_t selector) const;

  S3DSceneComposer::Vector3 GetVectorValue(int64_t index) override;
  double GetRealValue(int64_t index) override;
  const wchar_t *GetStringValue(int64_t index) override;
  void SetVectorValue(int64_t index, const S3DSceneComposer::Vector3 &value) override;
  void SetRealValue(int64_t index, double value) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;

 private:
  SSystem::SString weightLayer_;
  double normal_[3] = {0, 0, -1};
  double coverage_ = 1.0;
};

}  // namespace MovenaGL
