/*
 * Registers the runtime type; the shader operations themselves are left to subclasses.
 */
#include "common/movenagl/render/s3d_custom_shader.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DCustomShader, "MovenaGL::S3DCustomShader", SSystem::SObject)

}  // namespace MovenaGL
