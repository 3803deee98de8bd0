/*
 * Joins tag and format into one pattern and hands it to SDL with the arguments untouched. The
 * tag's percent signs are doubled, since one left single would consume an argument meant for the
 * caller's format: "50%" becomes "50%%: ".
 */
#include "system/platform/port_log.h"

#include <SDL3/SDL_log.h>

#include <cstdarg>
#include <string>

namespace kestrin::platform::sdl {

void LogMessage(int level, const char *tag, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  LogMessageV(level, tag, format, ap);
  va_end(ap);
}

void LogMessageV(int level, const char *tag, const char *format, va_list args) {
  std::string pattern;
  for (const char *p = tag ? tag : ""; *p; ++p) {
    pattern.push_back(*p);
    if (*p == '%') pattern.push_back('%');  // a tag is text, never a format
  }
  pattern += ": ";
  pattern += format;
  const SDL_LogPriority priority =
      level >= 0 && level <= 5 ? static_cast<SDL_LogPriority>(level + 2) : SDL_LOG_PRIORITY_INFO;
  SDL_LogMessageV(SDL_LOG_CATEGORY_APPLICATION, priority, pattern.c_str(), args);
}

}  // namespace kestrin::platform::sdl
