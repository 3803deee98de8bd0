// Plays a pose of the model's pose library along its time line: speed, looping, a weighted
// cross-fade from the animator it replaces and a queued follower that takes its place when it
// ends. Chains of followers come from saved streams, so they are written, read, copied and
// destroyed without recursion.
#pragma once

#include <cstdint>
#include <vector>

#include "scene3d/model/animator/s3d_dynamic_model_item.h"
#include "system/string/s_string.h"

namespace SSystem {
class SFileInterface;
}

namespace MovenaGL {

class S3DModelPose;
class S3DModelPoseLibrary;

class S3DModelPoseAnimator : public S3DDynamicModelItem::PoseAnimator {
  BSL_DECLARE_RUNTIME_CLASS(S3DModelPoseAnimator)

 public:
  // What a stream may bring: longer ids and deeper chains come from damaged data.
  static constexpr uint32_t kMaxIdUnits = 65536;
  static constexpr uint32_t kMaxChainDepth = 256;

  S3DModelPoseAnimator() = default;
  ~S3DModelPoseAnimator() override;

  bool Advance(S3DDynamicModelItem *item, uint32_t elapsed) override;
  void Apply(S3DModelBuffer *model) override;
  void Finish() override;
  void Stop() override;
  PoseAnimator *Duplicate() const override;
  // The record of this animator and of its chain of followers.
  virtual int32_t Write(SSystem::SFileInterface *stream) const;
  // 0, or 1 for a record cut short, an id too long or a chain too deep.
  virtual int32_t Read(S3DModelPoseLibrary *library, SSystem::SFileInterface *stream);

  // The factor the fade gives the weight now (1 without a fade).
  double FadeFactor() const;

  SSystem::SString poseId;
  S3DModelPose *pose = nullptr;  // not owned
  uint8_t playing = 0;
  uint8_t loop = 0;
  double speed = 1.0;
  double time = 0;
  double endTime = 0;
  double loopStart = 0;
  double loopEnd = 0;
  PoseAnimator *fadingOut = nullptr;  // owned
  double fadeTime = 0;
  double fadeDuration = 0;
  std::vector<double> fadeCurve;  // 3k + 1 values: k cubic Bezier segments
  PoseAnimator *next = nullptr;   // owned

 private:
  int32_t ReadOne(S3DModelPoseLibrary *library, SSystem::SFileInterface *stream, bool &hasNext);
  void WriteOne(SSystem::SFileInterface *stream, bool hasNext) const;
};

}  // namespace MovenaGL
