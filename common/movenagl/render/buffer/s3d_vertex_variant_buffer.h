// One set of per-mesh animation values of a vertex buffer (enable flags, materials, bone
// matrices, applied morph targets) that can be changed apart from the buffer and pushed back.
#pragma once

#include <cstdint>

#include "system/object/s_object.h"

namespace MovenaGL {

class S3DMaterial;

class S3DVertexVariantBuffer : public SSystem::SObject {
  BSL_DECLARE_RUNTIME_CLASS(S3DVertexVariantBuffer)

 public:
  // matrices: count 3x4 float matrices; translations: count x 3 floats (may be null).
  virtual int32_t SetBoneMatrix(int64_t mesh, uint64_t count, const float *matrices,
                                const float *translations) = 0;
  virtual uint64_t GetBoneMatrix(int64_t mesh, uint64_t capacity, float *matrices,
                                 float *translations) = 0;
  virtual int32_t SetMorphingApplication(int64_t mesh, const int64_t *targets, const float *weights,
                                         uint64_t count) = 0;
  virtual int32_t GetMorphingApplication(int64_t mesh, int64_t *target, float *weight,
                                         uint64_t entry) = 0;
  // end below zero: every mesh.
  virtual int32_t EnableToRenderMesh(int64_t first, int64_t end, bool enable) = 0;
  virtual bool IsEnabledToRenderMesh(int64_t mesh) = 0;
  virtual int32_t SetMaterialToRenderMesh(int64_t mesh, S3DMaterial *material) = 0;
  virtual S3DMaterial *GetMaterialToRenderMesh(int64_t mesh) = 0;
};

}  // namespace MovenaGL
