#include "common/movenagl/render/buffer/s3d_vertex_buffer_interface.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DVertexBufferInterface, "MovenaGL::S3DVertexBufferInterface",
                            S3DRenderBufferInterface, S3DVertexVariantBuffer)

}  // namespace MovenaGL
