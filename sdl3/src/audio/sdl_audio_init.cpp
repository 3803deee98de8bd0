#include "sdl3/internal/sdl_subsystems.h"

// Placeholder until the audio subsystem lands.
bool SDL_InitAudio(const char *) { return true; }
void SDL_QuitAudio() {}
