/* The public headers and the driver interface must stay usable from C: this file is C. */
#include <SDL3/SDL.h>
#include <SDL3/SDL_main.h>

#include "sdl3/internal/sdl_sysvideo.h"

int ruxal_sdl3_c_headers_check(void);

int ruxal_sdl3_c_headers_check(void) {
  SDL_DateTime dt;
  SDL_Event event;
  SDL_VideoDevice device;
  SDL_zero(dt);
  SDL_zero(event);
  SDL_zero(device);
  return (int)SDL_LOG_PRIORITY_COUNT + dt.year + (int)event.type + device.num_displays;
}
