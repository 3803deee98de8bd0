/* Points and rectangles, in integer and floating-point form. */
#ifndef RUXAL_SDL3_SDL_RECT_H
#define RUXAL_SDL3_SDL_RECT_H

#include <SDL3/SDL_stdinc.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct SDL_Point {
  int x;
  int y;
} SDL_Point;

typedef struct SDL_FPoint {
  float x;
  float y;
} SDL_FPoint;

/* x and y are the top-left corner, and x + w lies just past the right edge: x 10 with w 5 covers
   columns 10 to 14. */
typedef struct SDL_Rect {
  int x, y;
  int w, h;
} SDL_Rect;

typedef struct SDL_FRect {
  float x;
  float y;
  float w;
  float h;
} SDL_FRect;

#ifdef __cplusplus
}
#endif

#endif
