// The "inertial_poser" controller: chosen bones of a dynamic model item lag, swing and settle
// when the item or the bones' parents move. Its bone parameters come and go with
// "target_count".
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "scene3d/items/models/s3d_basic_inertial_poser.h"
#include "scene3d/items/models/s3d_pose_controller.h"
#include "system/string/s_string.h"

namespace MovenaGL {

class S3DInertialPoseController : public S3DDynamicModelSerializer::PoseConntoller, public S3DBasicInertialPoser {
  BSL_DECLARE_RUNTIME_CLASS(S3DInertialPoseController)

 public:
  enum Index : int64_t {
    indexFreeAngle = 0,
    indexAttenuation = 1,
    indexHardness = 2,
    indexEffect = 3,
    indexTargetCount = 4,
    indexFirstBone = 5,
  };

  S3DInertialPoseController();

  double GetRealValue(int64_t index) override;
  int32_t GetIntegerValue(int64_t index) override;
  const wchar_t *GetStringValue(int64_t index) override;
  void SetRealValue(int64_t index, double value) override;
  // "target_count": held to 0..256; the bone parameters follow.
  void SetIntegerValue(int64_t index, int32_t value) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;
  void PrepareFrame(S3DScene *scene, S3DSceneComposer::ItemSerializer *item, double elapsedMs) override;
  void ProgressFrame(S3DSceneComposer::ItemSerializer *item, int32_t mode, double position) override;

  void ApplyPose(S3DDynamicModelSerializer *item, S3DModelBuffer *model) override;
  void OnModelAttached(S3DDynamicModelSerializer *item, S3DModelBuffer *model) override;

 private:
  // The keys and captions the bone descriptors point at; kept for reuse.
  std::vector<std::unique_ptr<SSystem::SString>> keys_;
  std::vector<std::unique_ptr<SSystem::SString>> captions_;
};

}  // namespace MovenaGL
