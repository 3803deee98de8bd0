/*
 * Holds the runtime class definitions for the two shader doubles, each naming its base class and
 * the effect interface it implements.
 */
#include "scene_frame_support.h"

namespace scene_test {

BSL_IMPLEMENT_RUNTIME_CLASS(BlurShader, "SceneTest::BlurShader", MovenaGL::S3DCustomShader,
                            MovenaGL::S3DGaussianBlurShaderInterface)
BSL_IMPLEMENT_RUNTIME_CLASS(BlenderShader, "SceneTest::BlenderShader", MovenaGL::S3DCustomShader,
                            MovenaGL::S3DDepthBlenderShaderInterface)

}  // namespace scene_test
