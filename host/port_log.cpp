/*
 * Sends formatted messages to SDL's application log category, and in the other direction hands SDL
 * log text to the session given as the callback's user pointer.
 */
#include "host/port_log.h"

#include <SDL3/SDL_log.h>

#include <cstdarg>
#include <string>

#include "host/engine_session.h"
#include "host/session_hooks.h"

namespace kestrin::platform::sdl {

void LogMessage(int level, const char *tag, const char *format, ...) {
  std::string pattern;
  for (const char *p = tag ? tag : ""; *p; ++p) {
    pattern.push_back(*p);
    // The tag "50%" becomes "50%%" in the pattern and prints as "50%".
    if (*p == '%') pattern.push_back('%');  // a tag is text, never a format
  }
  pattern += ": ";
  pattern += format;
  // Levels 0 to 5 map to SDL's verbose to critical, so 3 is a warning; other levels count as info.
  const SDL_LogPriority priority =
      level >= 0 && level <= 5 ? static_cast<SDL_LogPriority>(level + 2) : SDL_LOG_PRIORITY_INFO;
  va_list ap;
  va_start(ap, format);
  SDL_LogMessageV(SDL_LOG_CATEGORY_APPLICATION, priority, pattern.c_str(), ap);
  va_end(ap);
}

}  // namespace kestrin::platform::sdl

namespace PDRuxalTez {

void SDLCALL ForwardSdlLog(void *user, int, SDL_LogPriority priority, const char *text) {
  auto *session = static_cast<EngineSession *>(user);
  if (session == nullptr || text == nullptr) return;
  // An exception must not unwind into SDL's C code, so a message that fails to log is dropped.
  try {
    const int level = priority >= SDL_LOG_PRIORITY_ERROR ? 2 : priority == SDL_LOG_PRIORITY_WARN ? 1 : 0;
    session->Log(level, text);
  } catch (...) {
  }
}

}  // namespace PDRuxalTez
