/*
 * Finds where a frame number falls among a sequencer's key frames and how far the eased motion has
 * come there. A binary search gives either the exact key or the first later one; the progress
 * function turns that into a segment and evaluates a cubic curve between its two keys. Nothing is
 * cached, so each call reads the sequencer afresh.
 */
#include "bindings/sorvath/scene/keyframe_progress.h"

namespace Sorvath {

using Sequencer = MovenaGL::S3DSceneComposer::Sequencer;

namespace {

int32_t FrameAt(const Sequencer &sequencer, uint64_t index) {
  Sequencer::KeyFrame keyframe;
  sequencer.GetKeyFrame(static_cast<int64_t>(index), keyframe);
  return keyframe.frame;
}

}  // namespace

KeyFrameSearch SearchKeyFrame(const Sequencer &sequencer, int32_t frame) {
  int64_t low = 0;
  // Signed on purpose: with no key frames high is -1, the loop is skipped and the result is 0, not
  // found.
  int64_t high = int64_t{sequencer.GetKeyFrameCount()} - 1;
  while (low <= high) {
    const int64_t mid = (low + high) / 2;
    const int32_t at = FrameAt(sequencer, static_cast<uint64_t>(mid));
    if (frame < at) {
      high = mid - 1;
    } else if (frame > at) {
      low = mid + 1;
    } else {
      return {static_cast<uint64_t>(mid), true};
    }
  }
  // With keys at 0, 10 and 30, frame 12 goes right of 10, then left of 30, and ends with low at 2,
  // the key at 30.
  return {static_cast<uint64_t>(low), false};
}

uint64_t KeyFrameProgress(const Sequencer &sequencer, int32_t frame, double &progress) {
  progress = 0.0;
  const uint64_t count = sequencer.GetKeyFrameCount();
  if (count == 0) return 0;
  const KeyFrameSearch search = SearchKeyFrame(sequencer, frame);
  if (search.found) return search.end;
  if (search.end == 0) return 0;
  if (search.end >= count) return count - 1;
  Sequencer::KeyFrame a;
  Sequencer::KeyFrame b;
  sequencer.GetKeyFrame(static_cast<int64_t>(search.end - 1), a);
  sequencer.GetKeyFrame(static_cast<int64_t>(search.end), b);
  // Differences in 32 bits as frame numbers are; a segment without length (out-of-order edits
  // can make one) stays at its start rather than dividing by zero.
  const auto span = static_cast<int32_t>(static_cast<uint32_t>(b.frame) - static_cast<uint32_t>(a.frame));
  if (span == 0) return search.end - 1;
  const auto into = static_cast<int32_t>(static_cast<uint32_t>(frame) - static_cast<uint32_t>(a.frame));
  const double t = static_cast<double>(into) / static_cast<double>(span);
  constexpr double kThird = 1.0 / 3.0;
  // A cubic Bézier from 0 to 1 whose inner control values come from the two speeds. Between keys
  // 10 and 30, frame 15 gives t = 0.25: speeds of 0 ease it to 0.15625, speeds of 1 leave it at
  // about 0.25.
  const double p1 = static_cast<double>(a.out_speed) * kThird;
  const double p2 = 1.0 - static_cast<double>(b.in_speed) * kThird;
  const double u = 1.0 - t;
  progress = t * t * t + 3.0 * t * t * u * p2 + 3.0 * t * u * u * p1;
  return search.end - 1;
}

}  // namespace Sorvath
