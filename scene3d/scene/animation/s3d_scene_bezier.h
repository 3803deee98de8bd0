// Bezier animations of placement blocks (rotation, angles, zoom, position, transparency,
// colours) and of a space's layer opacity.
#pragma once

#include <cstdint>
#include <vector>

#include "scene3d/scene/animation/s3d_scene_animation.h"

namespace MovenaGL {

class S3DScene::RotationBezier : public S3DScene::Animation {
  BSL_DECLARE_RUNTIME_CLASS(RotationBezier)

 public:
  void ApplyProgress(S3DScene *scene, SpaceInfo *target, double x) override;
  int32_t SaveObject(SSystem::SFileInterface *stream) override;
  int32_t LoadObject(SSystem::SFileInterface *stream) override;

  std::vector<double> points_;  // w, x, y, z a point
};

class S3DScene::AngleBezier : public S3DScene::Animation {
  BSL_DECLARE_RUNTIME_CLASS(AngleBezier)

 public:
  void ApplyProgress(S3DScene *scene, SpaceInfo *target, double x) override;
  int32_t SaveObject(SSystem::SFileInterface *stream) override;
  int32_t LoadObject(SSystem::SFileInterface *stream) override;

  double base_[9] = {};
  std::vector<float> points_;  // alpha, beta, gamma in degrees
};

class S3DScene::ZoomBezier : public S3DScene::Animation {
  BSL_DECLARE_RUNTIME_CLASS(ZoomBezier)

 public:
  void ApplyProgress(S3DScene *scene, SpaceInfo *target, double x) override;
  int32_t SaveObject(SSystem::SFileInterface *stream) override;
  int32_t LoadObject(SSystem::SFileInterface *stream) override;

  double base_[9] = {};
  std::vector<float> points_;  // sx, sy, sz
};

class S3DScene::MoveBezier : public S3DScene::Animation {
  BSL_DECLARE_RUNTIME_CLASS(MoveBezier)

 public:
  void ApplyProgress(S3DScene *scene, SpaceInfo *target, double x) override;
  int32_t SaveObject(SSystem::SFileInterface *stream) override;
  int32_t LoadObject(SSystem::SFileInterface *stream) override;

  std::vector<double> points_;  // x, y, z
};

class S3DScene::TransparencyBezier : public S3DScene::Animation {
  BSL_DECLARE_RUNTIME_CLASS(TransparencyBezier)

 public:
  void ApplyProgress(S3DScene *scene, SpaceInfo *target, double x) override;
  int32_t SaveObject(SSystem::SFileInterface *stream) override;
  int32_t LoadObject(SSystem::SFileInterface *stream) override;

  std::vector<double> points_;
};

class S3DScene::ColorBezier : public S3DScene::Animation {
  BSL_DECLARE_RUNTIME_CLASS(ColorBezier)

 public:
  void ApplyProgress(S3DScene *scene, SpaceInfo *target, double x) override;
  int32_t SaveObject(SSystem::SFileInterface *stream) override;
  int32_t LoadObject(SSystem::SFileInterface *stream) override;

  std::vector<float> multiplierPoints_;
  std::vector<float> offsetPoints_;
};

// Animates the layer opacity of the space that runs it.
class S3DScene::LayeredParamBezier : public S3DScene::Timer {
  BSL_DECLARE_RUNTIME_CLASS(LayeredParamBezier)

 public:
  bool OnTimer(S3DScene *scene, Space *space, uint32_t elapsed) override;
  bool Finish(S3DScene *scene, Space *space) override;
  int32_t SaveObject(SSystem::SFileInterface *stream) override;
  int32_t LoadObject(SSystem::SFileInterface *stream) override;

  uint32_t duration_ = 0;
  uint32_t time_ = 0;
  std::vector<double> points_;

 private:
  void ApplyAt(Space *space, double x);
};

// The value of a curve of double points of the given width at x; false with fewer than four
// points.
bool SceneEvaluateBezier(const std::vector<double> &points, uint32_t width, double x, double *out);
// The same for points of three floats.
bool SceneEvaluateBezier(const std::vector<float> &points, double x, float out[3]);

}  // namespace MovenaGL
