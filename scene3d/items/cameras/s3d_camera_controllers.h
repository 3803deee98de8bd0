// The camera controllers of a dynamic camera: a sinusoidal shake with fading pulses, an offset in
// the camera's own frame, and a link that makes a camera-relative space follow the view at its
// place in the controller chain.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "scene3d/items/cameras/s3d_dynamic_camera.h"
#include "system/object/s_reference.h"
#include "system/string/s_string.h"

namespace MovenaGL {

class S3DCameraRelativeSpace;

// Turns the view (eye, target, up) by R and moves the eye by T, both read in the camera's own
// frame, or in the level frame (eye, level target, up (0, −1, 0)) for what is asked level.
void ApplyCameraOffset(double eye[3], double target[3], double up[3], const double rotation[9],
                       const double offset[3], bool levelRotation, bool levelOffset);

class S3DCameraWiggleController : public S3DDynamicCamera::CameraController {
  BSL_DECLARE_RUNTIME_CLASS(S3DCameraWiggleController)

 public:
  enum Index : int64_t { indexAmplitudeX, indexFrequencyX, indexAmplitudeY, indexFrequencyY };
  enum PulseFlag : int32_t { pulseStepPerModify = 0x1, pulseRandomVertical = 0x2, pulseRandomHorizontal = 0x4 };

  struct Pulse {
    int32_t flags;
    float amplitudeX, amplitudeY;  // degrees
    float frequencyX, frequencyY;  // per second
    double duration;               // seconds
    float phaseX, phaseY;          // radians
    double elapsed;                // seconds
  };
  // Bounds a pulse may have: longer ones would never fade in any scene's lifetime.
  static constexpr double kMaxPulseSeconds = 3600.0;
  static constexpr uint32_t kMaxPulses = 256;

  S3DCameraWiggleController();

  double GetRealValue(int64_t index) override;
  void SetRealValue(int64_t index, double value) override;
  void PrepareFrame(S3DScene *scene, S3DSceneComposer::ItemSerializer *item, double elapsedMs) override;
  void ModifyCamera(S3DScene *scene, S3DDynamicCamera *camera) override;

  // A shake pulse; refused (false) with non-finite values, a duration outside (0, an hour] or
  // past kMaxPulses.
  bool AddPulse(const Pulse &pulse);
  uint64_t GetPulseCount() const { return pulses_.size(); }
  // The generator's next value, in [−1, 1).
  double NextRandom();
  uint32_t GetRandomState() const { return random_; }
  void SetPhases(double x, double y) {
    phaseX_ = x;
    phaseY_ = y;
  }
  double GetPhaseX() const { return phaseX_; }

 private:
  std::vector<std::unique_ptr<Pulse>> pulses_;
  uint32_t random_;
  double amplitudeX_ = 0, amplitudeY_ = 0;
  double frequencyX_ = 10, frequencyY_ = 10;
  double phaseX_ = 0, phaseY_ = 0;
};

// Its rotation, offset and level flag are parameters, so that scene files and tracks can set
// them (an offset track circles the camera round what it looks at).
class S3DCameraOffsetController : public S3DDynamicCamera::CameraController {
  BSL_DECLARE_RUNTIME_CLASS(S3DCameraOffsetController)

 public:
  static constexpr uint32_t kLevelOffset = 0x1;
  enum Index : int64_t { indexRotation, indexOffset, indexLevelOffset };

  S3DCameraOffsetController();

  S3DSceneComposer::Matrix3 GetMatrixValue(int64_t index) override;
  void SetMatrixValue(int64_t index, const S3DSceneComposer::Matrix3 &value) override;
  S3DSceneComposer::Vector3 GetVectorValue(int64_t index) override;
  void SetVectorValue(int64_t index, const S3DSceneComposer::Vector3 &value) override;
  bool GetBooleanValue(int64_t index) override;
  void SetBooleanValue(int64_t index, bool value) override;
  void ModifyCamera(S3DScene *scene, S3DDynamicCamera *camera) override;

  uint32_t modeFlags_ = 0;
  double rotation_[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double offset_[3] = {0, 0, 0};
};

class S3DCameraRelationController : public S3DDynamicCamera::CameraController {
  BSL_DECLARE_RUNTIME_CLASS(S3DCameraRelationController)

 public:
  enum Index : int64_t { indexRelCameraSpace = 0 };

  S3DCameraRelationController();
  ~S3DCameraRelationController() override;

  const wchar_t *GetStringValue(int64_t index) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;
  uint32_t CollectSequenceFlags(int32_t frame, BSLObject *item, uint32_t request) override;
  void ModifyCamera(S3DScene *scene, S3DDynamicCamera *camera) override;

  S3DCameraRelativeSpace *GetLinkedSpace() const;
  // Links a space directly, leaving the id text as it is (a space that places the controller
  // itself has no id to name).
  void LinkSpace(S3DCameraRelativeSpace *space);

 private:
  // Points the link at the space the id names in the owner's composition, or at nothing.
  bool Resolve();

  SSystem::SSyncReference space_;
  SSystem::SString spaceId_;
};

}  // namespace MovenaGL
