/* Mouse input as a driver reports it. */
#ifndef RUXAL_SDL3_INTERNAL_MOUSE_C_H
#define RUXAL_SDL3_INTERNAL_MOUSE_C_H

#include <SDL3/SDL_mouse.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The mouse ID of motion that SDL synthesizes itself (a mouse leaving a window, a warp). */
#define SDL_GLOBAL_MOUSE_ID 0

/* Announces or removes a mouse (SDL_EVENT_MOUSE_ADDED/REMOVED when send_event). */
void SDL_AddMouse(SDL_MouseID mouseID, const char *name, bool send_event);
void SDL_RemoveMouse(SDL_MouseID mouseID, bool send_event);

/* Moves the mouse focus: mouse-leave to the old window, mouse-enter to the new one, cursor
   refreshed. Nothing happens when the focus does not change. */
void SDL_SetMouseFocus(SDL_Window *window);

/* Absolute motion first applies SDL's focus rule: a point outside a window that does not
   capture the mouse takes the mouse focus away from it (after one motion of the global mouse
   to that point) and the motion itself is dropped; a point inside gives the window the focus.
   Motion that does not move the pointer is dropped. */
void SDL_SendMouseMotion(Uint64 timestamp, SDL_Window *window, SDL_MouseID mouseID, bool relative, float x, float y);

/* A button press or release at the current position; a press also applies the focus rule.
   Releases of buttons that are not down are dropped. */
void SDL_SendMouseButton(Uint64 timestamp, SDL_Window *window, SDL_MouseID mouseID, Uint8 button, bool down);

/* A wheel turn (positive y away from the user); gives the window the mouse focus. */
void SDL_SendMouseWheel(Uint64 timestamp, SDL_Window *window, SDL_MouseID mouseID, float x, float y,
                        SDL_MouseWheelDirection direction);

#ifdef __cplusplus
}
#endif

#endif
