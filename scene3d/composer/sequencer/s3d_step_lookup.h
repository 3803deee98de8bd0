// The keyframe whose value holds at a frame, for the stepped tracks: the last keyframe at or
// before the frame, the first before it, the last after the end.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace MovenaGL {

struct S3DStepPlace {
  uint64_t index;  // 0 when there are no keyframes
  bool between;    // strictly between index and index + 1
};

template <class KeyFrame>
S3DStepPlace FindStepPlace(const std::vector<KeyFrame> &keyframes, int64_t k) {
  const int64_t count = static_cast<int64_t>(keyframes.size());
  if (count == 0) return {0, false};
  int64_t lo = 0, hi = count - 1, mid = 0;
  bool found = false;
  while (lo <= hi) {
    mid = lo + (hi - lo) / 2;
    if (k < keyframes[mid].frame) {
      hi = mid - 1;
    } else if (k > keyframes[mid].frame) {
      lo = mid + 1;
    } else {
      found = true;
      break;
    }
  }
  if (!found) mid = lo;
  // mid may equal the count here: test it before reading its frame.
  if (mid < count && keyframes[mid].frame == k) return {static_cast<uint64_t>(mid), false};
  if (mid >= count) return {static_cast<uint64_t>(count - 1), false};
  if (mid >= 1) return {static_cast<uint64_t>(mid - 1), true};
  return {0, false};
}

// A frame position as the whole frame the stepped tracks look up, kept inside int32.
inline int64_t StepFrame(double f) {
  if (std::isnan(f)) return 0;
  if (f <= -2147483648.0) return INT32_MIN;
  if (f >= 2147483647.0) return INT32_MAX;
  return static_cast<int64_t>(std::floor(f));
}

}  // namespace MovenaGL
