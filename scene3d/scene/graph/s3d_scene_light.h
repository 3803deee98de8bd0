// A light item: one light entry in the render context's form and the shadow-map buffer the
// scene's shadow pass fills for it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/render/context/s3d_render_context_types.h"
#include "scene3d/scene/graph/s3d_scene_item.h"

namespace MovenaGL {

// The shadow-map parameters; saved as raw bytes.
struct S3DShadowMapParameter {
  uint32_t flags = 0;
  int32_t width = 1024;
  int32_t height = 1024;
  float pixelDensity = 0.01f;
  float parameter = 1.0f;
  float distance = 10.0f;
  float cameraStdDistance = 10.0f;
  float persNear = -100.0f;
  float persFar = 300.0f;
  float errorPrecision = -12.0f;
  float errorSubPrecision = -12.0f;
  float filterGauss = 2.0f;
  int32_t cascadeCount = 0;
  float cascadeRatio = 3.0f;
  float cascadeLength = 2.0f;
  float cascadeLengthOffset = 20.0f;
  float cascadeDepth = 1.0f;
  float cascadeDistance = 0.0f;
};
static_assert(sizeof(S3DShadowMapParameter) == 72);
static_assert(offsetof(S3DShadowMapParameter, cascadeCount) == 48);
static_assert(offsetof(S3DShadowMapParameter, cascadeDistance) == 68);

class S3DScene::ShadowMapBuffer {
 public:
  static constexpr int kLayerCount = 8;

  S3DShadowMapParameter shadowParameter_;
  ShadowMapInfo shadowLayers_[kLayerCount] = {};
  MGLImage colorImage_;
  MGLImage depthImage_;
  MGLImage filteringImage_;
  uint64_t renderedLayers_ = 0;
  bool shadowRefused_ = false;  // the budget refused the maps once (logged)
};


class S3DScene::Light : public S3DScene::Item, public S3DScene::ShadowMapBuffer {
  BSL_DECLARE_RUNTIME_CLASS(Light)

 public:
  static constexpr uint32_t kBodyBytes = 264;

  Light();
  ~Light() override = default;

  int32_t SaveObject(SSystem::SFileInterface *stream) override;
  int32_t LoadObject(SSystem::SFileInterface *stream) override;

  MovenaGL::Light entry_{0, 0, 0.0f, 1.0f, {}, {}, 0.0f, 0.0f, {}};
};

}  // namespace MovenaGL
