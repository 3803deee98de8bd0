// PNG reading and writing for surfaces, on stb_image and stb_image_write (Debian's libstb,
// linked by sdl3/CMakeLists.txt; other parts of the engine that need stb use the same library).
#include <SDL3/SDL_error.h>
#include <SDL3/SDL_properties.h>
#include <SDL3/SDL_iostream.h>
#include <SDL3/SDL_surface.h>

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <climits>
#include <cstring>

#include "sdl3/src/io/sdl_replacing_file.h"

namespace {

constexpr Uint8 kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Decoding is refused beyond these, before any pixel memory is taken: a small file can claim a
// huge picture.
constexpr int kMaxSide = 32768;
constexpr Sint64 kMaxPixels = Sint64(1) << 26;

// Every chunk up to IEND lies inside the file. The decoder sizes its image-data buffer from the
// lengths the chunks state, before it reads them: a file of a hundred bytes could make it take
// gigabytes.
bool ChunksFitTheFile(const Uint8 *data, size_t size) {
  for (size_t at = sizeof kSignature; size - at >= 8;) {
    const Uint32 length = (Uint32(data[at]) << 24) | (Uint32(data[at + 1]) << 16) | (Uint32(data[at + 2]) << 8) |
                          Uint32(data[at + 3]);
    if (size - at < 12 || length > size - at - 12) return false;
    if (std::memcmp(data + at + 4, "IEND", 4) == 0) return true;
    at += 12 + static_cast<size_t>(length);
  }
  return true;
}

struct Writer {
  SDL_IOStream *dst;
  bool failed;
};

void WriteBlock(void *context, void *data, int size) {
  auto *w = static_cast<Writer *>(context);
  if (w->failed || size <= 0) return;
  if (SDL_WriteIO(w->dst, data, static_cast<size_t>(size)) != static_cast<size_t>(size)) w->failed = true;
}

}  // namespace

extern "C" {

SDL_Surface *SDL_LoadPNG_IO(SDL_IOStream *src, bool closeio) {
  if (!src) {
    SDL_InvalidParamError("src");
    return nullptr;
  }
  size_t size = 0;
  Uint8 *data = static_cast<Uint8 *>(SDL_LoadFile_IO(src, &size, closeio));
  if (!data) return nullptr;
  SDL_Surface *surface = nullptr;
  int w = 0, h = 0, comp = 0;
  if (size < sizeof kSignature || std::memcmp(data, kSignature, sizeof kSignature) != 0) {
    SDL_SetError("Not a PNG image");
  } else if (size > INT_MAX) {
    SDL_SetError("PNG image too large");
  } else if (!ChunksFitTheFile(data, size)) {
    SDL_SetError("PNG chunk runs past the end of the image");
  } else if (!stbi_info_from_memory(data, static_cast<int>(size), &w, &h, &comp)) {
    SDL_SetError("Couldn't read PNG header: %s", stbi_failure_reason());
  } else if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide || static_cast<Sint64>(w) * h > kMaxPixels) {
    SDL_SetError("PNG dimensions %dx%d exceed the limits", w, h);
  } else if (stbi_uc *pixels = stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &comp, 4)) {
    surface = SDL_CreateSurface(w, h, SDL_PIXELFORMAT_RGBA32);
    if (surface)
      for (int y = 0; y < h; ++y)
        std::memcpy(static_cast<Uint8 *>(surface->pixels) + static_cast<size_t>(y) * surface->pitch,
                    pixels + static_cast<size_t>(y) * w * 4, static_cast<size_t>(w) * 4);
    stbi_image_free(pixels);
  } else {
    SDL_SetError("Couldn't decode PNG: %s", stbi_failure_reason());
  }
  SDL_free(data);
  return surface;
}

SDL_Surface *SDL_LoadPNG(const char *file) {
  SDL_IOStream *src = SDL_IOFromFile(file, "rb");
  return src ? SDL_LoadPNG_IO(src, true) : nullptr;
}

bool SDL_SavePNG_IO(SDL_Surface *surface, SDL_IOStream *dst, bool closeio) {
  bool ok = false;
  SDL_Surface *rgba = nullptr;
  if (!surface) {
    SDL_InvalidParamError("surface");
  } else if (!dst) {
    SDL_InvalidParamError("dst");
  } else if (surface->w < 1 || surface->h < 1 || !surface->pixels) {
    SDL_SetError("Surface has no pixels to save");
  } else {
    // Formats with alpha are written as RGBA, the others as RGB.
    const bool alpha = SDL_ISPIXELFORMAT_ALPHA(surface->format);
    const SDL_PixelFormat format = alpha ? SDL_PIXELFORMAT_RGBA32 : SDL_PIXELFORMAT_RGB24;
    rgba = surface->format == format ? surface : SDL_ConvertSurface(surface, format);
    if (rgba) {
      Writer writer = {dst, false};
      if (!stbi_write_png_to_func(WriteBlock, &writer, rgba->w, rgba->h, alpha ? 4 : 3, rgba->pixels, rgba->pitch))
        SDL_SetError("PNG encoding failed");
      else if (!writer.failed)
        ok = true;
      else if (!*SDL_GetError())  // the stream's own reason stays when it gave one
        SDL_SetError("PNG output failed");
    }
  }
  if (rgba && rgba != surface) SDL_DestroySurface(rgba);
  if (closeio && dst && !SDL_CloseIO(dst)) ok = false;
  return ok;
}

// The whole image is encoded first and replaces the file only once it is down: a failed save
// (no pixels, a full disc) keeps the file's previous bytes.
bool SDL_SavePNG(SDL_Surface *surface, const char *file) {
  if (!file || !*file) return SDL_InvalidParamError("file");
  SDL_IOStream *encoded = SDL_IOFromDynamicMem();
  if (!encoded) return false;
  bool ok = SDL_SavePNG_IO(surface, encoded, false);
  if (ok) {
    const Sint64 size = SDL_GetIOSize(encoded);
    const void *bytes =
        SDL_GetPointerProperty(SDL_GetIOProperties(encoded), SDL_PROP_IOSTREAM_DYNAMIC_MEMORY_POINTER, nullptr);
    ok = size > 0 && bytes && SDL_ReplaceFileContents(file, bytes, static_cast<size_t>(size));
  }
  SDL_CloseIO(encoded);
  return ok;
}

}  // extern "C"
