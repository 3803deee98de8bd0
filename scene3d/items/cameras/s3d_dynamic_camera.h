// A camera whose controllers change its view each frame (shake, offsets, links to spaces) while
// the values set by the scene file, the tracks and scripts stay as its base.
#pragma once

#include <cstdint>

#include "scene3d/composer/controller/s3d_controller.h"
#include "scene3d/composer/serializer/s3d_camera_serializer.h"

namespace MovenaGL {

class S3DDynamicCamera : public S3DSceneComposer::CameraSerializer {
  BSL_DECLARE_RUNTIME_CLASS(S3DDynamicCamera)

 public:
  // A controller that may change the camera's live view after the base values are copied.
  class CameraController : public S3DSceneComposer::Controller {
    BSL_DECLARE_RUNTIME_CLASS(CameraController)

   public:
    explicit CameraController(const wchar_t *tagName) : Controller(tagName) {}
    virtual void ModifyCamera(S3DScene *scene, S3DDynamicCamera *camera) = 0;
  };

  S3DDynamicCamera();

  const wchar_t *GetTagName() const override { return L"dynamic_camera"; }

  // The base values: what the scene file, tracks and scripts set and read.
  const double *GetCameraPosition() override { return basePosition_; }
  const double *GetCameraTarget() override { return baseTarget_; }
  const double *GetCameraTop() override { return baseTop_; }
  void SetCameraPosition(const double position[3]) override;
  void SetCameraTarget(const double target[3]) override;
  void SetCameraTop(const double top[3]) override;

  // The live eye is the item's position; target_ and top_ hold the live target and top.
  double *LivePosition() { return info_.position; }
  double *LiveTarget() { return target_; }
  double *LiveTop() { return top_; }

  // Rebuilds the live view from the base, then lets the camera controllers change it in order.
  void PrepareInScene(S3DScene *scene) override;

 private:
  double basePosition_[3] = {0, 0, 0};
  double baseTarget_[3] = {0, 0, 1};
  double baseTop_[3] = {0, -1, 0};
};

// The view basis of a camera's live eye, target and top (in its link frame): v = C·x − P.
void S3DLiveCameraView(S3DScene::Camera *camera, double matrix[9], double position[3]);

}  // namespace MovenaGL
