/*
 * Supplies the runtime class definitions for the effect parameter interfaces, each with its class,
 * its qualified name and S3DShaderParameterInterface as the parent. The interfaces are abstract,
 * so there is no other code here; the definitions are what a cast by runtime class relies on.
 */
#include "common/movenagl/opengl/effect/s3d_effect_shader_interfaces.h"

namespace MovenaGL {

// Each entry pairs with a BSL_DECLARE_RUNTIME_CLASS in the header, and its parent must match the
// base class written there.
BSL_IMPLEMENT_RUNTIME_CLASS(S3DGaussianBlurShaderInterface, "MovenaGL::S3DGaussianBlurShaderInterface",
                            S3DShaderParameterInterface)
BSL_IMPLEMENT_RUNTIME_CLASS(S3DGaussianRadialBlurShaderInterface, "MovenaGL::S3DGaussianRadialBlurShaderInterface",
                            S3DShaderParameterInterface)
BSL_IMPLEMENT_RUNTIME_CLASS(S3DDrawWithDepthShaderInterface, "MovenaGL::S3DDrawWithDepthShaderInterface",
                            S3DShaderParameterInterface)
BSL_IMPLEMENT_RUNTIME_CLASS(S3DDepthBlenderShaderInterface, "MovenaGL::S3DDepthBlenderShaderInterface",
                            S3DShaderParameterInterface)
BSL_IMPLEMENT_RUNTIME_CLASS(S3DDelayLightShaderInterface, "MovenaGL::S3DDelayLightShaderInterface",
                            S3DShaderParameterInterface)
BSL_IMPLEMENT_RUNTIME_CLASS(S3DSSGISamplerInterface, "MovenaGL::S3DSSGISamplerInterface", S3DShaderParameterInterface)
BSL_IMPLEMENT_RUNTIME_CLASS(S3DSSGIComposerInterface, "MovenaGL::S3DSSGIComposerInterface",
                            S3DShaderParameterInterface)
BSL_IMPLEMENT_RUNTIME_CLASS(S3DSimpleWaterShaderInterface, "MovenaGL::S3DSimpleWaterShaderInterface",
                            S3DShaderParameterInterface)

}  // namespace MovenaGL
