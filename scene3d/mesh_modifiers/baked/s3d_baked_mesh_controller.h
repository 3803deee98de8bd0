// The "baked_mesh" controller: holds a finished mesh (its "mesh_editor" parameter) and replaces
// the running mesh by a copy of it, so the controllers before it have no effect on the result.
#pragma once

#include <cstdint>

#include "scene3d/mesh_editor/editor/s3d_mesh_controller.h"
#include "scene3d/mesh_editor/editor/s3d_mesh_editor_interface.h"
#include "scene3d/mesh_editor/editor/s3d_mesh_editor_object.h"

namespace MovenaGL {

class S3DBakedMeshController : public S3DMeshController, public S3DMeshEditorInterface {
  BSL_DECLARE_RUNTIME_CLASS(S3DBakedMeshController)

 public:
  enum Index : int64_t { indexMesh };

  S3DBakedMeshController();
  ~S3DBakedMeshController() override;

  const wchar_t *GetStringValue(int64_t index) override;
  uint32_t GetValue(void *buffer, uint32_t size, int64_t index) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  uint32_t SetValue(int64_t index, const void *buffer, uint32_t size) override;

  S3DMeshEditor *ApplyToMesh(S3DMeshEditor *work, S3DMeshEditor *source) override;

  // The baked mesh.
  const S3DMeshEditor *GetMeshEditor() const override { return &baked_; }
  S3DMeshEditor *GetMeshEditor() override { return &baked_; }
  uint64_t RefreshOutput(uint64_t first, uint64_t second) override;
  S3DMaterial *GetMaterial(uint64_t slot) override;
  void GetEditTransformation(Matrix3 &matrix, Vector3 &translation) override;

  S3DMeshEditorObject &GetBakedMesh() { return baked_; }

 private:
  S3DMeshEditorObject baked_;
};

}  // namespace MovenaGL
