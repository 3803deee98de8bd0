/*
 * Moves a frame value along routes, handling a single phase per Update. Taking a command and
 * taking a segment each use up a call without moving along the route, so from rest the first
 * movement comes in the third Update. Set queues commands and Finish jumps to the end of what is
 * queued.
 */
#include "motion/controllers/mimic_eyebrow_control.h"

#include <cmath>

#include "motion/player/rxb_prop_accessor.h"

namespace motion {

void MimicEyebrowControl::ReadParam(const rxbPropAccessor &entry) {
  commands_.clear();
  segments.clear();
  phase = 0;
  beginFrame = entry.ReadInt(u"beginFrame", 0, nullptr);
  path.Read(entry);
  frame = float(beginFrame);
}

// Only positive durations are queued, so 1 / duration in Update is finite for ordinary values;
// others jump at once and empty the queue.
void MimicEyebrowControl::Set(bool append, float t, float duration, float exp) {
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

void MimicEyebrowControl::Update(float dt, float *output) {
  if (phase == 0) {
    if (!commands_.empty()) {
      const Command c = commands_.front();
      commands_.pop_front();
      path.Find(frame, c.target, segments);
      lengthDone = 0.0f;
      length = path.routeLength;
      speed = 1.0f / c.duration;
      exponent = c.exponent;
      phase = 1;
    }
  } else if (phase == 1) {
    if (!segments.empty()) {
      const FrameSegment s = segments.front();
      segments.pop_front();
      // An empty segment just sets the frame and stays in phase 1, so the next call takes the
      // following segment. Phase 2 thus never starts on a route of length 0.
      if (s.first != s.second) {
        target = s.second;
        direction = s.second - s.first < 0.0f ? -1.0f : 1.0f;
        phase = 2;
        frame = s.first;
      } else {
        frame = s.second;
      }
    } else {
      phase = 0;
    }
  } else if (phase == 2) {
    const float s = powf(lengthDone / length, 1.0f / exponent);
    const float e = powf(s + dt * speed, exponent);
    const float delta = float(double(length) * double(e) - double(lengthDone));
    const float f = direction * delta + frame;
    // On overshoot the surplus is dropped: with frame 8, target 10 and a delta of 5, f is 13 and
    // lengthDone grows by 5 - 3 = 2.
    if ((direction > 0.0f && f >= target) || (direction < 0.0f && f <= target)) {
      frame = target;
      phase = 1;
      // Only the distance up to the segment's end counts: lengthDone must stay the
      // distance covered, or powf of a negative ratio turns the next frames into NaN.
      lengthDone += delta + direction * (target - f);
    } else {
      frame = f;
      lengthDone += delta;
    }
  }
  if (output) *output = frame;
}

void MimicEyebrowControl::Finish() {
  if (!commands_.empty()) {
    phase = 0;
    frame = commands_.back().target;
    commands_.clear();
    segments.clear();
  } else if (phase != 0) {
    phase = 0;
    // With no segments left, target still holds the end of the last one taken.
    frame = segments.empty() ? target : segments.back().second;
    segments.clear();
  }
}

}  // namespace motion
