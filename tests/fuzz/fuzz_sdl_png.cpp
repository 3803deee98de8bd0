// fuzz-libs: ruxal_sdl3
// The PNG reader of the SDL layer's surfaces, fed arbitrary bytes (game images are untrusted).
#include <SDL3/SDL_iostream.h>
#include <SDL3/SDL_surface.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  SDL_IOStream *src = SDL_IOFromConstMem(data, size);
  if (!src) return 0;
  SDL_Surface *surface = SDL_LoadPNG_IO(src, true);
  if (surface) {
    SDL_DestroySurface(SDL_ConvertSurface(surface, SDL_PIXELFORMAT_XRGB8888));
    SDL_DestroySurface(surface);
  }
  return 0;
}
