// `RenderBuffer`: records 3D drawing into any engine render-buffer interface, with its nested
// parameter records and the rendering constants; and `CustomShader`, the script face of a
// built shader program.
#pragma once

#include "bindings/calmeth/cm_wrapper_class_macro.h"

namespace Calmeth {

RUXAL_CM_WRAPPER_CLASS(CMRenderBufferClass)
RUXAL_CM_WRAPPER_CLASS(CMCustomShaderClass)

// Declares RenderBuffer's methods on a class (VertexBuffer and the render contexts redeclare
// them on classes of their own).
void DeclareRenderBufferMethods(CMContext *ctx, CMClass *cls);

}  // namespace Calmeth
