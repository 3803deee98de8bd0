// A vertex buffer that draws the geometry of another render buffer (its source, which must
// outlive it) with a variant state of its own (bones, morph weights, enable flags, materials)
// and its own list of instances. Operations it does not override act on the shared source.
#pragma once

#include <cstdint>
#include <vector>

#include "common/movenagl/render/buffer/s3d_render_buffer_variant.h"
#include "common/movenagl/render/buffer/s3d_vertex_buffer.h"
#include "system/thread/s_critical_section.h"

namespace MovenaGL {

class S3DRenderVariantBuffer : public S3DVertexBuffer {
  BSL_DECLARE_RUNTIME_CLASS(S3DRenderVariantBuffer)

 public:
  // Takes over the variant; the source is not owned.
  S3DRenderVariantBuffer(S3DVertexBufferInterface *source, S3DVertexVariantBuffer *variant);
  ~S3DRenderVariantBuffer() override;

  int32_t RenderBufferTo(S3DRenderBufferInterface *target, uint64_t excludeMask, int64_t firstMesh,
                         int64_t endMesh, uint64_t instanceCount, const float *instanceMatrices,
                         const Color3D *instanceColours) override;
  int32_t SetBoneMatrix(int64_t mesh, uint64_t count, const float *matrices, const float *translations) override;
  uint64_t GetBoneMatrix(int64_t mesh, uint64_t capacity, float *matrices, float *translations) override;
  int32_t SetMorphingApplication(int64_t mesh, const int64_t *targets, const float *weights,
                                 uint64_t count) override;
  int32_t GetMorphingApplication(int64_t mesh, int64_t *target, float *weight, uint64_t entry) override;
  int32_t EnableToRenderMesh(int64_t first, int64_t end, bool enable) override;
  bool IsEnabledToRenderMesh(int64_t mesh) override;
  int32_t SetMaterialToRenderMesh(int64_t mesh, S3DMaterial *material) override;
  S3DMaterial *GetMaterialToRenderMesh(int64_t mesh) override;

  int32_t EnableMultiInstancingMode(bool enable) override;
  bool IsMultiInstancingMode() override { return multiInstancing_; }
  uint64_t GetInstancingCount() override;
  uint64_t GetInstancingEntries(S3DVertexVariantBuffer **variants, float *matrices, Color3D *colours,
                                uint64_t first, uint64_t count) override;
  int32_t ClearAllInstance() override;
  int32_t AddInstanceVariant(S3DVertexVariantBuffer *variant, const float *matrix, const Color3D *colour) override;
  S3DVertexBufferInterface *GetRenderBuffer() override { return this; }
  S3DVertexVariantBuffer *GetVariant() const { return variant_; }
  // The source buffer's records as primitive lists, in this variant's pose, or in that of the
  // variant given (one an instance names) (for renderers that take primitive lists; sending the
  // mesh runs would name this buffer again).
  int32_t RenderPrimitivesInPose(S3DRenderBufferInterface *target, int64_t firstMesh, int64_t endMesh,
                                 uint64_t instanceCount, const float *instanceMatrices, const Color3D *instanceColours,
                                 S3DVertexVariantBuffer *pose = nullptr);

 private:
  S3DVertexVariantBuffer *variant_;
  bool multiInstancing_ = false;
  SSystem::SCriticalSection instanceLock_;
  std::vector<float> instanceMatrices_;
  std::vector<Color3D> instanceColours_;
  std::vector<S3DVertexVariantBuffer *> instanceVariants_;
};

}  // namespace MovenaGL
