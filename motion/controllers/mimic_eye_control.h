// An eye: travels its frame variable along frame routes and lays blinks over it.
#pragma once

#include <cstdint>
#include <deque>

#include "motion/controllers/mimic_frame_path.h"

class rxbPropAccessor;

namespace motion {

class MimicEyeControl {
 public:
  struct Command {
    float target;
    float duration;
    float exponent;
  };

  // Set-up from the controller's entry object; draws the first blink interval.
  void ReadParam(const rxbPropAccessor &entry);
  void Set(bool append, float target, float duration, float exponent);
  // Travels as far as dt allows, blinks, and gives the blended frame.
  void Update(float dt, float *output);
  void Finish();

  const std::deque<Command> &commands() const { return commands_; }
  void ClearCommands() { commands_.clear(); }

  FrameRoute segments;
  MimicFramePath path;
  int32_t phase = 0;
  float frame = 0.0f;
  float target = 0.0f;
  float direction = 1.0f;
  float length = 0.0f;
  float lengthDone = 0.0f;
  float speed = 0.0f;
  float exponent = 1.0f;

  int32_t beginFrame = 0;
  int32_t endFrame = 0;
  int32_t blinkState = 0;
  float intervalMin = 0.0f;
  float intervalMax = 0.0f;
  float blinkFrameCount = 0.0f;
  float blinkTimer = 0.0f;
  float blinkFrame = 0.0f;
  bool blinkEnabled = false;

 private:
  void Travel(float dt);
  void Blink(float dt);
  float Blend(float v) const;
  float RandomInterval() const;

  std::deque<Command> commands_;
};

}  // namespace motion
