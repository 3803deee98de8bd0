#include "common/movenagl/render/s3d_render_buffer_interface.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DRenderBufferInterface, "MovenaGL::S3DRenderBufferInterface", SSystem::SObject)

}  // namespace MovenaGL
