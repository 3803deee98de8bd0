/* Touch devices and fingers. */
#ifndef RUXAL_SDL3_SDL_TOUCH_H
#define RUXAL_SDL3_SDL_TOUCH_H

#include <SDL3/SDL_stdinc.h>
#include <SDL3/SDL_mouse.h>

typedef Uint64 SDL_TouchID;
typedef Uint64 SDL_FingerID;

/* Mouse events synthesized from touch carry this mouse ID; touch events from a mouse carry
   SDL_MOUSE_TOUCHID. */
#define SDL_TOUCH_MOUSEID ((SDL_MouseID)-1)
#define SDL_MOUSE_TOUCHID ((SDL_TouchID)-1)

#endif
