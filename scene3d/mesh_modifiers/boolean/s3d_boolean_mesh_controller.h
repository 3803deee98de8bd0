// The "boolean_mesh" controller: combines the running mesh with a mesh of its own, the operand,
// by one of six Boolean operations, or appends the operand. The result patches are named after
// their origin and material slot (bool_dst0 ... bool_src3). The operand is edited through the
// controller's own editing interface.
#pragma once

#include <cstdint>

#include "scene3d/mesh_editor/editor/s3d_mesh_controller.h"
#include "scene3d/mesh_editor/editor/s3d_mesh_editor_interface.h"
#include "scene3d/mesh_editor/editor/s3d_mesh_editor_object.h"
#include "scene3d/mesh_modifiers/boolean/s3d_boolean_mesh_editor.h"

namespace MovenaGL {

class S3DBooleanMeshController : public S3DMeshController, public S3DMeshEditorInterface {
  BSL_DECLARE_RUNTIME_CLASS(S3DBooleanMeshController)

 public:
  enum Index : int64_t { indexMesh, indexBooleanType, indexEachOperation, indexReplaceMaterial };
  enum Operation : int32_t {
    operationNothing,
    operationCut,
    operationCutOut,
    operationAnd,
    operationGougeOut,
    operationOr,
    operationMaterial,
    operationCount
  };

  S3DBooleanMeshController();
  ~S3DBooleanMeshController() override;

  int32_t GetIntegerValue(int64_t index) override;
  bool GetBooleanValue(int64_t index) override;
  const wchar_t *GetStringValue(int64_t index) override;
  uint32_t GetValue(void *buffer, uint32_t size, int64_t index) override;
  void SetIntegerValue(int64_t index, int32_t value) override;
  void SetBooleanValue(int64_t index, bool value) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  uint32_t SetValue(int64_t index, const void *buffer, uint32_t size) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;
  // The name shown for selector 0; null for others.
  const wchar_t *GetDisplayName(int64_t selector) const;

  S3DMeshEditor *ApplyToMesh(S3DMeshEditor *work, S3DMeshEditor *source) override;

  // The operand.
  const S3DMeshEditor *GetMeshEditor() const override { return &operand_; }
  S3DMeshEditor *GetMeshEditor() override { return &operand_; }
  uint64_t RefreshOutput(uint64_t first, uint64_t second) override;
  S3DMaterial *GetMaterial(uint64_t slot) override;
  void GetEditTransformation(Matrix3 &matrix, Vector3 &translation) override;

  Operation GetOperation() const { return operation_; }
  S3DMeshEditorObject &GetOperand() { return operand_; }

 private:
  S3DMeshEditorObject operand_;
  Operation operation_ = operationNothing;
  bool eachOperation_ = false;
  int32_t replaceMaterial_ = 1;
  S3DBooleanMeshEditor engine_;
};

}  // namespace MovenaGL
