// A pose value that a parameter keeps from one frame to the next. Its poses belong to pose
// libraries, which may remove or re-read them while the value still names them: each pose is
// held through a reference that the pose clears when it ends, so the value then names no pose
// instead of a freed one. The byte form exchanged with callers stays the plain PoseValue.
// Whatever way a pose value arrives (bytes, a typed setter, a track's frame), its poses are
// addresses that may have been made up or have ended: only live poses are ever attached.
#pragma once

#include "scene3d/composer/s3d_scene_composer.h"
#include "system/object/s_reference.h"

namespace MovenaGL {

class S3DModelPose;

class S3DHeldPoseValue {
 public:
  S3DHeldPoseValue() = default;
  S3DHeldPoseValue(const S3DSceneComposer::PoseValue &value) { Assign(value); }
  S3DHeldPoseValue &operator=(const S3DSceneComposer::PoseValue &value) {
    Assign(value);
    return *this;
  }

  // Whether both poses of the value are live (or none): the one test every store of a pose
  // value passes, and that callers reporting a refusal ask first.
  static bool NamesLivePoses(const S3DSceneComposer::PoseValue &value);

  // The value as it stands: a pose that has ended reads as none.
  S3DSceneComposer::PoseValue Get() const;
  operator S3DSceneComposer::PoseValue() const { return Get(); }
  S3DModelPose *PoseA() const;
  S3DModelPose *PoseB() const;
  // A pose that is not live is refused: the value stays as it was.
  void SetPoseA(S3DModelPose *pose);
  void SetPoseB(S3DModelPose *pose);
  // Whether pose A was given, even if that pose has ended since: a text naming it may find
  // its successor.
  bool NamedPoseA() const { return namedA_; }

  double timeA = 0;
  double timeB = 0;
  double weight = 0;

 private:
  // A value naming a pose that is not live is refused whole: the value stays as it was.
  void Assign(const S3DSceneComposer::PoseValue &value);

  SSystem::SSyncReference poseA_;
  SSystem::SSyncReference poseB_;
  bool namedA_ = false;
};

}  // namespace MovenaGL
