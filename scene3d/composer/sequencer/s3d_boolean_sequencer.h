// The track of a boolean parameter: each keyframe's value holds from its frame up to the next
// keyframe.
#pragma once

#include <vector>

#include "scene3d/composer/sequencer/s3d_sequencer.h"

namespace MovenaGL {

class S3DSceneComposer::BooleanSequencer : public S3DSceneComposer::Sequencer {
  BSL_DECLARE_RUNTIME_CLASS(BooleanSequencer)

 public:
  BooleanSequencer() : Sequencer(interpolationSelector) {}

  bool GetBooleanValue(int64_t index) override;
  void SetBooleanValue(int64_t index, bool value) override;
  void InsertKeyFrame(int64_t index, const KeyFrame &keyframe) override;
  void RemoveKeyFrame(int64_t index) override;
  void SwapKeyFrame(int64_t a, int64_t b) override;
  bool GetFrameBoolean(double frame) override;
  Sequencer *Duplicate() const override;

 private:
  BooleanSequencer(const BooleanSequencer &other) = default;

  uint8_t own_ = 0;
  std::vector<uint8_t> values_;
};

}  // namespace MovenaGL
