/*
 * Holds two poses through references, together with two times and a weight, and converts to and
 * from the plain value. A pose passes the live test before it is attached, and reading casts
 * whatever target the reference still has.
 */
#include "scene3d/composer/parameter/s3d_held_pose_value.h"

#include "scene3d/model/pose/s3d_model_pose.h"

namespace MovenaGL {

namespace {

// Only poses are ever attached, so the target is one.
S3DModelPose *PoseOf(const SSystem::SReference &reference) {
  return static_cast<S3DModelPose *>(reference.GetTarget());
}

}  // namespace

bool S3DHeldPoseValue::NamesLivePoses(const S3DSceneComposer::PoseValue &value) {
  return S3DModelPose::IsLivePose(value.poseA) && S3DModelPose::IsLivePose(value.poseB);
}

S3DSceneComposer::PoseValue S3DHeldPoseValue::Get() const {
  return {PoseA(), PoseB(), timeA, timeB, weight};
}

S3DModelPose *S3DHeldPoseValue::PoseA() const { return PoseOf(poseA_); }

S3DModelPose *S3DHeldPoseValue::PoseB() const { return PoseOf(poseB_); }

void S3DHeldPoseValue::SetPoseA(S3DModelPose *pose) {
  if (!S3DModelPose::IsLivePose(pose)) return;
  poseA_.Attach(pose);
  namedA_ = pose != nullptr;
}

void S3DHeldPoseValue::SetPoseB(S3DModelPose *pose) {
  if (!S3DModelPose::IsLivePose(pose)) return;
  poseB_.Attach(pose);
}

void S3DHeldPoseValue::Assign(const S3DSceneComposer::PoseValue &value) {
  // Both poses are tested before anything is stored; otherwise a bad pose B would be refused after
  // pose A had already been replaced.
  if (!NamesLivePoses(value)) return;
  SetPoseA(value.poseA);
  SetPoseB(value.poseB);
  timeA = value.timeA;
  timeB = value.timeB;
  weight = value.weight;
}

}  // namespace MovenaGL
