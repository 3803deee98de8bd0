// One queued host input record. Lives only inside the library.
#pragma once

#include <cstdint>
#include <string>

namespace PDRuxalTez {

enum InputEventType : std::int32_t {
  kInputPointerMove = 0,
  kInputMouseButton = 1,
  kInputWheel = 2,
  kInputKey = 3,
  kInputText = 4,
  kInputWindowCode = 5,
  kInputReleaseAll = 6,
};

struct InputEvent {
  std::int32_t type = 0;
  float x = 0.0f;
  float y = 0.0f;
  std::int32_t code = 0;  // button 1..5, scancode 1..511 or window code 0..4; compared unsigned
  bool down = false;
  std::string text;
};

}  // namespace PDRuxalTez
