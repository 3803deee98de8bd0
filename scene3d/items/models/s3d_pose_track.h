// The simplest pose controller: one keyframable pose laid over the bones with a blend weight,
// after the item's own pose and before the controllers that follow it.
#pragma once

#include "scene3d/composer/parameter/s3d_held_pose_value.h"
#include "scene3d/items/models/s3d_pose_controller.h"
#include "system/string/s_string.h"

namespace MovenaGL {

class S3DDynamicModelSerializer::PoseTrack : public S3DDynamicModelSerializer::PoseConntoller {
  BSL_DECLARE_RUNTIME_CLASS(PoseTrack)

 public:
  enum Index : int64_t { indexPose = 0, indexBlendWeight = 1 };

  PoseTrack();

  double GetRealValue(int64_t index) override;
  const wchar_t *GetStringValue(int64_t index) override;
  C::PoseValue GetPoseValue(int64_t index) override;
  void SetRealValue(int64_t index, double value) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  void SetPoseValue(int64_t index, const C::PoseValue &value) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;
  uint32_t CollectSequenceFlags(int32_t frame, BSLObject *item, uint32_t request) override;

  void ApplyPose(S3DDynamicModelSerializer *item, S3DModelBuffer *model) override;
  void OnModelAttached(S3DDynamicModelSerializer *item, S3DModelBuffer *model) override;

 private:
  S3DHeldPoseValue pose_;
  SSystem::SString poseText_;
  double blendWeight_ = 1.0;
};

}  // namespace MovenaGL
