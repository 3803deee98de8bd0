/*
 * Sorts SDL's log lines into the session's three levels and picks the lowest priority that SDL
 * lets through.
 */
#include <SDL3/SDL_log.h>

#include <cstdlib>
#include <cstring>

#include "host/engine_session.h"
#include "host/session_hooks.h"

namespace PDRuxalTez {

void SDLCALL ForwardSdlLog(void *user, int, SDL_LogPriority priority, const char *text) {
  auto *session = static_cast<EngineSession *>(user);
  if (session == nullptr || text == nullptr) return;
  // SDL calls this from its own C code, so an exception from the log must not unwind out of here.
  try {
    const int level = priority >= SDL_LOG_PRIORITY_ERROR ? 2 : priority == SDL_LOG_PRIORITY_WARN ? 1 : 0;
    session->Log(level, text);
  } catch (...) {
  }
}

SDL_LogPriority SessionLogPriority() {
  const char *wanted = std::getenv("RUXALTEZ_LOG_PRIORITY");
  if (wanted != nullptr && std::strcmp(wanted, "debug") == 0) return SDL_LOG_PRIORITY_DEBUG;
  return SDL_LOG_PRIORITY_INFO;
}

}  // namespace PDRuxalTez
