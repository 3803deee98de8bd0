/*
 * Moves a frame value along routes and lays a blink over the result. Set queues commands; Update
 * then runs Travel, Blink and Blend in that order. Travel is a state machine on phase: 0 takes a
 * command and finds its route, 1 takes a segment, 2 moves along it. Blink keeps its own state and
 * frame, so it alters only the output and never the travelled frame.
 */
#include "motion/controllers/mimic_eye_control.h"

#include <cmath>

#include "motion/controllers/mimic_blink_mt19937.h"
#include "motion/controllers/mimic_convert.h"
#include "motion/player/rxb_prop_accessor.h"

namespace motion {

void MimicEyeControl::ReadParam(const rxbPropAccessor &entry) {
  commands_.clear();
  segments.clear();
  phase = 0;
  beginFrame = entry.ReadInt(u"beginFrame", 0, nullptr);
  path.Read(entry);
  endFrame = entry.ReadInt(u"endFrame", 0, nullptr);
  intervalMin = float(entry.ReadReal(u"blinkIntervalMin", 0, nullptr));
  intervalMax = float(entry.ReadReal(u"blinkIntervalMax", 0, nullptr));
  blinkFrameCount = float(entry.ReadReal(u"blinkFrameCount", 0, nullptr));
  blinkEnabled = entry.ReadBool(u"blinkEnabled", 0, nullptr);
  blinkState = 0;
  frame = float(beginFrame);
  blinkFrame = float(beginFrame);
  // Needs both interval limits, so it stays after their reads.
  blinkTimer = RandomInterval();
}

// Scales the random draw to the interval: limits 60 and 180 with a draw of 0.5 give 120.
float MimicEyeControl::RandomInterval() const {
  const float r = float(GetBlinkRandom().NextDouble());
  return (intervalMax - intervalMin) * r + intervalMin;
}

// A duration that is not positive jumps to the target at once and drops everything queued, even
// with append. Queued commands thus have a positive duration, which Travel divides by.
void MimicEyeControl::Set(bool append, float t, float duration, float exp) {
  if (duration > 0.0f) {
    if (!append) {
      commands_.clear();
      segments.clear();
      phase = 0;
    }
    commands_.push_back({t, duration, exp});
  } else {
    commands_.clear();
    segments.clear();
    frame = t;
    phase = 0;
  }
}

void MimicEyeControl::Travel(float dt) {
  // Each pass takes a command or a segment, or ends the call: both queues are finite.
  for (;;) {
    if (phase == 0) {
      if (commands_.empty()) return;
      const Command c = commands_.front();
      commands_.pop_front();
      // Find fills segments and sets routeLength, which is read just below.
      path.Find(frame, c.target, segments);
      lengthDone = 0.0f;
      length = path.routeLength;
      speed = 1.0f / c.duration;
      exponent = c.exponent;
      phase = 1;
    } else if (phase == 1) {
      if (segments.empty()) {
        phase = 0;
        continue;
      }
      const FrameSegment s = segments.front();
      segments.pop_front();
      frame = s.first;
      // An empty segment is a plain jump: the frame is set and the call ends. This also keeps
      // phase 2 from dividing by a route length of 0.
      if (s.first == s.second) return;
      target = s.second;
      direction = s.second - s.first < 0.0f ? -1.0f : 1.0f;
      phase = 2;
    } else if (phase == 2) {
      // Turns the distance covered back into a time share, advances that and converts it again.
      // With length 100, 25 covered, exponent 2 and speed * dt = 0.1, s goes from 0.5 to 0.6,
      // which is 36 covered, so delta is 11.
      float s = powf(lengthDone / length, 1.0f / exponent);
      s = s + speed * dt;
      const float delta = length * powf(s, exponent) - lengthDone;
      frame += direction * delta;
      if ((direction > 0.0f && frame >= target) || (direction < 0.0f && frame <= target)) {
        frame = target;
        phase = 1;
        continue;
      }
      lengthDone += delta;
      return;
    } else {
      return;
    }
  }
}

void MimicEyeControl::Blink(float dt) {
  // A blink of no length (or of no number) would never end or divide by zero: no blinking.
  if (!(blinkFrameCount > 0.0f) || !std::isfinite(blinkFrameCount)) return;
  // Subtracted in 64 bits, since the difference of two int32 values can overflow.
  const float span = float(int64_t(endFrame) - int64_t(beginFrame));
  switch (blinkState) {
    case 0:
      // The wait runs only while blinking is enabled and the blink frame rests at beginFrame.
      // Switching it off later does not stop a blink under way, as the other states don't test the
      // flag.
      if (blinkEnabled && beginFrame == FloatToInt32(blinkFrame)) {
        blinkTimer -= dt;
        if (blinkTimer <= 0.0f) blinkState = 10;
      }
      break;
    case 10:
      // Going out takes 0.4 of blinkFrameCount, holding 0.2 and coming back 0.4: for a count of 10
      // that is 4, 2 and 4.
      blinkFrame += span * (dt * 2.5f / blinkFrameCount);
      if (blinkFrame >= float(endFrame)) {
        blinkFrame = float(endFrame);
        blinkState = 11;
        blinkTimer = blinkFrameCount / 5.0f;
      }
      break;
    case 11:
      blinkTimer -= dt;
      if (blinkTimer <= 0.0f) {
        blinkState = 12;
        // Drawn early, but state 12 leaves the timer alone, so the wait starts counting only in
        // state 0.
        blinkTimer = RandomInterval();
      }
      break;
    case 12:
      blinkFrame += span * (dt * -2.5f / blinkFrameCount);
      if (float(beginFrame) >= blinkFrame) {
        blinkFrame = float(beginFrame);
        blinkState = 0;
      }
      break;
    default: break;
  }
}

// Shifts v towards endFrame by the blink's progress. With frames 0 to 10, v = 4 and blinkFrame = 5
// the result is 4 + 5 * 6 / 10 = 7; a full blink gives endFrame whatever v is.
float MimicEyeControl::Blend(float v) const {
  const float b = float(beginFrame);
  const float e = float(endFrame);
  // Equal ends would divide by zero: the blend has no range then.
  if (beginFrame == endFrame || !(b <= v && v <= e)) return v;
  const float product = (blinkFrame - b) * (e - v);
  return float(double(v) + double(product) / double(int64_t(endFrame) - int64_t(beginFrame)));
}

void MimicEyeControl::Update(float dt, float *output) {
  Travel(dt);
  Blink(dt);
  if (output) *output = Blend(frame);
}

// Jumps to where the queue would have ended: the last command's target, else the end of the
// current route.
void MimicEyeControl::Finish() {
  if (!commands_.empty()) {
    phase = 0;
    frame = commands_.back().target;
    commands_.clear();
    segments.clear();
  } else if (phase != 0) {
    phase = 0;
    frame = segments.empty() ? target : segments.back().second;
    segments.clear();
  }
}

}  // namespace motion
