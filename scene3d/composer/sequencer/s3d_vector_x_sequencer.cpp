/*
 * Stores a fixed number of doubles for each keyframe in one flat array, with a separate block for
 * the track's own value. Block turns an index into an address for GetValue and SetValue, while
 * insertion, removal and swapping move whole blocks in step with the keyframes. GetFrameValue
 * keeps no table: on each call it finds the surrounding keyframes and blends their blocks.
 */
#include "scene3d/composer/sequencer/s3d_vector_x_sequencer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "scene3d/composer/sequencer/s3d_step_lookup.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DSceneComposer::VectorXSequencer,
                            "MovenaGL::S3DSceneComposer::VectorXSequencer",
                            S3DSceneComposer::Sequencer)

S3DSceneComposer::VectorXSequencer::VectorXSequencer(uint32_t dimension)
    : Sequencer(interpolationLinear), dimension_(dimension), own_(dimension, 0.0) {}

// With dimension 4, index 2 addresses doubles 8 to 11. A negative index or one past the blocks
// gives own_, so reads and writes there reach the track's own value. The pointer into values_
// lasts only until the next insertion or removal.
double *S3DSceneComposer::VectorXSequencer::Block(int64_t index) {
  const uint64_t blocks = dimension_ == 0 ? 0 : values_.size() / dimension_;
  if (index >= 0 && static_cast<uint64_t>(index) < blocks) {
    return values_.data() + static_cast<size_t>(index) * dimension_;
  }
  return own_.data();
}

uint32_t S3DSceneComposer::VectorXSequencer::GetValue(void *buffer, uint32_t size, int64_t index) {
  // The size in bytes must match exactly, 128 for 16 reals; otherwise the buffer is left untouched
  // and 0 is returned.
  if (buffer == nullptr || size != dimension_ * sizeof(double)) return 0;
  std::memcpy(buffer, Block(index), size);
  return size;
}

uint32_t S3DSceneComposer::VectorXSequencer::SetValue(int64_t index, const void *buffer,
                                                      uint32_t size) {
  if (buffer == nullptr || size != dimension_ * sizeof(double)) return 0;
  std::memcpy(Block(index), buffer, size);
  return size;
}

void S3DSceneComposer::VectorXSequencer::InsertKeyFrame(int64_t index, const KeyFrame &keyframe) {
  // Taken before the base call changes the keyframe count. The new block starts as zeros until
  // SetValue fills it.
  const uint64_t at = std::min<uint64_t>(index < 0 ? 0 : index, keyframes_.size());
  Sequencer::InsertKeyFrame(index, keyframe);
  const uint64_t position = std::min<uint64_t>(at * dimension_, values_.size());
  values_.insert(values_.begin() + static_cast<std::ptrdiff_t>(position), dimension_, 0.0);
}

void S3DSceneComposer::VectorXSequencer::RemoveKeyFrame(int64_t index) {
  if (index < 0 || static_cast<uint64_t>(index) >= keyframes_.size()) return;
  Sequencer::RemoveKeyFrame(index);
  const uint64_t start = static_cast<uint64_t>(index) * dimension_;
  if (start >= values_.size()) return;
  const uint64_t end = std::min<uint64_t>(start + dimension_, values_.size());
  values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(start),
                values_.begin() + static_cast<std::ptrdiff_t>(end));
}

void S3DSceneComposer::VectorXSequencer::SwapKeyFrame(int64_t a, int64_t b) {
  Sequencer::SwapKeyFrame(a, b);
  const uint64_t blocks = dimension_ == 0 ? 0 : values_.size() / dimension_;
  if (a < 0 || b < 0 || static_cast<uint64_t>(a) >= blocks || static_cast<uint64_t>(b) >= blocks) {
    return;
  }
  std::swap_ranges(values_.begin() + a * dimension_, values_.begin() + (a + 1) * dimension_,
                   values_.begin() + b * dimension_);
}

uint32_t S3DSceneComposer::VectorXSequencer::GetFrameValue(void *buffer, uint32_t size,
                                                           double frame) {
  if (buffer == nullptr || size != dimension_ * sizeof(double)) return 0;
  // Sampling happens on whole frames after narrowing to float: 10.4 samples frame 10 and 10.5
  // samples 11. Above 16777216 a float cannot hold every whole frame, so neighbouring frames may
  // share a sample.
  const float narrow = static_cast<float>(frame);
  const S3DStepPlace place =
      FindStepPlace(keyframes_, StepFrame(std::isnan(narrow) ? 0.0 : std::round(narrow)));
  double *out = static_cast<double *>(buffer);
  const uint64_t blocks = dimension_ == 0 ? 0 : values_.size() / dimension_;
  if (keyframes_.empty()) {
    std::memcpy(out, own_.data(), size);
    return size;
  }
  const uint64_t b = place.index;
  double e = 0;
  // On a keyframe, before the first or after the last, progress stays 0 and the block is copied
  // exactly.
  if (place.between && b + 1 < keyframes_.size()) {
    const double k = std::round(static_cast<double>(narrow));
    e = EaseProgress(keyframes_[b], keyframes_[b + 1], k);
  }
  const double *from = Block(static_cast<int64_t>(b));
  // Checks the blocks as well as the keyframes, since the next block is read directly without the
  // fallback in Block. With e = 0.3, each real is 0.7 of the first plus 0.3 of the second.
  if (e != 0 && b + 1 < blocks) {
    const double *to = values_.data() + (b + 1) * dimension_;
    for (uint32_t m = 0; m < dimension_; ++m) out[m] = (1 - e) * from[m] + e * to[m];
  } else {
    std::memcpy(out, from, size);
  }
  return size;
}

S3DSceneComposer::Sequencer *S3DSceneComposer::VectorXSequencer::Duplicate() const {
  return new VectorXSequencer(*this);
}

}  // namespace MovenaGL
