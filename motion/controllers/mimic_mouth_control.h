// A mouth: eases one value and reports a frame that only its bound variable changes.
#pragma once

#include <cstdint>
#include <deque>

class rxbPropAccessor;

namespace motion {

class MimicMouthControl {
 public:
  struct Command {
    float value;
    float duration;
    float exponent;
  };

  void ReadParam(const rxbPropAccessor &entry);
  void Set(bool append, float value, float duration, float exponent);
  void Update(float dt, float *frameOutput, float *valueOutput);

  const std::deque<Command> &commands() const { return commands_; }
  void ClearCommands() { commands_.clear(); }

  int32_t phase = 0;
  float value = 0.0f;
  float target = 0.0f;
  float tick = 0.0f;
  float speed = 0.0f;
  float exponent = 1.0f;
  float start = 0.0f;
  int32_t beginFrame = 0;

 private:
  std::deque<Command> commands_;
};

}  // namespace motion
