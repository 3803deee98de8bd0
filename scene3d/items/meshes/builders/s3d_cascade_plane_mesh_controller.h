// The cascade plane: a finely divided square in the item's x-z plane ringed by "cascade"
// squares, each twice the size of the one inside it and cut four times a side, every ring
// stitched to the border inside it so that no seam opens between levels.
#pragma once

#include <cstdint>

#include "scene3d/items/meshes/buffer/s3d_mesh_buffer_item_serializer.h"

namespace MovenaGL {

class S3DCascadePlaneMeshController : public S3DMeshBufferItemSerializer::MeshController {
  BSL_DECLARE_RUNTIME_CLASS(S3DCascadePlaneMeshController)

 public:
  using Vector3 = S3DSceneComposer::Vector3;
  enum Index : int64_t { indexPosition, indexUnitScale, indexDivision, indexCascade };
  static constexpr int64_t kMaxDivision = 4096;

  S3DCascadePlaneMeshController();

  Vector3 GetVectorValue(int64_t index) override;
  double GetRealValue(int64_t index) override;
  int32_t GetIntegerValue(int64_t index) override;
  void SetVectorValue(int64_t index, const Vector3 &value) override;
  void SetRealValue(int64_t index, double value) override;
  void SetIntegerValue(int64_t index, int32_t value) override;

  void BuildMesh(S3DScene *scene, S3DSceneComposer::ItemCommonSerializer *item,
                 S3DVertexBufferInterface *const *buffers, uint32_t count) override;

 private:
  Vector3 center_{};  // kept and saved; the plane is always centred on the item
  double unitScale_ = 1.0;
  int64_t division_ = 4;
  int64_t cascade_ = 4;
};

}  // namespace MovenaGL
