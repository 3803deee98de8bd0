// The one place render contexts for drawing are made: the render mode picks the renderer class
// (see mgl_render_mode.h). The caller owns the context.
#pragma once

#include <cstdint>

#include "common/movenagl/render/context/s3d_render_context_interface.h"

namespace MovenaGL {

// A new render context for the mode, bound to the process OpenGL context where it draws
// through OpenGL; null when it cannot be made.
S3DRenderContextInterface *mglCreateRenderContext(int32_t mode);

}  // namespace MovenaGL
