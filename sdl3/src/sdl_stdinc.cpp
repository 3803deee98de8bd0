/*
 * Wraps the C heap so that a zero size requests one byte, which makes a null result mean failure;
 * resizing to zero therefore does not free the block.
 */
#include <SDL3/SDL_stdinc.h>

#include <cstdlib>
#include <cstring>

extern "C" {

void *SDL_malloc(size_t size) { return std::malloc(size ? size : 1); }

void *SDL_calloc(size_t nmemb, size_t size) {
  if (nmemb == 0 || size == 0) nmemb = size = 1;
  return std::calloc(nmemb, size);
}

void *SDL_realloc(void *mem, size_t size) { return std::realloc(mem, size ? size : 1); }

void SDL_free(void *mem) { std::free(mem); }

char *SDL_strdup(const char *str) {
  if (!str) return nullptr;
  size_t n = std::strlen(str) + 1;
  char *copy = static_cast<char *>(SDL_malloc(n));
  if (copy) std::memcpy(copy, str, n);
  return copy;
}

}  // extern "C"
