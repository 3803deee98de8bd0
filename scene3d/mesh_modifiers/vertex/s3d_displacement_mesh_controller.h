// "mesh_displacement": moves the running mesh's vertices along their normals by the weights of
// one weight map of the item's mesh, measured from a base weight.
#pragma once

#include "scene3d/mesh_editor/editor/s3d_mesh_controller.h"
#include "system/string/s_string.h"

namespace MovenaGL {

class S3DDisplacementMeshController : public S3DMeshController {
  BSL_DECLARE_RUNTIME_CLASS(S3DDisplacementMeshController)

 public:
  enum Index : int64_t { indexWeightLayer = 0, indexScale = 1, indexBaseWeight = 2 };

  S3DDisplacementMeshController();
  ~S3DDisplacementMeshController() override;

  S3DMeshEditor *ApplyToMesh(S3DMeshEditor *work, S3DMeshEditor *source) override;
  // "ディスプレイスメント" for selector 0, else null.
  virtual const wchar_t *GetDisplayName(int64_t selector) const;

  double GetRealValue(int64_t index) override;
  const wchar_t *GetStringValue(int64_t index) override;
  void SetRealValue(int64_t index, double value) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;

 private:
  SSystem::SString weightLayer_;
  double scale_ = 1.0;
  double baseWeight_ = 0.0;
};

}  // namespace MovenaGL
