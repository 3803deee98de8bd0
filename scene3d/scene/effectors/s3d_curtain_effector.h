// A glow followed by a full-screen fill: the curtain's colour at its opacity over a base
// colour.
#pragma once

#include "scene3d/scene/effectors/s3d_emissive_glow_effector.h"

namespace MovenaGL {

class S3DScene::CurtainEffector : public S3DScene::EmissiveGlowEffector {
 public:
  CurtainEffector() {
    source_ = 0;
    blurRadius_ = 2.0f;
    additive_ = false;
  }
  int32_t Apply(S3DScene *scene, S3DRenderContextInterface *context, MGLImageObject *const *images, uint32_t count,
                MGLImageObject *depth) override;
  // The fill of a curtain of colour at opacity (0 to 256) over a premultiplied base; 0 when
  // nothing is to be filled.
  static uint32_t BlendCurtain(uint32_t colour, int32_t opacity, uint32_t base);

  uint32_t curtainColor_ = 0x00FFFFFF;
  int32_t curtainOpacity_ = 0;
  uint32_t baseColor_ = 0;
};

}  // namespace MovenaGL
