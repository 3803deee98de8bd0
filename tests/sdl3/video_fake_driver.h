// A video driver for tests: one 1920x1080 display, keyboard 1 and mouse 1, windows and GL
// contexts that only record what SDL asked of them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "sdl3/internal/sdl_sysvideo.h"

namespace fakevideo {

struct Context {
  int major = 0;
  int minor = 0;
  SDL_GLContext shared_with = nullptr;
};

struct Record {
  int make_current_calls = 0;
  int swap_calls = 0;
  int destroy_context_calls = 0;
  bool destroyed_while_current = false;  // a context reached GL_DestroyContext while current
  SDL_Window *driver_window = nullptr;   // what the driver last made current
  SDL_GLContext driver_context = nullptr;
  int swap_interval = 0;
  std::vector<std::string> calls;        // slot names in call order
  std::function<void()> on_pump;         // run by PumpEvents
};

// The record of the running fake driver (reset by each device the bootstrap creates).
Record &Driver();

// Installs the fake bootstrap as the only video driver, named "fake".
void Install();
// Restores the built-in bootstrap list.
void Uninstall();

}  // namespace fakevideo
