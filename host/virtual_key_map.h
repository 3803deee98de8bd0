// Windows virtual-key codes the host may send, and what they become in SDL.
#pragma once

#include <cstdint>

namespace PDRuxalTez {

struct MappedKey {
  bool is_button = false;  // true: mouse button in `code`; false: SDL scancode in `code`
  std::int32_t code = 0;
};

// False for a code the engine does not accept.
bool MapVirtualKey(std::uint32_t virtual_key, MappedKey *out);

}  // namespace PDRuxalTez
