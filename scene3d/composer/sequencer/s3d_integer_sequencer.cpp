/*
 * Keeps one integer per keyframe in values_, parallel to the base class's keyframes_, and answers
 * a frame with the integer of the keyframe that FindStepPlace picks, without interpolating.
 * Inserting, removing and swapping change the base list first and then values_ at the same place.
 * An index outside values_ reads or writes own_ instead.
 */
#include "scene3d/composer/sequencer/s3d_integer_sequencer.h"

#include <algorithm>
#include <utility>

#include "scene3d/composer/sequencer/s3d_step_lookup.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DSceneComposer::IntegerSequencer,
                            "MovenaGL::S3DSceneComposer::IntegerSequencer",
                            S3DSceneComposer::Sequencer)

int32_t S3DSceneComposer::IntegerSequencer::GetIntegerValue(int64_t index) {
  if (index >= 0 && static_cast<uint64_t>(index) < values_.size()) return values_[index];
  return own_;
}

void S3DSceneComposer::IntegerSequencer::SetIntegerValue(int64_t index, int32_t value) {
  if (index >= 0 && static_cast<uint64_t>(index) < values_.size()) {
    values_[index] = value;
  } else {
    own_ = value;
  }
}

void S3DSceneComposer::IntegerSequencer::InsertKeyFrame(int64_t index, const KeyFrame &keyframe) {
  // Worked out before the base call, which changes keyframes_: with 3 keyframes, index 9 gives 3
  // and index -4 gives 0. The new value starts as 0.
  const uint64_t at = std::min<uint64_t>(index < 0 ? 0 : index, keyframes_.size());
  Sequencer::InsertKeyFrame(index, keyframe);
  values_.insert(values_.begin() + static_cast<std::ptrdiff_t>(std::min<uint64_t>(at, values_.size())), 0);
}

void S3DSceneComposer::IntegerSequencer::RemoveKeyFrame(int64_t index) {
  if (index < 0 || static_cast<uint64_t>(index) >= keyframes_.size()) return;
  Sequencer::RemoveKeyFrame(index);
  if (static_cast<uint64_t>(index) < values_.size()) values_.erase(values_.begin() + index);
}

void S3DSceneComposer::IntegerSequencer::SwapKeyFrame(int64_t a, int64_t b) {
  Sequencer::SwapKeyFrame(a, b);
  const uint64_t n = values_.size();
  if (a >= 0 && b >= 0 && static_cast<uint64_t>(a) < n && static_cast<uint64_t>(b) < n) {
    std::swap(values_[a], values_[b]);
  }
}

int32_t S3DSceneComposer::IntegerSequencer::GetFrameInteger(double frame) {
  const S3DStepPlace place = FindStepPlace(keyframes_, StepFrame(frame));
  // -1 lies outside values_, so a track without keyframes answers own_.
  return GetIntegerValue(keyframes_.empty() ? -1 : static_cast<int64_t>(place.index));
}

S3DSceneComposer::Sequencer *S3DSceneComposer::IntegerSequencer::Duplicate() const {
  return new IntegerSequencer(*this);
}

}  // namespace MovenaGL
