// The environment cube: six faces drawn from its centre through 90-degree square frustums by a
// camera that lives in the root space only while they are drawn.
#include <memory>

#include "common/movenagl/render/context/s3d_render_context.h"
#include "scene3d/scene/graph/s3d_scene_camera.h"
#include "scene3d/scene/graph/s3d_scene_space.h"
#include "scene3d/scene/s3d_scene.h"
#include "scene3d/scene/s3d_scene_scopes.h"

namespace MovenaGL {

namespace {

struct CubeFace {
  double offset[3];
  double top[3];
};

constexpr CubeFace kCubeFaces[6] = {
    {{-1, 0, 0}, {0, -1, 0}}, {{0, 1, 0}, {0, 0, 1}},  {{0, 0, -1}, {0, -1, 0}},
    {{1, 0, 0}, {0, -1, 0}},  {{0, -1, 0}, {0, 0, -1}}, {{0, 0, 1}, {0, -1, 0}},
};

}  // namespace

void S3DScene::RenderEnvironmentCube() {
  S3DRenderContext &context = *mainContext_;
  context.ResetTransformation();
  const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const double zero[3] = {0, 0, 0};
  context.SetMatrixTransformation(identity, zero, nullptr, 0);
  MGLImageBufferInfo info{};
  if (cubeImage_->GetImageInfo(&info) != 0) info.width = info.height = 0;
  const double hw = info.width * 0.5, hh = info.height * 0.5;
  const float screen[3] = {static_cast<float>(hw), static_cast<float>(hh), static_cast<float>(hw)};
  context.SetProjectionScreen(screen, 1, 1);
  context.SetZClipRange(projectionScreen_.nearClip, projectionScreen_.farClip);
  context.SetRenderingBufferSize(renderingBufferSize_);
  ApplyEnvironmentSettings(&context, true);
  renderingStage_ = stageEnvironmentCube;

  // The face camera lives in the scene only while the faces are drawn, whichever way the
  // drawing ends.
  auto camera = std::make_unique<Camera>();
  rootSpace_->AddItem(camera.get());
  const int64_t savedFrame = cubeImage_->GetSelectedFrame(nullptr);
  S3DSceneEndingScope facesDrawn([&] {
    rootSpace_->DetachItem(camera.get());
    cubeImage_->SelectFrame(savedFrame, 0);
  });
  for (int f = 0; f < 6; ++f) {
    cubeImage_->SelectFrame(f, 0);
    context.AttachTargetImage(cubeImage_, cubeDepthImage_, nullptr);
    context.AttachMultiTargetImages(nullptr, 0);
    double target[3];
    for (int i = 0; i < 3; ++i) target[i] = cubeCentre_[i] + kCubeFaces[f].offset[i] * hw;
    camera->SetCameraPosition(cubeCentre_);
    camera->SetCameraTarget(target);
    camera->SetCameraTop(kCubeFaces[f].top);
    RenderFromCamera(&context, camera.get(), clearWithBackground_, static_cast<uint64_t>(cubeDrawFlags_),
                     static_cast<uint64_t>(cubePhaseMask_));
  }
}

}  // namespace MovenaGL
