// Blurs the view's colour image in two passes and blends the blur over the view by depth: what
// lies near the focus depth stays sharp.
#pragma once

#include "scene3d/scene/effectors/s3d_scene_effector.h"

namespace MovenaGL {

class S3DScene::DepthOfFieldEffector : public S3DScene::Effector {
  BSL_DECLARE_RUNTIME_CLASS(DepthOfFieldEffector)

 public:
  int32_t Apply(S3DScene *scene, S3DRenderContextInterface *context, MGLImageObject *const *images, uint32_t count,
                MGLImageObject *depth) override;

  float blurRadius_ = 4.0f;
  float focusDepth_ = 1000.0f;
  float nearRange_ = 1000.0f;
  float farRange_ = 2000.0f;
};

}  // namespace MovenaGL
