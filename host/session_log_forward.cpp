#include <SDL3/SDL_log.h>

#include "host/engine_session.h"
#include "host/session_hooks.h"

namespace PDRuxalTez {

void SDLCALL ForwardSdlLog(void *user, int, SDL_LogPriority priority, const char *text) {
  auto *session = static_cast<EngineSession *>(user);
  if (session == nullptr || text == nullptr) return;
  try {
    const int level = priority >= SDL_LOG_PRIORITY_ERROR ? 2 : priority == SDL_LOG_PRIORITY_WARN ? 1 : 0;
    session->Log(level, text);
  } catch (...) {
  }
}

}  // namespace PDRuxalTez
