/*
 * Registers the run-time class under SSystem::SObject; the interface's methods are pure virtual.
 */
#include "common/movenagl/render/buffer/s3d_vertex_variant_buffer.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DVertexVariantBuffer, "MovenaGL::S3DVertexVariantBuffer", SSystem::SObject)

}  // namespace MovenaGL
