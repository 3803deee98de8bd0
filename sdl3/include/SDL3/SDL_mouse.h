/* Mouse state, focus, capture and the cursor's visibility. */
#ifndef RUXAL_SDL3_SDL_MOUSE_H
#define RUXAL_SDL3_SDL_MOUSE_H

#include <SDL3/SDL_stdinc.h>
#include <SDL3/SDL_video.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Two values are set apart: 0 is SDL_GLOBAL_MOUSE_ID, for motion that SDL makes up itself, and
   0xFFFFFFFF is SDL_TOUCH_MOUSEID, for mouse events made from touch. */
typedef Uint32 SDL_MouseID;

typedef enum SDL_MouseWheelDirection {
  SDL_MOUSEWHEEL_NORMAL,
  SDL_MOUSEWHEEL_FLIPPED
} SDL_MouseWheelDirection;

typedef Uint32 SDL_MouseButtonFlags;

#define SDL_BUTTON_LEFT 1
#define SDL_BUTTON_MIDDLE 2
#define SDL_BUTTON_RIGHT 3
#define SDL_BUTTON_X1 4
#define SDL_BUTTON_X2 5

/* Button numbers start at 1 but bits at 0, hence the subtraction: SDL_BUTTON_RIGHT (3) gives 1u <<
   2 = 4. X must lie in 1 to 32, as other shift counts are undefined. */
#define SDL_BUTTON_MASK(X) (1u << ((X) - 1))
#define SDL_BUTTON_LMASK SDL_BUTTON_MASK(SDL_BUTTON_LEFT)
#define SDL_BUTTON_MMASK SDL_BUTTON_MASK(SDL_BUTTON_MIDDLE)
#define SDL_BUTTON_RMASK SDL_BUTTON_MASK(SDL_BUTTON_RIGHT)
#define SDL_BUTTON_X1MASK SDL_BUTTON_MASK(SDL_BUTTON_X1)
#define SDL_BUTTON_X2MASK SDL_BUTTON_MASK(SDL_BUTTON_X2)

bool SDL_HasMouse(void);
SDL_MouseID *SDL_GetMice(int *count);
const char *SDL_GetMouseNameForID(SDL_MouseID instance_id);
SDL_Window *SDL_GetMouseFocus(void);
SDL_MouseButtonFlags SDL_GetMouseState(float *x, float *y);
SDL_MouseButtonFlags SDL_GetGlobalMouseState(float *x, float *y);
/* Reading has a side effect: the motion gathered since the last call is returned and reset, so two
   callers would split it between them. */
SDL_MouseButtonFlags SDL_GetRelativeMouseState(float *x, float *y);
void SDL_WarpMouseInWindow(SDL_Window *window, float x, float y);
bool SDL_WarpMouseGlobal(float x, float y);
bool SDL_SetWindowRelativeMouseMode(SDL_Window *window, bool enabled);
bool SDL_GetWindowRelativeMouseMode(SDL_Window *window);
bool SDL_CaptureMouse(bool enabled);
bool SDL_ShowCursor(void);
bool SDL_HideCursor(void);
bool SDL_CursorVisible(void);

#ifdef __cplusplus
}
#endif

#endif
