#include "common/movenagl/render/context/s3d_render_context_interface.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DRenderContextInterface, "MovenaGL::S3DRenderContextInterface",
                            MGLPaintContextInterface, S3DRenderBufferInterface)

}  // namespace MovenaGL
