/* Programs that do not enter through SDL's own main declare themselves ready here. */
#ifndef RUXAL_SDL3_SDL_MAIN_H
#define RUXAL_SDL3_SDL_MAIN_H

#include <SDL3/SDL_stdinc.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Marks SDL as started by a proper main and records the calling thread as SDL's main thread
   when none is recorded yet. */
void SDL_SetMainReady(void);

#ifdef __cplusplus
}
#endif

#endif
