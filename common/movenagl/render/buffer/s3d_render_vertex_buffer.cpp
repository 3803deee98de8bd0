/*
 * Draws a render buffer's own records as mesh runs: deleted shaders are dropped from the records
 * first, then the buffer's lock is held while RenderMeshRunsTo sends the runs, which name this
 * buffer itself as the holder of the per-mesh state.
 */
#include "common/movenagl/render/buffer/s3d_render_vertex_buffer.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DRenderVertexBuffer, "MovenaGL::S3DRenderVertexBuffer", S3DRenderBuffer)

int32_t S3DRenderVertexBuffer::RenderBufferTo(S3DRenderBufferInterface *target, uint64_t excludeMask,
                                              int64_t firstMesh, int64_t endMesh, uint64_t instanceCount,
                                              const float *instanceMatrices, const Color3D *instanceColours) {
  ForgetDeletedShadersInRecords();
  SSystem::SCriticalSection::ScopedLock lock(&GetLock());
  return RenderMeshRunsTo(target, this, excludeMask, firstMesh, endMesh, instanceCount, instanceMatrices,
                          instanceColours);
}

}  // namespace MovenaGL
