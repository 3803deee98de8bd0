/* Time since initialisation and delays. */
#ifndef RUXAL_SDL3_SDL_TIMER_H
#define RUXAL_SDL3_SDL_TIMER_H

#include <SDL3/SDL_stdinc.h>

#ifdef __cplusplus
extern "C" {
#endif

Uint64 SDL_GetTicks(void);
Uint64 SDL_GetTicksNS(void);
/* Has units of its own: divide the difference of two readings by SDL_GetPerformanceFrequency() to
   get seconds. */
Uint64 SDL_GetPerformanceCounter(void);
Uint64 SDL_GetPerformanceFrequency(void);
void SDL_Delay(Uint32 ms);
void SDL_DelayNS(Uint64 ns);

#ifdef __cplusplus
}
#endif

#endif
