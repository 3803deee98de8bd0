/*
 * Replaces the global operator new and delete with malloc and free, and records the largest size
 * asked for while a probe is alive.
 */
#include "allocation_probe.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> watching{false};
std::atomic<size_t> largest{0};

// The size is noted before malloc runs, so a huge request that then fails still counts.
void *Allocate(size_t size) {
  if (watching.load(std::memory_order_relaxed)) {
    size_t seen = largest.load(std::memory_order_relaxed);
    // A failed exchange reloads seen: if 100 races with another thread's 200, seen becomes 200 and
    // the loop ends.
    while (size > seen && !largest.compare_exchange_weak(seen, size)) {
    }
  }
  // malloc(0) may return null, which would be taken here for exhausted memory.
  if (void *p = std::malloc(size != 0 ? size : 1)) return p;
  throw std::bad_alloc();
}

}  // namespace

void *operator new(size_t size) { return Allocate(size); }
void *operator new[](size_t size) { return Allocate(size); }
// The non-throwing forms too, so that every delete above frees what malloc gave.
void *operator new(size_t size, const std::nothrow_t &) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}
void *operator new[](size_t size, const std::nothrow_t &) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}
void operator delete(void *p, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, size_t) noexcept { std::free(p); }
void operator delete[](void *p, size_t) noexcept { std::free(p); }

namespace scene_test {

// Probes share these globals, so only one may live at a time; a second would reset the first's
// peak.
AllocationProbe::AllocationProbe() {
  largest.store(0);
  watching.store(true);
}
AllocationProbe::~AllocationProbe() { watching.store(false); }
size_t AllocationProbe::Largest() const { return largest.load(); }

}  // namespace scene_test
