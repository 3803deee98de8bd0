// The work state of one view's post-effect chain.
#pragma once

#include <cstdint>

#include "scene3d/scene/s3d_scene.h"

namespace MovenaGL {

struct S3DScene::EffectState {
  static constexpr uint32_t kMaxImages = 8;  // the colour source and seven additional targets

  S3DRenderContextInterface *context = nullptr;
  bool ownTarget = false;  // the scene drew into its own target and holds the target lock
  bool sourcePrepared = false;
  uint64_t colourCount = 1;
  MGLImageObject *sources[kMaxImages] = {};
  MGLImageObject *outputs[kMaxImages] = {};  // what the next effect reads and the view shows
  MGLImageObject *zBuffer = nullptr;
  MGLImageObject *depthSource = nullptr;
};

}  // namespace MovenaGL
