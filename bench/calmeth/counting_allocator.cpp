#include "counting_allocator.h"

#include <cstddef>

extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *block, size_t size);
}

namespace {

// Local to the executable's own thread storage: reading it allocates nothing.
thread_local bool t_counting = false;
thread_local uint64_t t_count = 0;

inline void Count() {
  if (t_counting) ++t_count;
}

}  // namespace

// operator new comes here through malloc, so it is counted too; free needs no stand-in.
extern "C" void *malloc(size_t size) {
  Count();
  return __libc_malloc(size);
}

extern "C" void *calloc(size_t count, size_t size) {
  Count();
  return __libc_calloc(count, size);
}

extern "C" void *realloc(void *block, size_t size) {
  Count();
  return __libc_realloc(block, size);
}

namespace CalmethBench {

void StartCountingAllocations() {
  t_count = 0;
  t_counting = true;
}

uint64_t StopCountingAllocations() {
  t_counting = false;
  return t_count;
}

}  // namespace CalmethBench
