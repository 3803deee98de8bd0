/*
 * Turns a queue of option choices into commands on the options' tweens. Select retargets the
 * tweens; phase, speed and tick here merely time the choice, so that the next queued one waits
 * until the current duration has run. Moving the tweens through time is left to whoever updates
 * them with a real dt.
 */
#include "motion/controllers/mimic_selector_control.h"

#include <cmath>

#include "motion/controllers/mimic_convert.h"
#include "motion/controllers/mimic_tween.h"

namespace motion {

void MimicSelectorControl::Select(int32_t k, float duration, float exponent) {
  selected = k;
  for (size_t i = 0; i < options.size(); ++i) {
    const Option &o = options[i];
    if (!o.tween) continue;
    const float goal = int64_t(i) == int64_t(k) ? o.onValue : o.offValue;
    float cur = 0.0f;
    // An update by 0 reads the present value without spending time. It writes as many floats as
    // the tween has components, so an option's tween must have one.
    o.tween->Update(0.0f, &cur);
    if (o.tween->phase == 1 || !o.tween->commands().empty() || std::fabs(cur - goal) >= 1e-7f) {
      // Equal ends leave no swing to scale by: the option goes to its goal at once.
      const float swing = o.onValue - o.offValue;
      // The duration shrinks with the distance left: off 0, on 1, present value 0.25 and goal 1
      // turn 20 into 15.
      const float d = swing == 0.0f ? 0.0f : duration * std::fabs((cur - goal) / swing);
      o.tween->Set(&goal, false, d, exponent);
    }
  }
}

void MimicSelectorControl::Set(bool append, float option, float duration, float exponent) {
  if (!(duration > 0.0f)) {
    commands_.clear();
    phase = 0;
    Select(FloatToInt32(option), 0.0f, 0.0f);
    return;
  }
  if (!append) {
    commands_.clear();
    phase = 0;
  }
  commands_.push_back({option, duration, exponent});
}

void MimicSelectorControl::Update(float dt, float *output) {
  if (phase == 0 && !commands_.empty()) {
    const Command c = commands_.front();
    commands_.pop_front();
    Select(FloatToInt32(c.option), c.duration, c.exponent);
    speed = 1.0f / c.duration;
    phase = 1;
    tick = 0.0f;
  } else if (phase == 1) {
    tick = dt * speed + tick;
    if (tick >= 1.0f) {
      tick = 1.0f;
      phase = 0;
    }
  }
  if (output) *output = float(selected);
}

void MimicSelectorControl::Finish() {
  if (!commands_.empty()) {
    phase = 0;
    // The last queued choice wins, and the ones before it are skipped.
    Select(FloatToInt32(commands_.back().option), 0.0f, 0.0f);
    commands_.clear();
  } else if (phase == 1) {
    phase = 0;
    Select(selected, 0.0f, 0.0f);
  }
}

}  // namespace motion
