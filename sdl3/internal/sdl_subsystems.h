// How SDL_Init reaches the subsystems that live in other parts of the layer.
#pragma once

#include <SDL3/SDL_stdinc.h>

// Audio: starts the driver named by the hint (or the first that works); false with the error set.
bool SDL_InitAudio(const char *driver_name);
void SDL_QuitAudio();
