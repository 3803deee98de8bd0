/*
 * Registers the standard context's run-time class as derived from S3DOpenGLBufferedRenderer.
 */
#include "common/movenagl/render/context/mgl_standard_render_context.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(MGLStandardRenderContext, "MovenaGL::MGLStandardRenderContext", S3DOpenGLBufferedRenderer)

}  // namespace MovenaGL
