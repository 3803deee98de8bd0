/* Byte streams over files, memory and caller-supplied callbacks. */
#ifndef RUXAL_SDL3_SDL_IOSTREAM_H
#define RUXAL_SDL3_SDL_IOSTREAM_H

#include <SDL3/SDL_properties.h>
#include <SDL3/SDL_stdinc.h>

#ifdef __cplusplus
extern "C" {
#endif

#ifndef SDL_INIT_INTERFACE
#define SDL_INIT_INTERFACE(iface)               \
  do {                                          \
    SDL_zerop(iface);                           \
    (iface)->version = sizeof(*(iface));        \
  } while (0)
#endif

typedef enum SDL_IOStatus {
  SDL_IO_STATUS_READY,     /* no error, not at the end */
  SDL_IO_STATUS_ERROR,     /* read or write error */
  SDL_IO_STATUS_EOF,       /* end of the data */
  SDL_IO_STATUS_NOT_READY, /* non-blocking source has nothing yet */
  SDL_IO_STATUS_READONLY,  /* write to a read-only stream */
  SDL_IO_STATUS_WRITEONLY  /* read from a write-only stream */
} SDL_IOStatus;

typedef enum SDL_IOWhence {
  SDL_IO_SEEK_SET,
  SDL_IO_SEEK_CUR,
  SDL_IO_SEEK_END
} SDL_IOWhence;

/* The callbacks behind a stream made by SDL_OpenIO. Set `version` with SDL_INIT_INTERFACE. */
typedef struct SDL_IOStreamInterface {
  Uint32 version;
  Sint64(SDLCALL *size)(void *userdata);                                 /* total size or -1 */
  Sint64(SDLCALL *seek)(void *userdata, Sint64 offset, SDL_IOWhence whence); /* new offset or -1 */
  /* Reads up to `size` (> 0) bytes; on a short read it may set *status. */
  size_t(SDLCALL *read)(void *userdata, void *ptr, size_t size, SDL_IOStatus *status);
  /* Writes exactly `size` (> 0) bytes; on a short write it may set *status. */
  size_t(SDLCALL *write)(void *userdata, const void *ptr, size_t size, SDL_IOStatus *status);
  bool(SDLCALL *flush)(void *userdata, SDL_IOStatus *status);
  bool(SDLCALL *close)(void *userdata); /* frees userdata; false when a final flush failed */
} SDL_IOStreamInterface;

typedef struct SDL_IOStream SDL_IOStream;

SDL_IOStream *SDL_IOFromFile(const char *file, const char *mode);
SDL_IOStream *SDL_IOFromMem(void *mem, size_t size);
SDL_IOStream *SDL_IOFromConstMem(const void *mem, size_t size);

#define SDL_PROP_IOSTREAM_MEMORY_POINTER "SDL.iostream.memory.base"
#define SDL_PROP_IOSTREAM_MEMORY_SIZE_NUMBER "SDL.iostream.memory.size"

/* Grows as it is written. The memory property may be set to NULL to take the memory over
   (free it with SDL_free); otherwise closing the stream frees it. */
SDL_IOStream *SDL_IOFromDynamicMem(void);

#define SDL_PROP_IOSTREAM_DYNAMIC_MEMORY_POINTER "SDL.iostream.dynamic.memory"
#define SDL_PROP_IOSTREAM_DYNAMIC_CHUNKSIZE_NUMBER "SDL.iostream.dynamic.chunksize"

SDL_IOStream *SDL_OpenIO(const SDL_IOStreamInterface *iface, void *userdata);
bool SDL_CloseIO(SDL_IOStream *context);
SDL_PropertiesID SDL_GetIOProperties(SDL_IOStream *context);
SDL_IOStatus SDL_GetIOStatus(SDL_IOStream *context);
Sint64 SDL_GetIOSize(SDL_IOStream *context);
Sint64 SDL_SeekIO(SDL_IOStream *context, Sint64 offset, SDL_IOWhence whence);
Sint64 SDL_TellIO(SDL_IOStream *context);
size_t SDL_ReadIO(SDL_IOStream *context, void *ptr, size_t size);
size_t SDL_WriteIO(SDL_IOStream *context, const void *ptr, size_t size);
bool SDL_FlushIO(SDL_IOStream *context);

/* The whole rest of a stream in one SDL_malloc'd block with a terminating zero byte. */
void *SDL_LoadFile_IO(SDL_IOStream *src, size_t *datasize, bool closeio);
void *SDL_LoadFile(const char *file, size_t *datasize);

#ifdef __cplusplus
}
#endif

#endif
