#include <SDL3/SDL_error.h>
#include <SDL3/SDL_hints.h>

#include "sdl3/internal/sdl_subsystems.h"

bool SDL_VideoInit(const char *driver_name) {
  if (!driver_name) driver_name = SDL_GetHint(SDL_HINT_VIDEO_DRIVER);
  if (driver_name && *driver_name) return SDL_SetError("%s not available", driver_name);
  return SDL_SetError("No available video device");
}

void SDL_VideoQuit() {}
