// The track of a list of 16, 4 or 2 reals (4x4 matrix, 4- and 2-vectors): eased blends between
// neighbouring keyframes through the sized byte form of the values.
#pragma once

#include <vector>

#include "scene3d/composer/sequencer/s3d_sequencer.h"

namespace MovenaGL {

class S3DSceneComposer::VectorXSequencer : public S3DSceneComposer::Sequencer {
  BSL_DECLARE_RUNTIME_CLASS(VectorXSequencer)

 public:
  explicit VectorXSequencer(uint32_t dimension);

  uint32_t GetDimension() const { return dimension_; }

  uint32_t GetValue(void *buffer, uint32_t size, int64_t index) override;
  uint32_t SetValue(int64_t index, const void *buffer, uint32_t size) override;
  void InsertKeyFrame(int64_t index, const KeyFrame &keyframe) override;
  void RemoveKeyFrame(int64_t index) override;
  void SwapKeyFrame(int64_t a, int64_t b) override;
  uint32_t GetFrameValue(void *buffer, uint32_t size, double frame) override;
  Sequencer *Duplicate() const override;

 private:
  VectorXSequencer(const VectorXSequencer &other) = default;
  // The block of keyframe index, or the own value.
  double *Block(int64_t index);

  uint32_t dimension_;
  std::vector<double> own_;
  std::vector<double> values_;  // dimension_ reals a keyframe
};

}  // namespace MovenaGL
