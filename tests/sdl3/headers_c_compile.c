/* The public headers must stay usable from C: this file is compiled as C. */
#include <SDL3/SDL.h>
#include <SDL3/SDL_main.h>

int ruxal_sdl3_c_headers_log_priority_count(void);

int ruxal_sdl3_c_headers_log_priority_count(void) {
  SDL_DateTime dt;
  SDL_zero(dt);
  return (int)SDL_LOG_PRIORITY_COUNT + dt.year;
}
