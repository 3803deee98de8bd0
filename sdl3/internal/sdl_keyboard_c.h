/* Keyboard input as a driver reports it. */
#ifndef RUXAL_SDL3_INTERNAL_KEYBOARD_C_H
#define RUXAL_SDL3_INTERNAL_KEYBOARD_C_H

#include <SDL3/SDL_keyboard.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Announces or removes a keyboard (SDL_EVENT_KEYBOARD_ADDED/REMOVED when send_event). */
void SDL_AddKeyboard(SDL_KeyboardID keyboardID, const char *name, bool send_event);
void SDL_RemoveKeyboard(SDL_KeyboardID keyboardID, bool send_event);

/* Moves the keyboard focus: focus lost to the old window, focus gained to the new one (text
   input of the windows stopped and started with it). Clearing the focus releases every held
   key first. "Invalid window" for a dead window. */
bool SDL_SetKeyboardFocus(SDL_Window *window);

/* A key press or release from hardware. Releases of keys not held and presses of held keys
   from the same source change nothing; a press of a held key is a repeat. Updates the
   modifier state (Shift, Ctrl, Alt, GUI held; Caps, Num and Scroll Lock toggled on press)
   and queues SDL_EVENT_KEY_DOWN/UP to the keyboard focus with the US keymap's key code.
   Returns whether an event was queued. */
bool SDL_SendKeyboardKey(Uint64 timestamp, SDL_KeyboardID keyboardID, int rawcode, SDL_Scancode scancode, bool down);

/* Typed text: dropped unless text input is active on the focused window, and dropped when it
   begins with a control character. */
void SDL_SendKeyboardText(const char *text);

#ifdef __cplusplus
}
#endif

#endif
