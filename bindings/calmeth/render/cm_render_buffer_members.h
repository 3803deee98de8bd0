// The callbacks of `RenderBuffer`: every one forwards to the engine render-buffer interface
// of `this`.
#pragma once

#include <cstdint>

#include "bindings/calmeth/cm_callback_declaration.h"

namespace MovenaGL {
class S3DRenderBufferInterface;
}

namespace Calmeth {

class CMContext;
class CMNativeArguments;
class CMObject;

// Array arguments: the bytes of argument i when it covers count elements of size bytes (a
// negative count never does); null otherwise.
uint8_t *ArrayArgument(const CMNativeArguments &arguments, uint32_t i, int64_t count, uint64_t size);

namespace render_buffer_members {

MovenaGL::S3DRenderBufferInterface *BufferThis(CMContext *ctx, CMObject *self);

RUXAL_CM_CALLBACK(Construct)
RUXAL_CM_CALLBACK(SetShadingFlag)
RUXAL_CM_CALLBACK(GetShadingFlag)
RUXAL_CM_CALLBACK(AppendMatrixTransformation)
RUXAL_CM_CALLBACK(SetMatrixTransformation)
RUXAL_CM_CALLBACK(GetMatrixTransformation)
RUXAL_CM_CALLBACK(PushTransformation)
RUXAL_CM_CALLBACK(PopTransformation)
RUXAL_CM_CALLBACK(ResetTransformation)
RUXAL_CM_CALLBACK(AttachCustomShader)
RUXAL_CM_CALLBACK(GetCustomShader)
RUXAL_CM_CALLBACK(SetCustomShaderUniform)
RUXAL_CM_CALLBACK(ResetCustomShaderUniform)
RUXAL_CM_CALLBACK(SetOptionalFeature)
RUXAL_CM_CALLBACK(GetOptionalFeature)
RUXAL_CM_CALLBACK(AddPrimitiveList)
RUXAL_CM_CALLBACK(AddVertexBuffer)
RUXAL_CM_CALLBACK(Flush)

}  // namespace render_buffer_members

}  // namespace Calmeth
