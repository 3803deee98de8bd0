/* Path information and directory listing. */
#ifndef RUXAL_SDL3_SDL_FILESYSTEM_H
#define RUXAL_SDL3_SDL_FILESYSTEM_H

#include <SDL3/SDL_stdinc.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum SDL_PathType {
  SDL_PATHTYPE_NONE,      /* does not exist */
  SDL_PATHTYPE_FILE,      /* a regular file */
  SDL_PATHTYPE_DIRECTORY, /* a directory */
  SDL_PATHTYPE_OTHER      /* something else (device, socket, ...) */
} SDL_PathType;

typedef struct SDL_PathInfo {
  SDL_PathType type;
  Uint64 size;           /* bytes */
  SDL_Time create_time;  /* nanoseconds since the Unix epoch */
  SDL_Time modify_time;
  SDL_Time access_time;
} SDL_PathInfo;

typedef enum SDL_EnumerationResult {
  SDL_ENUM_CONTINUE, /* go on with the next entry */
  SDL_ENUM_SUCCESS,  /* stop; the enumeration succeeds */
  SDL_ENUM_FAILURE   /* stop; the enumeration fails */
} SDL_EnumerationResult;

/* `dirname` ends with a path separator; `fname` is the entry's name ("." and ".." are not
   reported). */
typedef SDL_EnumerationResult(SDLCALL *SDL_EnumerateDirectoryCallback)(void *userdata, const char *dirname,
                                                                      const char *fname);

bool SDL_EnumerateDirectory(const char *path, SDL_EnumerateDirectoryCallback callback, void *userdata);
bool SDL_GetPathInfo(const char *path, SDL_PathInfo *info);

#ifdef __cplusplus
}
#endif

#endif
