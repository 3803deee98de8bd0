// Surfaces: creation over own or caller memory, locking, conversion and reference counting.
#include <SDL3/SDL_error.h>
#include <SDL3/SDL_surface.h>

#include <climits>
#include <cstddef>
#include <cstring>
#include <new>

#include "sdl3/src/surface/sdl_pixel_format.h"

// These checks pin the record's binary layout, because separately compiled code reads the fields
// at fixed offsets. They hold with 8-byte pointers, where four bytes of padding put `pixels` at
// 24.
static_assert(offsetof(SDL_Surface, flags) == 0);
static_assert(offsetof(SDL_Surface, format) == 4);
static_assert(offsetof(SDL_Surface, w) == 8);
static_assert(offsetof(SDL_Surface, h) == 12);
static_assert(offsetof(SDL_Surface, pitch) == 16);
static_assert(offsetof(SDL_Surface, pixels) == 24);
static_assert(offsetof(SDL_Surface, refcount) == 32);
static_assert(offsetof(SDL_Surface, reserved) == 40);
static_assert(sizeof(SDL_Surface) == 48);

namespace {

// The public record first, then what only the layer sees.
struct SurfaceImpl {
  // Must stay the first member: Impl casts a public surface pointer straight back to this struct.
  SDL_Surface surface;
  // Number of outstanding locks; SDL_SURFACE_LOCKED is set while it is above zero.
  int locks;
};

// Valid only for surfaces made by NewSurface; any other SDL_Surface has no lock count behind it.
SurfaceImpl *Impl(SDL_Surface *s) { return reinterpret_cast<SurfaceImpl *>(s); }

SDL_Surface *NewSurface(int width, int height, SDL_PixelFormat format, void *pixels, int pitch, SDL_SurfaceFlags flags) {
  // The braces zero the fields not assigned below, including the lock count.
  auto *impl = new (std::nothrow) SurfaceImpl{};
  if (!impl) {
    SDL_OutOfMemory();
    return nullptr;
  }
  impl->surface.flags = flags;
  impl->surface.format = format;
  impl->surface.w = width;
  impl->surface.h = height;
  impl->surface.pitch = pitch;
  impl->surface.pixels = pixels;
  impl->surface.refcount = 1;
  return &impl->surface;
}

bool CheckSize(int width, int height, SDL_PixelFormat format) {
  if (width < 0) return SDL_InvalidParamError("width");
  if (height < 0) return SDL_InvalidParamError("height");
  if (!sdl3::FindPixelLayout(format)) return SDL_SetError("Unsupported pixel format");
  return true;
}

}  // namespace

extern "C" {

SDL_Surface *SDL_CreateSurface(int width, int height, SDL_PixelFormat format) {
  if (!CheckSize(width, height, format)) return nullptr;
  // Rows padded to four bytes.
  const Sint64 row = static_cast<Sint64>(width) * sdl3::FindPixelLayout(format)->bytes;
  // Rounds up to a multiple of four: 5 pixels of 3 bytes make 15, stored as 16.
  const Sint64 pitch = (row + 3) & ~Sint64(3);
  if (pitch > INT_MAX) {
    SDL_SetError("Surface too large");
    return nullptr;
  }
  // Both factors are below 2^31, so the product cannot overflow 64 bits.
  const Uint64 bytes = static_cast<Uint64>(pitch) * static_cast<Uint64>(height);
  if (bytes > (Uint64(1) << 40)) {
    SDL_SetError("Surface too large");
    return nullptr;
  }
  void *pixels = nullptr;
  // A surface with no area keeps null pixels, which SDL_ConvertPixels accepts for an empty size.
  if (bytes > 0) {
    pixels = SDL_calloc(1, static_cast<size_t>(bytes));
    if (!pixels) {
      SDL_OutOfMemory();
      return nullptr;
    }
  }
  SDL_Surface *surface = NewSurface(width, height, format, pixels, static_cast<int>(pitch), 0);
  // NewSurface does not free the pixels when it fails, so they are released here.
  if (!surface) SDL_free(pixels);
  return surface;
}

SDL_Surface *SDL_CreateSurfaceFrom(int width, int height, SDL_PixelFormat format, void *pixels, int pitch) {
  if (!CheckSize(width, height, format)) return nullptr;
  const Sint64 row = static_cast<Sint64>(width) * sdl3::FindPixelLayout(format)->bytes;
  if (width > 0 && height > 0) {
    if (!pixels) {
      SDL_InvalidParamError("pixels");
      return nullptr;
    }
    if (pitch < row) {
      SDL_InvalidParamError("pitch");
      return nullptr;
    }
  }
  // The flag marks the memory as the caller's: it must outlive the surface, and SDL_DestroySurface
  // leaves it alone.
  return NewSurface(width, height, format, pixels, pitch, SDL_SURFACE_PREALLOCATED);
}

void SDL_DestroySurface(SDL_Surface *surface) {
  if (!surface) return;
  // Drops one reference; the memory goes only with the last one.
  if (--surface->refcount > 0) return;
  if (!(surface->flags & SDL_SURFACE_PREALLOCATED)) SDL_free(surface->pixels);
  delete Impl(surface);
}

bool SDL_LockSurface(SDL_Surface *surface) {
  if (!surface) return SDL_InvalidParamError("surface");
  // Locks nest, so each needs its own unlock. This is a plain counter and does not block other
  // threads.
  ++Impl(surface)->locks;
  surface->flags |= SDL_SURFACE_LOCKED;
  return true;
}

void SDL_UnlockSurface(SDL_Surface *surface) {
  // An unlock without a matching lock is ignored, which keeps the count from going negative.
  if (!surface || Impl(surface)->locks == 0) return;
  if (--Impl(surface)->locks == 0) surface->flags &= ~SDL_SURFACE_LOCKED;
}

SDL_Surface *SDL_ConvertSurface(SDL_Surface *surface, SDL_PixelFormat format) {
  if (!surface) {
    SDL_InvalidParamError("surface");
    return nullptr;
  }
  // The result is an independent surface with its own pixels and one reference; the source is
  // unchanged, and the caller destroys both.
  SDL_Surface *out = SDL_CreateSurface(surface->w, surface->h, format);
  if (!out) return nullptr;
  if (!SDL_ConvertPixels(surface->w, surface->h, surface->format, surface->pixels, surface->pitch, format, out->pixels,
                         out->pitch)) {
    SDL_DestroySurface(out);
    return nullptr;
  }
  return out;
}

}  // extern "C"
