// The model reference mesh: one named mesh (or the run of meshes under that name) of a model
// resource copied into one of the mesh buffer's vertex buffers, rotated, scaled and offset, so
// that a mesh buffer can combine pieces of loaded models with generated geometry.
#pragma once

#include <cstdint>

#include "common/movenagl/render/geometry/mgl_vertex_geometry.h"
#include "scene3d/items/meshes/buffer/s3d_mesh_buffer_item_serializer.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "system/string/s_string.h"

namespace MovenaGL {

class S3DModelRefMeshController : public S3DMeshBufferItemSerializer::MeshController {
  BSL_DECLARE_RUNTIME_CLASS(S3DModelRefMeshController)

 public:
  using Matrix3 = S3DSceneComposer::Matrix3;
  using Vector3 = S3DSceneComposer::Vector3;
  using MeshNameEntry = S3DModelNameTable<S3DModelBuffer::GroupRecord>::Entry;
  enum Index : int64_t { indexRefModel, indexRefMesh, indexOutBuffer, indexRotate, indexZoom, indexPosition };

  S3DModelRefMeshController();
  ~S3DModelRefMeshController() override;

  Matrix3 GetMatrixValue(int64_t index) override;
  Vector3 GetVectorValue(int64_t index) override;
  int32_t GetIntegerValue(int64_t index) override;
  const wchar_t *GetStringValue(int64_t index) override;
  void SetMatrixValue(int64_t index, const Matrix3 &value) override;
  void SetVectorValue(int64_t index, const Vector3 &value) override;
  void SetIntegerValue(int64_t index, int32_t value) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;
  uint32_t CollectSequenceFlags(int32_t frame, BSLObject *item, uint32_t request) override;

  void BuildMesh(S3DScene *scene, S3DSceneComposer::ItemCommonSerializer *item,
                 S3DVertexBufferInterface *const *buffers, uint32_t count) override;

  S3DModelBuffer *GetReferenceModel() const { return refModel_; }
  const MeshNameEntry *GetReferenceMeshEntry() const { return refMeshEntry_; }

 private:
  void Resolve();
  void UpdateVertexTransform();
  // One mesh of the model into the buffer; false when it was skipped or refused.
  bool CopyMesh(const S3DModelMeshRecord &mesh, S3DVertexBufferInterface *buffer) const;

  S3DModelBuffer *refModel_ = nullptr;
  const MeshNameEntry *refMeshEntry_ = nullptr;
  SSystem::SString refModelName_;
  SSystem::SString refMeshName_;
  MGLMatrix3x4 vertexTransform_{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
  MGLMatrix3x4 rotation_{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
  float zoom_[3] = {1, 1, 1};
  float vertexOffset_[3] = {0, 0, 0};
  int32_t outBuffer_ = 0;
};

}  // namespace MovenaGL
