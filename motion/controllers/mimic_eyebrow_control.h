// An eyebrow: travels its frame variable along frame routes, one change of state per update.
#pragma once

#include <cstdint>
#include <deque>

#include "motion/controllers/mimic_frame_path.h"

class rxbPropAccessor;

namespace motion {

class MimicEyebrowControl {
 public:
  // Once queued, duration is above 0.
  struct Command {
    float target;
    float duration;
    float exponent;
  };

  void ReadParam(const rxbPropAccessor &entry);
  void Set(bool append, float target, float duration, float exponent);
  void Update(float dt, float *output);
  void Finish();

  const std::deque<Command> &commands() const { return commands_; }
  // Drops waiting commands only; a route already under way goes on, since segments and phase stay.
  void ClearCommands() { commands_.clear(); }

  FrameRoute segments;
  MimicFramePath path;
  int32_t phase = 0;
  float frame = 0.0f;
  float target = 0.0f;
  float direction = 1.0f;
  // Distance covered over the whole route, not the current segment; Update sets it to 0 for each
  // new command.
  float lengthDone = 0.0f;
  float length = 0.0f;
  float exponent = 1.0f;
  float speed = 0.0f;
  int32_t beginFrame = 0;

 private:
  std::deque<Command> commands_;
};

}  // namespace motion
