/*
 * Keeps the latest error text separately for each thread. The setters return false, so a failing
 * function can set its message and return in one statement.
 */
#include <SDL3/SDL_error.h>

#include <cstdio>
#include <string>

namespace {
thread_local std::string t_error;
}

extern "C" {

bool SDL_SetErrorV(const char *fmt, va_list ap) {
  if (!fmt) {
    t_error.clear();
    return false;
  }
  char buf[1024];
  va_list copy;
  // The first pass uses up the copy; ap stays unread for a second pass.
  va_copy(copy, ap);
  int n = std::vsnprintf(buf, sizeof buf, fmt, copy);
  va_end(copy);
  if (n < 0) {
    t_error.clear();
  } else if (static_cast<size_t>(n) < sizeof buf) {
    t_error.assign(buf, static_cast<size_t>(n));
  } else {
    // 1023 characters still fit in buf with the terminator; 1024 come here.
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(big.data(), big.size(), fmt, ap);
    big.resize(static_cast<size_t>(n));
    t_error = std::move(big);
  }
  return false;
}

bool SDL_SetError(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  SDL_SetErrorV(fmt, ap);
  va_end(ap);
  return false;
}

bool SDL_OutOfMemory(void) {
  t_error = "Out of memory";
  return false;
}

const char *SDL_GetError(void) { return t_error.c_str(); }

bool SDL_ClearError(void) {
  t_error.clear();
  return true;
}

}  // extern "C"
