/*
 * Hands a printf-style message and its arguments, gathered in a va_list, to SDL's log.
 */
#include "system/platform/trace.h"

#include <SDL3/SDL_log.h>

#include <cstdarg>

namespace SSystem {

void Trace(const char *format, ...) {
  va_list args;
  va_start(args, format);
  SDL_LogMessageV(SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_INFO, format, args);
  va_end(args);
}

}  // namespace SSystem
