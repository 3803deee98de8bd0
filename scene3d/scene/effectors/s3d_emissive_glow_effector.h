// Blurs one layer image (the composed colour or an additional target such as the emission
// output) at a reduced size and adds it back over the view.
#pragma once

#include "scene3d/scene/effectors/s3d_scene_effector.h"

namespace MovenaGL {

class S3DScene::EmissiveGlowEffector : public S3DScene::Effector {
  BSL_DECLARE_RUNTIME_CLASS(EmissiveGlowEffector)

 public:
  // Source 0 needs nothing beyond the colour image; source i asks for additional target i.
  uint32_t GetLayerMask() override { return (1u << (static_cast<uint32_t>(source_) & 31)) & ~1u; }
  int32_t Apply(S3DScene *scene, S3DRenderContextInterface *context, MGLImageObject *const *images, uint32_t count,
                MGLImageObject *depth) override;

  int32_t source_ = 1;
  float blurRadius_ = 12.0f;
  float samplingScale_ = 2.0f;
  float brightness_ = 1.0f;
  float effectAlpha_ = 1.0f;
  bool additive_ = true;
};

}  // namespace MovenaGL
