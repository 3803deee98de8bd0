/* Basic types and memory functions of our SDL3-compatible layer. */
#ifndef RUXAL_SDL3_SDL_STDINC_H
#define RUXAL_SDL3_SDL_STDINC_H

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#define SDL_DECLSPEC
#define SDLCALL
#define SDL_PRINTF_FORMAT_STRING
/* n is the position of the format string, counted from 1. The arguments are checked from n + 1, so
   the variadic part must follow the format directly. */
#define SDL_PRINTF_VARARG_FUNC(n) __attribute__((format(printf, n, (n) + 1)))
/* The 0 is for functions that take a va_list: the compiler can check the format string but not the
   arguments. */
#define SDL_PRINTF_VARARG_FUNCV(n) __attribute__((format(printf, n, 0)))

#ifdef __cplusplus
extern "C" {
#endif

typedef int8_t Sint8;
typedef uint8_t Uint8;
typedef int16_t Sint16;
typedef uint16_t Uint16;
typedef int32_t Sint32;
typedef uint32_t Uint32;
typedef int64_t Sint64;
typedef uint64_t Uint64;

#define SDL_SINT64_C(c) INT64_C(c)
#define SDL_UINT64_C(c) UINT64_C(c)
#define SDL_MAX_SINT32 ((Sint32)0x7FFFFFFF)
/* Inverting every bit of the largest value gives the smallest, -2147483648, without writing a
   literal that does not fit in an int. */
#define SDL_MIN_SINT32 ((Sint32)(~0x7FFFFFFF))
#define SDL_MAX_UINT32 ((Uint32)0xFFFFFFFFu)
#define SDL_MAX_SINT64 SDL_SINT64_C(0x7FFFFFFFFFFFFFFF)
#define SDL_MAX_UINT64 SDL_UINT64_C(0xFFFFFFFFFFFFFFFF)

typedef Sint64 SDL_Time; /* nanoseconds since the Unix epoch */

/* A lands in the lowest byte, so 'R', 'I', 'F', 'F' gives 0x46464952 and lies in memory in reading
   order on a little-endian machine. The Uint8 cast stops a negative char from spreading its sign
   over the higher bytes. */
#define SDL_FOURCC(A, B, C, D) \
  ((((Uint32)(Uint8)(A)) << 0) | (((Uint32)(Uint8)(B)) << 8) | (((Uint32)(Uint8)(C)) << 16) | (((Uint32)(Uint8)(D)) << 24))

/* Works on true arrays only; on a pointer it divides the pointer's size by the element's. */
#define SDL_arraysize(array) (sizeof(array) / sizeof((array)[0]))
/* Like SDL_max and SDL_clamp, this evaluates an argument twice, so pass nothing with side effects
   such as i++. */
#define SDL_min(x, y) (((x) < (y)) ? (x) : (y))
#define SDL_max(x, y) (((x) > (y)) ? (x) : (y))
#define SDL_clamp(x, a, b) (((x) < (a)) ? (a) : (((x) > (b)) ? (b) : (x)))

#define SDL_MS_PER_SECOND 1000
#define SDL_US_PER_SECOND 1000000
#define SDL_NS_PER_SECOND 1000000000LL
#define SDL_NS_PER_MS 1000000
#define SDL_NS_PER_US 1000
#define SDL_SECONDS_TO_NS(S) (((Uint64)(S)) * SDL_NS_PER_SECOND)
/* Integer division drops the remainder: 1999999999 ns gives 1 second. */
#define SDL_NS_TO_SECONDS(NS) ((NS) / SDL_NS_PER_SECOND)
#define SDL_MS_TO_NS(MS) (((Uint64)(MS)) * SDL_NS_PER_MS)
#define SDL_NS_TO_MS(NS) ((NS) / SDL_NS_PER_MS)

void *SDL_malloc(size_t size);
void *SDL_calloc(size_t nmemb, size_t size);
void *SDL_realloc(void *mem, size_t size);
void SDL_free(void *mem);
char *SDL_strdup(const char *str);

/* Generic function pointer, as GL entry points are handed out. */
typedef void(SDLCALL *SDL_FunctionPointer)(void);

/* Takes the object itself, where SDL_zerop takes a pointer to it and SDL_zeroa an array. */
#define SDL_zero(x) __builtin_memset(&(x), 0, sizeof((x)))
#define SDL_zerop(x) __builtin_memset((x), 0, sizeof(*(x)))
/* An array passed as a function parameter is a pointer, so only the pointer's size would be
   cleared. */
#define SDL_zeroa(x) __builtin_memset((x), 0, sizeof((x)))

/* Environment objects: SDL_GetEnvironment() is made on first use from the process environment. */
typedef struct SDL_Environment SDL_Environment;

SDL_Environment *SDL_GetEnvironment(void);
SDL_Environment *SDL_CreateEnvironment(bool populated);
const char *SDL_GetEnvironmentVariable(SDL_Environment *env, const char *name);
char **SDL_GetEnvironmentVariables(SDL_Environment *env);
bool SDL_SetEnvironmentVariable(SDL_Environment *env, const char *name, const char *value, bool overwrite);
bool SDL_UnsetEnvironmentVariable(SDL_Environment *env, const char *name);
void SDL_DestroyEnvironment(SDL_Environment *env);
const char *SDL_getenv(const char *name);
const char *SDL_getenv_unsafe(const char *name);

#ifdef __cplusplus
}
#endif

#endif
