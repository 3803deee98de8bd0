// Inverse kinematics on a dynamic model item: turns the chain above a named bone so that its tip
// reaches a target and takes a target orientation, after pulling the chain back towards a
// reference pose by a fixed fraction each frame so that repeated solving does not drift.
#pragma once

#include <cstdint>

#include "scene3d/composer/parameter/s3d_held_pose_value.h"
#include "scene3d/items/models/s3d_pose_controller.h"
#include "system/string/s_string.h"

namespace MovenaGL {

class S3DModelBoneSpace;

class S3DDynamicModelSerializer::IKBoneTrack : public S3DDynamicModelSerializer::PoseConntoller {
  BSL_DECLARE_RUNTIME_CLASS(IKBoneTrack)

 public:
  enum Index : int64_t {
    indexBoneID = 0,
    indexPosition = 1,
    indexRotation = 2,
    indexHandleTip = 3,
    indexTipOffset = 4,
    indexGimbalWeight = 5,
    indexIKWeight = 6,
    indexTipBoneWeight = 7,
    indexEffectJoints = 8,
    indexBoneStability = 9,
    indexReferencePose = 10,
  };

  IKBoneTrack();

  C::Matrix3 GetMatrixValue(int64_t index) override;
  C::Vector3 GetVectorValue(int64_t index) override;
  double GetRealValue(int64_t index) override;
  int32_t GetIntegerValue(int64_t index) override;
  bool GetBooleanValue(int64_t index) override;
  const wchar_t *GetStringValue(int64_t index) override;
  C::PoseValue GetPoseValue(int64_t index) override;
  void SetMatrixValue(int64_t index, const C::Matrix3 &value) override;
  void SetVectorValue(int64_t index, const C::Vector3 &value) override;
  void SetRealValue(int64_t index, double value) override;
  void SetIntegerValue(int64_t index, int32_t value) override;
  void SetBooleanValue(int64_t index, bool value) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  void SetPoseValue(int64_t index, const C::PoseValue &value) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;
  uint32_t CollectSequenceFlags(int32_t frame, BSLObject *item, uint32_t request) override;

  void ApplyPose(S3DDynamicModelSerializer *item, S3DModelBuffer *model) override;
  void OnModelAttached(S3DDynamicModelSerializer *item, S3DModelBuffer *model) override;

  // Turns the bones above the tip back towards the reference pose by the bone stability.
  void RestoreChain(S3DModelBoneSpace *tip);
  // The bone's rotation in the reference pose as a quaternion (w, x, y, z).
  void ReferenceRotation(const S3DModelBoneSpace *bone, double r[4]) const;

 private:
  SSystem::SString boneID_;
  double position_[3] = {0, 0, 0};
  double rotation_[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  bool handleTip_ = false;
  double tipOffset_[3] = {0, 0, 0};
  double gimbalWeight_ = 0.25;
  double ikWeight_ = 1.0;
  double tipBoneWeight_ = 1.0;
  int32_t effectJoints_ = 1;
  double boneStability_ = 0.5;
  S3DHeldPoseValue referencePose_;
  SSystem::SString referencePoseText_;
};

}  // namespace MovenaGL
