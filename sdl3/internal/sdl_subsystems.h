// How SDL_Init reaches the subsystems that live in other parts of the layer.
#pragma once

#include <SDL3/SDL_stdinc.h>

// Audio: starts the driver named by the hint (or the first that works); false with the error set.
bool SDL_InitAudio(const char *driver_name);
void SDL_QuitAudio();

// Events: the queue, and the acceptance of main-thread callbacks; quitting cancels waiters.
bool SDL_InitEvents();
void SDL_QuitEvents();

// Video: the driver named by driver_name, else by the video-driver hint, else the first of the
// bootstrap list that starts; false with the error set ("%s not available", ...).
bool SDL_VideoInit(const char *driver_name);
void SDL_VideoQuit();
