#include "sdl3/internal/sdl_main_thread.h"
#include "sdl3/internal/sdl_subsystems.h"

bool SDL_InitEvents() {
  sdl3::AcceptMainThreadCallbacks();
  return true;
}

void SDL_QuitEvents() { sdl3::CancelMainThreadCallbacks(); }
