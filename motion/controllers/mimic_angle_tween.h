// One angle in radians that turns the shorter way to its targets through a queue of commands.
#pragma once

#include <cstdint>
#include <deque>

namespace motion {

// Brings an angle into [0, 6.2832) by whole turns of 6.2832; a value that is not finite gives 0.
float WrapMimicAngle(float angle);

class MimicAngleTween {
 public:
  struct Command {
    float angle;
    float duration;
    float exponent;
  };

  void Set(float angle, bool append, float duration, float exponent);
  float Update(float dt);

  const std::deque<Command> &commands() const { return commands_; }
  void ClearCommands() { commands_.clear(); }

  int32_t phase = 0;
  float angle = 0.0f;
  float target = 0.0f;
  float start = 0.0f;
  float speed = 0.0f;
  float exponent = 0.0f;
  float tick = 0.0f;

 private:
  std::deque<Command> commands_;
};

}  // namespace motion
