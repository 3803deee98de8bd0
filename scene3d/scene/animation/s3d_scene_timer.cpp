/*
 * Registers the timer interface as a runtime class without a creation function.
 */
#include "scene3d/scene/animation/s3d_scene_timer.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DScene::Timer, "MovenaGL::S3DScene::Timer", MGLObject)

}  // namespace MovenaGL
