// The render buffer that stores the geometry of a vertex-buffer handle; it draws its records
// as runs of meshes.
#pragma once

#include "common/movenagl/render/buffer/s3d_render_buffer.h"

namespace MovenaGL {

class S3DRenderVertexBuffer : public S3DRenderBuffer {
  BSL_DECLARE_RUNTIME_CLASS(S3DRenderVertexBuffer)

 public:
  int32_t RenderBufferTo(S3DRenderBufferInterface *target, uint64_t excludeMask, int64_t firstMesh,
                         int64_t endMesh, uint64_t instanceCount, const float *instanceMatrices,
                         const Color3D *instanceColours) override;
};

}  // namespace MovenaGL
