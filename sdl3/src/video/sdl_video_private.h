// Layer-private helpers shared by the window and GL parts of the video subsystem.
#pragma once

#include "sdl3/internal/sdl_sysvideo.h"

namespace sdl3 {

// The built-in bootstrap list (null-terminated); the host video driver is its only entry.
extern const VideoBootStrap *const kVideoBootstraps[];

// Sets "Video subsystem has not been initialized" and returns false.
bool UninitializedVideo();
// True for a live window; otherwise sets the matching error ("Video subsystem has not been
// initialized" or "Invalid window") and returns false.
bool CheckWindow(SDL_Window *window);

// Per-thread current GL window and context, valid for the running device only.
void SetCurrentGL(SDL_Window *window, SDL_GLContext context);
SDL_Window *CurrentGLWindow();
SDL_GLContext CurrentGLContext();
// A new device starts with nothing current on any thread.
void ForgetCurrentGL();

}  // namespace sdl3
