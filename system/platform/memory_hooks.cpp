/*
 * Starts the hooks on malloc, realloc and free, and checks each block being resized or freed
 * against the registered foreign owner, so blocks from either source may be mixed.
 */
#include "system/platform/memory_hooks.h"

#include <atomic>
#include <cstdlib>

namespace SSystem {

AllocateMemoryHook AllocateMemory = &CLibraryAllocate;
ReallocateMemoryHook ReallocateMemory = &CLibraryReallocate;
FreeMemoryHook FreeMemory = &CLibraryFree;

namespace {
std::atomic<const ForeignMemoryOwner *> g_owner{nullptr};
}  // namespace

void *CLibraryAllocate(std::size_t bytes) { return std::malloc(bytes); }

void *CLibraryReallocate(void *block, std::size_t bytes) {
  const ForeignMemoryOwner *owner = g_owner.load(std::memory_order_acquire);
  if (block != nullptr && owner != nullptr && owner->owns(block)) {
    // The C library must not see a block it did not allocate, so the owner resizes it. A null
    // block skips this test and realloc allocates a new one.
    return owner->reallocate(block, bytes);
  }
  return std::realloc(block, bytes);
}

void CLibraryFree(void *block) {
  if (block == nullptr) return;
  const ForeignMemoryOwner *owner = g_owner.load(std::memory_order_acquire);
  if (owner != nullptr && owner->owns(block)) {
    owner->free(block);
    return;
  }
  std::free(block);
}

void SetForeignMemoryOwner(const ForeignMemoryOwner *owner) {
  // Release pairs with the acquire loads above: whoever sees the pointer also sees the filled-in
  // table.
  g_owner.store(owner, std::memory_order_release);
}

void RestoreCLibraryMemoryHooks() {
  AllocateMemory = &CLibraryAllocate;
  ReallocateMemory = &CLibraryReallocate;
  FreeMemory = &CLibraryFree;
}

}  // namespace SSystem
