/* Pixel buffers in memory, their conversion, and PNG reading and writing. */
#ifndef RUXAL_SDL3_SDL_SURFACE_H
#define RUXAL_SDL3_SDL_SURFACE_H

#include <SDL3/SDL_iostream.h>
#include <SDL3/SDL_pixels.h>
#include <SDL3/SDL_stdinc.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef Uint32 SDL_SurfaceFlags;

#define SDL_SURFACE_PREALLOCATED 0x00000001u /* pixels belong to the caller */
#define SDL_SURFACE_LOCK_NEEDED 0x00000002u  /* must be locked to reach the pixels */
#define SDL_SURFACE_LOCKED 0x00000004u       /* currently locked */
#define SDL_SURFACE_SIMD_ALIGNED 0x00000008u /* pixels are SIMD-aligned */

#define SDL_MUSTLOCK(S) (((S)->flags & SDL_SURFACE_LOCK_NEEDED) == SDL_SURFACE_LOCK_NEEDED)

typedef struct SDL_Surface {
  SDL_SurfaceFlags flags;
  SDL_PixelFormat format;
  int w;
  int h;
  int pitch; /* bytes from one row to the next */
  void *pixels;
  int refcount;
  void *reserved;
} SDL_Surface;

SDL_Surface *SDL_CreateSurface(int width, int height, SDL_PixelFormat format);
SDL_Surface *SDL_CreateSurfaceFrom(int width, int height, SDL_PixelFormat format, void *pixels, int pitch);
void SDL_DestroySurface(SDL_Surface *surface);
bool SDL_LockSurface(SDL_Surface *surface);
void SDL_UnlockSurface(SDL_Surface *surface);
SDL_Surface *SDL_ConvertSurface(SDL_Surface *surface, SDL_PixelFormat format);
/* Copies a block of pixels from one format to another. */
bool SDL_ConvertPixels(int width, int height, SDL_PixelFormat src_format, const void *src, int src_pitch,
                       SDL_PixelFormat dst_format, void *dst, int dst_pitch);

SDL_Surface *SDL_LoadPNG_IO(SDL_IOStream *src, bool closeio);
SDL_Surface *SDL_LoadPNG(const char *file);
bool SDL_SavePNG_IO(SDL_Surface *surface, SDL_IOStream *dst, bool closeio);
bool SDL_SavePNG(SDL_Surface *surface, const char *file);

#ifdef __cplusplus
}
#endif

#endif
