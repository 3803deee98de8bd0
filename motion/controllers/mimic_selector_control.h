// A selector: one chosen option drives its tween toward "onValue", every other toward
// "offValue"; the controller reports the chosen index.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

namespace motion {

class MimicTween;

class MimicSelectorControl {
 public:
  struct Command {
    float option;
    float duration;
    float exponent;
  };
  struct Option {
    MimicTween *tween;  // not owned; may be null
    float offValue;
    float onValue;
  };

  void Select(int32_t option, float duration, float exponent);
  void Set(bool append, float option, float duration, float exponent);
  void Update(float dt, float *output);
  void Finish();

  const std::deque<Command> &commands() const { return commands_; }
  void ClearCommands() { commands_.clear(); }

  int32_t phase = 0;
  int32_t selected = 0;
  float speed = 0.0f;
  float tick = 0.0f;
  std::vector<Option> options;

 private:
  std::deque<Command> commands_;
};

}  // namespace motion
