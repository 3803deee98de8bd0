// The engine's log goes through the SDL layer; a fuzz run would print a line for most inputs.
#pragma once

#include <SDL3/SDL_log.h>

namespace fuzz {

inline void QuietLog() {
  static const bool quiet = [] {
    SDL_SetLogOutputFunction([](void *, int, SDL_LogPriority, const char *) {}, nullptr);
    return true;
  }();
  (void)quiet;
}

}  // namespace fuzz
