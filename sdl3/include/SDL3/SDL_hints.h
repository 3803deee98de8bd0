/* Configuration hints: named string values with a priority, overridable from the environment. */
#ifndef RUXAL_SDL3_SDL_HINTS_H
#define RUXAL_SDL3_SDL_HINTS_H

#include <SDL3/SDL_stdinc.h>

#ifdef __cplusplus
extern "C" {
#endif

/* These names double as environment variable names, so changing a string also changes what users
   must set. */
#define SDL_HINT_VIDEO_DRIVER "SDL_VIDEO_DRIVER"
#define SDL_HINT_AUDIO_DRIVER "SDL_AUDIO_DRIVER"
#define SDL_HINT_MOUSE_TOUCH_EVENTS "SDL_MOUSE_TOUCH_EVENTS"
#define SDL_HINT_TOUCH_MOUSE_EVENTS "SDL_TOUCH_MOUSE_EVENTS"
#define SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE "SDL_QUIT_ON_LAST_WINDOW_CLOSE"

/* Ordered from weakest to strongest, so priorities can be compared as numbers; a value set at a
   weaker priority does not replace a stronger one. */
typedef enum SDL_HintPriority {
  SDL_HINT_DEFAULT,
  SDL_HINT_NORMAL,
  SDL_HINT_OVERRIDE
} SDL_HintPriority;

typedef void(SDLCALL *SDL_HintCallback)(void *userdata, const char *name, const char *oldValue, const char *newValue);

bool SDL_SetHintWithPriority(const char *name, const char *value, SDL_HintPriority priority);
bool SDL_SetHint(const char *name, const char *value);
bool SDL_ResetHint(const char *name);
void SDL_ResetHints(void);
const char *SDL_GetHint(const char *name);
bool SDL_GetHintBoolean(const char *name, bool default_value);
bool SDL_AddHintCallback(const char *name, SDL_HintCallback callback, void *userdata);
/* The callback and userdata must both match those given to SDL_AddHintCallback, as one function
   may be registered several times with different data. */
void SDL_RemoveHintCallback(const char *name, SDL_HintCallback callback, void *userdata);

#ifdef __cplusplus
}
#endif

#endif
