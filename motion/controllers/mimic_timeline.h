// A keyed animation of mimic variables: one track of timed keys per variable, a loop or an
// end, and a blend ratio of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "motion/controllers/mimic_tween.h"
#include "rxs2/core/rxs_variant.h"

namespace motion {

struct MimicTimelineKey {
  double time = 0.0;
  bool empty = false;
  float value = 0.0f;
  double exponent = 1.0;
};

struct MimicTimelineTrack {
  std::u16string name;
  bool instant = false;
  std::vector<MimicTimelineKey> keys;
  std::unique_ptr<MimicTween> tween;
  float output = 0.0f;
};

struct MimicTimeline {
  // Play flags.
  static constexpr uint32_t kStopOthers = 1;
  static constexpr uint32_t kDifference = 2;
  static constexpr uint32_t kKeepInstant = 4;

  std::unique_ptr<std::vector<MimicTimelineTrack>> tracks;
  std::unique_ptr<MimicTween> blendTween;
  uint32_t flags = 0;
  RXS::tRXSVariant definition;
  double loopBegin = 0.0;
  double loopEnd = 0.0;
  double lastTime = 0.0;
  double currentTime = 0.0;
  float blendRatio = 1.0f;
  double stopWhenBlendDone = 0.0;
  std::vector<int32_t> keyIndexes;
};

}  // namespace motion
