/* Log messages with categories and priorities. */
#ifndef RUXAL_SDL3_SDL_LOG_H
#define RUXAL_SDL3_SDL_LOG_H

#include <SDL3/SDL_stdinc.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The reserved names hold numbers for later use, which keeps SDL_LOG_CATEGORY_CUSTOM at 19.
   Applications number their own categories from there up, and for that reason the functions below
   take the category as an int. */
typedef enum SDL_LogCategory {
  SDL_LOG_CATEGORY_APPLICATION,
  SDL_LOG_CATEGORY_ERROR,
  SDL_LOG_CATEGORY_ASSERT,
  SDL_LOG_CATEGORY_SYSTEM,
  SDL_LOG_CATEGORY_AUDIO,
  SDL_LOG_CATEGORY_VIDEO,
  SDL_LOG_CATEGORY_RENDER,
  SDL_LOG_CATEGORY_INPUT,
  SDL_LOG_CATEGORY_TEST,
  SDL_LOG_CATEGORY_GPU,
  SDL_LOG_CATEGORY_RESERVED2,
  SDL_LOG_CATEGORY_RESERVED3,
  SDL_LOG_CATEGORY_RESERVED4,
  SDL_LOG_CATEGORY_RESERVED5,
  SDL_LOG_CATEGORY_RESERVED6,
  SDL_LOG_CATEGORY_RESERVED7,
  SDL_LOG_CATEGORY_RESERVED8,
  SDL_LOG_CATEGORY_RESERVED9,
  SDL_LOG_CATEGORY_RESERVED10,
  SDL_LOG_CATEGORY_CUSTOM
} SDL_LogCategory;

/* Severity rises with the number, from 1 for trace to 7 for critical, so a threshold test is a
   simple comparison. SDL_LOG_PRIORITY_COUNT is 8 and includes the invalid entry 0, so an array of
   that size can be indexed directly by priority. */
typedef enum SDL_LogPriority {
  SDL_LOG_PRIORITY_INVALID,
  SDL_LOG_PRIORITY_TRACE,
  SDL_LOG_PRIORITY_VERBOSE,
  SDL_LOG_PRIORITY_DEBUG,
  SDL_LOG_PRIORITY_INFO,
  SDL_LOG_PRIORITY_WARN,
  SDL_LOG_PRIORITY_ERROR,
  SDL_LOG_PRIORITY_CRITICAL,
  SDL_LOG_PRIORITY_COUNT
} SDL_LogPriority;

/* Receives the finished message with its arguments already formatted in, so it must not be used as
   a format string again. */
typedef void(SDLCALL *SDL_LogOutputFunction)(void *userdata, int category, SDL_LogPriority priority, const char *message);

void SDL_SetLogPriorities(SDL_LogPriority priority);
void SDL_SetLogPriority(int category, SDL_LogPriority priority);
SDL_LogPriority SDL_GetLogPriority(int category);
void SDL_ResetLogPriorities(void);
bool SDL_SetLogPriorityPrefix(SDL_LogPriority priority, const char *prefix);

/* Takes no category or priority: it logs as application at info level. */
void SDL_Log(SDL_PRINTF_FORMAT_STRING const char *fmt, ...) SDL_PRINTF_VARARG_FUNC(1);
/* The number in the attribute is the position of the format string. It is 2 here as category comes
   first, and 3 for SDL_LogMessage; it must change with the parameters, or the compiler checks the
   wrong argument. */
void SDL_LogTrace(int category, SDL_PRINTF_FORMAT_STRING const char *fmt, ...) SDL_PRINTF_VARARG_FUNC(2);
void SDL_LogVerbose(int category, SDL_PRINTF_FORMAT_STRING const char *fmt, ...) SDL_PRINTF_VARARG_FUNC(2);
void SDL_LogDebug(int category, SDL_PRINTF_FORMAT_STRING const char *fmt, ...) SDL_PRINTF_VARARG_FUNC(2);
void SDL_LogInfo(int category, SDL_PRINTF_FORMAT_STRING const char *fmt, ...) SDL_PRINTF_VARARG_FUNC(2);
void SDL_LogWarn(int category, SDL_PRINTF_FORMAT_STRING const char *fmt, ...) SDL_PRINTF_VARARG_FUNC(2);
void SDL_LogError(int category, SDL_PRINTF_FORMAT_STRING const char *fmt, ...) SDL_PRINTF_VARARG_FUNC(2);
void SDL_LogCritical(int category, SDL_PRINTF_FORMAT_STRING const char *fmt, ...) SDL_PRINTF_VARARG_FUNC(2);
void SDL_LogMessage(int category, SDL_LogPriority priority, SDL_PRINTF_FORMAT_STRING const char *fmt, ...)
    SDL_PRINTF_VARARG_FUNC(3);
void SDL_LogMessageV(int category, SDL_LogPriority priority, SDL_PRINTF_FORMAT_STRING const char *fmt, va_list ap)
    SDL_PRINTF_VARARG_FUNCV(3);

SDL_LogOutputFunction SDL_GetDefaultLogOutputFunction(void);
/* Hands back the callback together with its userdata. Save both before setting a new function, so
   that the old one can be called or restored. */
void SDL_GetLogOutputFunction(SDL_LogOutputFunction *callback, void **userdata);
void SDL_SetLogOutputFunction(SDL_LogOutputFunction callback, void *userdata);

#ifdef __cplusplus
}
#endif

#endif
