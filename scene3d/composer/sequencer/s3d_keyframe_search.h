// The keyframe segment holding a whole frame, for tracks evaluated without a frame table.
#pragma once

#include <cstdint>
#include <vector>

namespace MovenaGL {

struct S3DKeyFramePlace {
  uint64_t index;  // the keyframe, or the segment's first keyframe
  bool between;    // true: between index and index + 1
};

// Keyframes not empty. Before the first gives keyframe 0, after the last the last; a list
// edited out of order still gives an index inside it.
template <class KeyFrame>
S3DKeyFramePlace FindKeyFramePlace(const std::vector<KeyFrame> &keyframes, double n) {
  const uint64_t count = keyframes.size();
  if (n <= keyframes[0].frame) return {0, false};
  if (n >= keyframes[count - 1].frame) return {count - 1, false};
  uint64_t low = 0, high = count - 1;  // frame(low) < n < frame(high) as far as order holds
  while (high - low > 1) {
    const uint64_t mid = low + (high - low) / 2;
    if (keyframes[mid].frame == n) return {mid, false};
    if (keyframes[mid].frame < n) {
      low = mid;
    } else {
      high = mid;
    }
  }
  return {low, true};
}

}  // namespace MovenaGL
