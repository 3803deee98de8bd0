// Layer-private start and stop of the keyboard and mouse state (the video subsystem owns them).
#pragma once

#include <SDL3/SDL_video.h>

namespace sdl3 {

void InitKeyboard();
void QuitKeyboard();  // forgets focus, keys, modifiers and keyboards without sending events
void InitMouse();
void QuitMouse();

// A window is going away: drop it from the keyboard and mouse focus (with their events).
void OnWindowGone(SDL_Window *window);

// Frees the event texts that the calling thread's earlier polls handed out.
void FreeThreadEventTexts();

}  // namespace sdl3
