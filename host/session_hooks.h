// The session's functions that the SDL thread installs into SDL and the host drivers.
#pragma once

#include <SDL3/SDL_log.h>

struct SDL_Window;

namespace PDRuxalTez {

// Driver event pump: drains the session's input queue into SDL (SDL thread).
void PumpHostInput(void *session);
// Driver buffer swap: reads the frame back and publishes it (SDL thread, context current).
void OnFrameRendered(void *session, SDL_Window *window);
// SDL log output: into the session log.
void SDLCALL ForwardSdlLog(void *session, int category, SDL_LogPriority priority, const char *text);
// The lowest SDL priority the session log takes: information, or debug (with the lines a game
// writes by "Trace") when the environment variable RUXALTEZ_LOG_PRIORITY is "debug" (the test
// host's --log-priority debug sets it).
SDL_LogPriority SessionLogPriority();

}  // namespace PDRuxalTez
