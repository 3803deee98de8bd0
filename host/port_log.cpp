#include "host/port_log.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "host/engine_session.h"
#include "host/session_registry.h"

namespace kestrin::platform::sdl {

void LogMessage(int level, const char *tag, const char *format, ...) {
  char text[4096];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  std::string line = tag ? tag : "";
  line += ": ";
  line += text;
  // Session levels as SDL priorities level + 2 map onto them.
  const int priority = level >= 0 && level <= 5 ? level + 2 : 4;
  const int session_level = priority >= 6 ? 2 : priority == 5 ? 1 : 0;
  if (PDRuxalTez::EngineSession *s = PDRuxalTez::LiveSession()) s->Log(session_level, line);
}

}  // namespace kestrin::platform::sdl
