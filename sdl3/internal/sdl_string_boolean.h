// How the layer reads a boolean written as text ("0" and "false" are false).
#pragma once

namespace sdl3 {

// An empty or null text gives the default.
bool GetStringBoolean(const char *value, bool default_value);

}  // namespace sdl3
