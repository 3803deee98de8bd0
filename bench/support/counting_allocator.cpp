#include "bench/support/counting_allocator.h"

#include <malloc.h>

#include <cstddef>

extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *block, size_t size);
void __libc_free(void *block);
}

namespace {

// Local to the executable's own thread storage: reading it allocates nothing.
thread_local bool t_counting = false;
thread_local uint64_t t_count = 0;
thread_local int64_t t_liveBytes = 0;

inline void *Counted(void *block) {
  if (t_counting && block) {
    ++t_count;
    t_liveBytes += static_cast<int64_t>(malloc_usable_size(block));
  }
  return block;
}

inline void Uncount(void *block) {
  if (t_counting && block) t_liveBytes -= static_cast<int64_t>(malloc_usable_size(block));
}

}  // namespace

// operator new comes here through malloc, so it is counted too.
extern "C" void *malloc(size_t size) noexcept { return Counted(__libc_malloc(size)); }

extern "C" void *calloc(size_t count, size_t size) noexcept { return Counted(__libc_calloc(count, size)); }

extern "C" void *realloc(void *block, size_t size) noexcept {
  Uncount(block);
  void *moved = __libc_realloc(block, size);
  // A failed realloc leaves the old block in place.
  return Counted(moved != nullptr || size == 0 ? moved : block);
}

extern "C" void free(void *block) noexcept {
  Uncount(block);
  __libc_free(block);
}

namespace bench {

void StartCountingAllocations() {
  t_count = 0;
  t_liveBytes = 0;
  t_counting = true;
}

uint64_t StopCountingAllocations() {
  t_counting = false;
  return t_count;
}

int64_t CountedLiveBytes() { return t_liveBytes; }

}  // namespace bench
