// The port's logging entry point: tag and text into SDL's log (application category), which a
// running session routes into its session log.
#pragma once

#include <cstdarg>

namespace kestrin::platform::sdl {

// level 0..5 -> SDL priority level + 2; anything else information. A percent sign in the tag is
// printed literally.
void LogMessage(int level, const char *tag, const char *format, ...) __attribute__((format(printf, 3, 4)));
// The same with an argument list, passed on unchanged.
void LogMessageV(int level, const char *tag, const char *format, va_list args)
    __attribute__((format(printf, 3, 0)));

}  // namespace kestrin::platform::sdl
