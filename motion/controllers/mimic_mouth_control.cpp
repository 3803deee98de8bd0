/*
 * Moves one float through a queue of timed commands: Set fills the queue or writes the value
 * directly, and Update takes the front command when phase is 0 and eases toward its target while
 * phase is 1.
 */
#include "motion/controllers/mimic_mouth_control.h"

#include <cmath>

#include "motion/player/rxb_prop_accessor.h"

namespace motion {

void MimicMouthControl::ReadParam(const rxbPropAccessor &entry) {
  commands_.clear();
  phase = 0;
  value = 0.0f;
  target = 0.0f;
  tick = 0.0f;
  speed = 0.0f;
  exponent = 1.0f;
  start = 0.0f;
  beginFrame = entry.ReadInt(u"beginFrame", 0, nullptr);
}

void MimicMouthControl::Set(bool append, float v, float duration, float exp) {
  if (duration > 0.0f) {
    if (!append) {
      commands_.clear();
      phase = 0;
    }
    commands_.push_back({v, duration, exp});
  } else {
    commands_.clear();
    value = v;
    phase = 0;
  }
}

void MimicMouthControl::Update(float dt, float *frameOutput, float *valueOutput) {
  // The call that takes a command spends no dt on it, so the value first moves on the next call.
  // With duration 10, exponent 2, start 0 and target 1, a following dt of 5 gives tick 0.5 and
  // value 0.25.
  if (phase == 0 && !commands_.empty()) {
    const Command c = commands_.front();
    commands_.pop_front();
    phase = 1;
    start = value;
    target = c.value;
    speed = 1.0f / c.duration;
    tick = 0.0f;
    exponent = c.exponent;
  } else if (phase == 1) {
    tick = dt * speed + tick;
    if (tick >= 1.0f) {
      phase = 0;
      tick = 1.0f;
      value = target;
    } else {
      value = (target - start) * powf(tick, exponent) + start;
    }
  }
  if (frameOutput) *frameOutput = float(beginFrame);
  if (valueOutput) *valueOutput = value;
}

}  // namespace motion
