/*
 * Answers questions about the whole buffer through virtual queries that derived buffers supply:
 * the view test hands the bounding sphere to the context, and the totals add up each mesh's
 * description. No result is kept, so every call walks the meshes again.
 */
#include "common/movenagl/render/buffer/s3d_vertex_buffer_interface.h"

#include "common/movenagl/render/context/s3d_render_context_interface.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DVertexBufferInterface, "MovenaGL::S3DVertexBufferInterface",
                            S3DRenderBufferInterface, S3DVertexVariantBuffer)

bool S3DVertexBufferInterface::IsModelIntoView(S3DRenderContextInterface *context, double scale, double margin) {
  if (context == nullptr) return false;
  float centre[3];
  const double radius = GetCircumscribedSphere(centre);
  const double at[3] = {centre[0], centre[1], centre[2]};
  // scale is growth on top of the full size: a radius of 10 with scale 0.5 and margin 2 tests 17,
  // and zeros leave it at 10.
  return context->IsSphereIntoView(at, radius * (scale + 1) + margin);
}

uint64_t S3DVertexBufferInterface::CountOfTotalPolygons() {
  uint64_t total = 0;
  const uint64_t meshes = GetMeshCount();
  for (uint64_t i = 0; i < meshes; ++i) {
    MeshInfo info{};
    // A count of 0 asks for the description alone, so the null arrays are not filled. A mesh that
    // answers non-zero, such as a vertex-buffer reference, adds nothing.
    if (GetMeshInfoAt(&info, static_cast<int64_t>(i), 0, 0, 0) == 0) total += info.countPrimitive;
  }
  return total;
}

uint64_t S3DVertexBufferInterface::CountOfTotalVertices() {
  uint64_t total = 0;
  const uint64_t meshes = GetMeshCount();
  for (uint64_t i = 0; i < meshes; ++i) {
    MeshInfo info{};
    if (GetMeshInfoAt(&info, static_cast<int64_t>(i), 0, 0, 0) == 0) total += info.countVertex;
  }
  return total;
}

}  // namespace MovenaGL
