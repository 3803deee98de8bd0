// Moves a dynamic camera with a head-mounted display: the head's rotation and position are laid
// onto the camera's view, the eye views reach the camera's per-producer eye records, and the
// tracking runtime is told how its space sits in the scene.
#pragma once

#include <cstdint>

#include "scene3d/items/cameras/s3d_dynamic_camera.h"

namespace MovenaGL {

class MGLVRViewProducer;

class S3DCameraHMDPosition : public S3DDynamicCamera::CameraController {
  BSL_DECLARE_RUNTIME_CLASS(S3DCameraHMDPosition)

 public:
  enum HMDFlag : uint32_t {
    hmdLevelView = 0x1,       // the offset is applied in the level frame
    hmdEyeHeight = 0x2,       // the eye height replaces the camera's (without hmdRelativeHeight)
    hmdRelativeHeight = 0x4,  // the head position counts from the camera's height
    hmdFoldRotation = 0x8,    // the head rotation goes into the tracking transform
  };

  // The camera as it was before this controller changed it.
  struct SavedCamera {
    double position[3] = {0, 0, 0};
    double target[3] = {0, 0, 1};
    double top[3] = {0, -1, 0};
  };

  S3DCameraHMDPosition();

  void ModifyCamera(S3DScene *scene, S3DDynamicCamera *camera) override;

  // Not owned: whoever links it unlinks it before the producer goes.
  void SetProducer(MGLVRViewProducer *producer) { producer_ = producer; }
  MGLVRViewProducer *GetProducer() const { return producer_; }
  uint32_t GetHMDFlags() const { return hmdFlags_; }
  void SetHMDFlags(uint32_t flags) { hmdFlags_ = flags; }
  double GetEyeHeight() const { return eyeHeight_; }
  // A non-finite height keeps the one before.
  void SetEyeHeight(double height);
  // 3 rows of 4 floats; non-finite values refuse the whole matrix.
  bool SetBaseTransform(const float matrix[12]);
  bool SetBaseOffset(const float offset[3]);

  bool HasApplied() const { return applied_; }
  const SavedCamera &GetSavedCamera() const { return saved_; }
  uint32_t GetHeadStatus() const { return headStatus_; }
  const float *GetHeadPose() const { return headPose_; }
  const float *GetHeadPosition() const { return headPosition_; }

 private:
  MGLVRViewProducer *producer_ = nullptr;
  uint32_t hmdFlags_ = hmdLevelView;
  uint32_t headStatus_ = 0;
  float headPose_[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  float headPosition_[3] = {0, 0, 0};
  float baseTransform_[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  float baseOffset_[3] = {0, 0, 0};
  double eyeHeight_ = -1.1;
  bool applied_ = false;
  SavedCamera saved_;
};

}  // namespace MovenaGL
