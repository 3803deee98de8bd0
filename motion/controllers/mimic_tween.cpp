/*
 * Carries up to four floats along queued moves: Set queues or writes, Update interpolates from
 * prev to target, and Finish jumps to the end of the queue. phase is 1 while a move runs, and
 * frame holds the present value between calls.
 */
#include "motion/controllers/mimic_tween.h"

#include <algorithm>
#include <cmath>

namespace motion {

MimicTween::MimicTween(int32_t count) : count_(std::clamp(count, 1, 4)) {}

void MimicTween::Set(const float *values, bool append, float duration, float exponent) {
  if (!(duration > 0.0f)) {
    commands_.clear();
    phase = 0;
    for (int32_t i = 0; i < count_; ++i) frame[i] = values[i];
    return;
  }
  if (!append) {
    commands_.clear();
    phase = 0;
  }
  // A command carries three components: four-component tweens are only ever set at once.
  Command c{{0.0f, 0.0f, 0.0f}, duration, exponent};
  for (int32_t i = 0; i < count_ && i < 3; ++i) c.values[i] = values[i];
  commands_.push_back(c);
}

void MimicTween::Update(float dt, float *output) {
  // Taking a command falls through to the step below, so the same dt already moves the value:
  // duration 10, dt 5 and exponent 1 reach half way in the first call.
  if (phase == 0 && !commands_.empty()) {
    const Command c = commands_.front();
    commands_.pop_front();
    prev = frame;
    for (int32_t i = 0; i < count_; ++i) target[i] = i < 3 ? c.values[i] : frame[i];
    speed = 1.0f / c.duration;
    exponent = c.exponent;
    tick = 0.0f;
    phase = 1;
  }
  if (phase == 1) {
    tick = dt * speed + tick;
    if (tick >= 1.0f) {
      tick = 1.0f;
      // Landing copies target, so the end value is exact; the part of dt beyond the end is not
      // carried into the next command.
      frame = target;
      phase = 0;
    } else {
      const float e = powf(tick, exponent);
      for (int32_t i = 0; i < count_; ++i) frame[i] = (target[i] - prev[i]) * e + prev[i];
    }
  }
  if (output)
    for (int32_t i = 0; i < count_; ++i) output[i] = frame[i];
}

void MimicTween::Finish() {
  if (!commands_.empty()) {
    phase = 0;
    const Command &c = commands_.back();
    for (int32_t i = 0; i < count_ && i < 3; ++i) frame[i] = c.values[i];
    commands_.clear();
  } else if (phase == 1) {
    phase = 0;
    frame = target;
  }
}

}  // namespace motion
