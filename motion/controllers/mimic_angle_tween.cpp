/*
 * Moves an angle toward queued targets, one command at a time. Set fills the queue or jumps at
 * once, and Update alternates between taking a command (phase 0) and moving along it (phase 1).
 */
#include "motion/controllers/mimic_angle_tween.h"

#include <cmath>

namespace motion {

namespace {
constexpr float kTurn = 6.2832f;
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
// Beyond this many turns repeated steps would take long (or never end): reduce first.
constexpr float kStepLimit = kTurn * 16.0f;
}  // namespace

float WrapMimicAngle(float a) {
  if (!std::isfinite(a)) return 0.0f;
  if (a >= kStepLimit || a <= -kStepLimit) a = std::fmod(a, kTurn);
  while (a < 0.0f) a += kTurn;
  while (a >= kTurn) a -= kTurn;
  return a;
}

void MimicAngleTween::Set(float a, bool append, float duration, float exp) {
  a = WrapMimicAngle(a);
  if (duration > 0.0f) {
    if (!append) {
      commands_.clear();
      phase = 0;
    }
    commands_.push_back({a, duration, exp});
  } else {
    commands_.clear();
    phase = 0;
    angle = a;
  }
}

float MimicAngleTween::Update(float dt) {
  if (phase == 0 && !commands_.empty()) {
    const Command cmd = commands_.front();
    commands_.pop_front();
    // The call that takes a command only prepares it; the angle first moves on the next call.
    start = angle;
    float c = cmd.angle;
    // From 0.5 to 6.0 is a way of 5.5, more than half a turn, so the target becomes about -0.28
    // and the angle goes down through 0.
    if (c > angle && c - angle > kPi) c -= kTwoPi;
    if (c <= angle && angle - c > kPi) c += kTwoPi;
    target = c;
    speed = 1.0f / cmd.duration;
    exponent = cmd.exponent;
    tick = 0.0f;
    phase = 1;
  } else if (phase == 1) {
    tick += dt * speed;
    if (tick >= 1.0f) {
      tick = 1.0f;
      angle = WrapMimicAngle(target);
      phase = 0;
    } else {
      angle = WrapMimicAngle((target - start) * powf(tick, exponent) + start);
    }
  }
  return angle;
}

}  // namespace motion
