// A vector value (1 to 4 components) that travels to its targets through a queue of commands.
#pragma once

#include <array>
#include <cstdint>
#include <deque>

namespace motion {

class MimicTween {
 public:
  struct Command {
    std::array<float, 3> values;
    float duration;
    float exponent;
  };

  explicit MimicTween(int32_t count);

  // A duration of 0 or less (or NaN) sets the values at once; otherwise the command is queued,
  // after emptying the queue unless `append`.
  void Set(const float *values, bool append, float duration, float exponent);
  // Advances by dt and copies the current value into `output` (may be null).
  void Update(float dt, float *output);
  void Finish();

  int32_t count() const { return count_; }
  const std::deque<Command> &commands() const { return commands_; }
  void ClearCommands() { commands_.clear(); }

  int32_t phase = 0;
  std::array<float, 4> frame{};
  std::array<float, 4> prev{};
  std::array<float, 4> target{};
  float exponent = 0.0f;
  float tick = 0.0f;
  float speed = 0.0f;

 private:
  std::deque<Command> commands_;
  int32_t count_;
};

}  // namespace motion
