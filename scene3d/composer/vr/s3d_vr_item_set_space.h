// The pair of hand-controller models at the tracking origin: a camera-relative space that
// follows a camera with a head-mounted display, framed by where the head controller left the
// camera rather than by the head itself.
#pragma once

#include <cstdint>

#include "scene3d/composer/vr/s3d_vr_controller_model_serializer.h"
#include "scene3d/items/cameras/s3d_camera_relative_space.h"
#include "system/object/s_reference.h"

namespace MovenaGL {

class MGLVRViewProducer;
class S3DCameraRelationController;
class S3DVRHandController;

class S3DVRItemSetSpace : public S3DCameraRelativeSpace {
  BSL_DECLARE_RUNTIME_CLASS(S3DVRItemSetSpace)

 public:
  static constexpr uint32_t kHandCount = 2;

  S3DVRItemSetSpace();
  ~S3DVRItemSetSpace() override;
  S3DVRItemSetSpace(const S3DVRItemSetSpace &) = delete;
  S3DVRItemSetSpace &operator=(const S3DVRItemSetSpace &) = delete;

  // Also moves this space's relation controller to the new camera when it is a dynamic one,
  // so that the camera makes the space follow it each frame.
  void SetReferenceCamera(S3DScene::Camera *camera, const wchar_t *id, bool modified) override;
  void GetReferenceCameraView(double matrix[9], double position[3], S3DScene::Camera *camera) override;

  // Not owned: whoever links it unlinks it before the producer goes.
  void SetProducer(MGLVRViewProducer *producer) { producer_ = producer; }
  MGLVRViewProducer *GetProducer() const { return producer_; }
  S3DCameraRelationController *GetRelationController() const;

  // 0 the first hand, 1 the second; null past them.
  S3DVRControllerModelSerializer *GetHandModel(uint32_t hand);
  S3DVRHandController *GetHandController(uint32_t hand) const;

 private:
  MGLVRViewProducer *producer_ = nullptr;
  SSystem::SSyncReference relation_;
  S3DVRControllerModelSerializer models_[kHandCount];
  S3DVRHandController *hands_[kHandCount] = {nullptr, nullptr};
};

}  // namespace MovenaGL
