// The track of an integer parameter: each keyframe's value holds from its frame up to the next
// keyframe.
#pragma once

#include <vector>

#include "scene3d/composer/sequencer/s3d_sequencer.h"

namespace MovenaGL {

class S3DSceneComposer::IntegerSequencer : public S3DSceneComposer::Sequencer {
  BSL_DECLARE_RUNTIME_CLASS(IntegerSequencer)

 public:
  IntegerSequencer() : Sequencer(interpolationSelector) {}

  int32_t GetIntegerValue(int64_t index) override;
  void SetIntegerValue(int64_t index, int32_t value) override;
  void InsertKeyFrame(int64_t index, const KeyFrame &keyframe) override;
  void RemoveKeyFrame(int64_t index) override;
  void SwapKeyFrame(int64_t a, int64_t b) override;
  int32_t GetFrameInteger(double frame) override;
  Sequencer *Duplicate() const override;

 private:
  IntegerSequencer(const IntegerSequencer &other) = default;

  int32_t own_ = 0;
  std::vector<int32_t> values_;
};

}  // namespace MovenaGL
