/* Keyboard state, key names and text input. */
#ifndef RUXAL_SDL3_SDL_KEYBOARD_H
#define RUXAL_SDL3_SDL_KEYBOARD_H

#include <SDL3/SDL_stdinc.h>
#include <SDL3/SDL_keycode.h>
#include <SDL3/SDL_properties.h>
#include <SDL3/SDL_scancode.h>
#include <SDL3/SDL_video.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef Uint32 SDL_KeyboardID;

bool SDL_HasKeyboard(void);
/* The caller frees the returned array with SDL_free; count receives the number of ids. */
SDL_KeyboardID *SDL_GetKeyboards(int *count);
const char *SDL_GetKeyboardNameForID(SDL_KeyboardID instance_id);
SDL_Window *SDL_GetKeyboardFocus(void);
/* Indexed by SDL_Scancode, not by keycode. The array belongs to the layer and must not be freed,
   and it changes as events are pumped. */
const bool *SDL_GetKeyboardState(int *numkeys);
void SDL_ResetKeyboard(void);
SDL_Keymod SDL_GetModState(void);
void SDL_SetModState(SDL_Keymod modstate);
SDL_Keycode SDL_GetKeyFromScancode(SDL_Scancode scancode, SDL_Keymod modstate, bool key_event);
SDL_Scancode SDL_GetScancodeFromKey(SDL_Keycode key, SDL_Keymod *modstate);

/* Text input is switched on per window. Text events arrive between this call and
   SDL_StopTextInput, while key events come either way. */
bool SDL_StartTextInput(SDL_Window *window);
bool SDL_StartTextInputWithProperties(SDL_Window *window, SDL_PropertiesID props);
bool SDL_TextInputActive(SDL_Window *window);
bool SDL_StopTextInput(SDL_Window *window);
bool SDL_ClearComposition(SDL_Window *window);
bool SDL_HasScreenKeyboardSupport(void);
bool SDL_ScreenKeyboardShown(SDL_Window *window);

#ifdef __cplusplus
}
#endif

#endif
