// A space whose contents stay fixed to a camera's view: its position, rotation and zoom are a
// placement in the camera's view coordinates, turned into a scene placement every frame.
#pragma once

#include <cstdint>

#include "scene3d/composer/serializer/s3d_space_serializer.h"
#include "scene3d/scene/graph/s3d_scene_camera.h"
#include "system/object/s_reference.h"
#include "system/string/s_string.h"

namespace MovenaGL {

class S3DCameraRelativeSpace : public S3DSceneComposer::SpaceSerializer {
  BSL_DECLARE_RUNTIME_CLASS(S3DCameraRelativeSpace)

 public:
  enum Index : int64_t { indexReferenceCamera = 30, indexModifiedCameraSpace = 31 };
  static const S3DSceneComposer::ParameterDescriptorTable kRelativeTable;

  S3DCameraRelativeSpace();
  ~S3DCameraRelativeSpace() override;

  // Re-points the camera reference, then keeps the id (null empties it) and the flag.
  virtual void SetReferenceCamera(S3DScene::Camera *camera, const wchar_t *id, bool modified);
  // The real placement from the camera's view: C⁻¹·R and C⁻¹·(T + P).
  virtual void FollowReferenceCamera();
  // The camera's view basis, live (after its controllers) when "modified_camera_space" holds.
  virtual void GetReferenceCameraView(double matrix[9], double position[3], S3DScene::Camera *camera);

  S3DScene::Camera *GetReferenceCamera() const;
  bool IsModifiedCameraSpace() const { return modified_; }

  void Update(S3DScene *scene, uint32_t elapsed) override;
  // "global_space" and "camera_shift" do not apply: the constructor's global flag is not the
  // scene file's to change, so they are neither read nor written.
  bool IsParameterActive(int64_t index) override;
  bool GetBooleanValue(int64_t index) override;
  void SetBooleanValue(int64_t index, bool value) override;
  const wchar_t *GetStringValue(int64_t index) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;
  uint32_t CollectSequenceFlags(int32_t frame, uint32_t mask) override;

  // The placement relative to the camera; the real one is written by the follow only.
  const double *GetMatrix() override { return relativeRotation_; }
  void SetMatrix(const double m[9]) override;
  const double *GetPosition() override { return relativePosition_; }
  void SetPosition(const double p[3]) override;

 private:
  S3DScene::Camera *FindCamera(const wchar_t *id);

  SSystem::SSyncReference camera_;
  SSystem::SString cameraId_;
  double relativeRotation_[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double relativePosition_[3] = {0, 0, 0};
  bool modified_ = false;
};

}  // namespace MovenaGL
