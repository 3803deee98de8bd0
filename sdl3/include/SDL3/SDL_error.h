/* Per-thread error text. */
#ifndef RUXAL_SDL3_SDL_ERROR_H
#define RUXAL_SDL3_SDL_ERROR_H

#include <SDL3/SDL_stdinc.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Always returns false, so that a failing function can `return SDL_SetError(...)`. */
bool SDL_SetError(SDL_PRINTF_FORMAT_STRING const char *fmt, ...) SDL_PRINTF_VARARG_FUNC(1);
bool SDL_SetErrorV(SDL_PRINTF_FORMAT_STRING const char *fmt, va_list ap) SDL_PRINTF_VARARG_FUNCV(1);
bool SDL_OutOfMemory(void);
const char *SDL_GetError(void);
bool SDL_ClearError(void);

#define SDL_Unsupported() SDL_SetError("That operation is not supported")
#define SDL_InvalidParamError(param) SDL_SetError("Parameter '%s' is invalid", (param))

#ifdef __cplusplus
}
#endif

#endif
