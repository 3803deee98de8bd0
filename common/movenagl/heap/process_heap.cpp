/*
 * Publishes one page heap through an atomic pointer and routes the allocation hooks to it. Start
 * installs the heap, and end gives the hooks back and deletes the heap if nothing is in use. In
 * between, reallocation and freeing ask the heap whether it owns a block, so blocks from the C
 * library go back there.
 */
#include "common/movenagl/heap/process_heap.h"

#include <atomic>
#include <cstdlib>

#include "common/movenagl/heap/low_memory_handlers.h"
#include "system/platform/memory_hooks.h"
#include "system/platform/system_start.h"

namespace SSystem {

namespace {

std::atomic<SHeapMemory *> g_heap{nullptr};

bool OwnedByProcessHeap(const void *block) {
  SHeapMemory *heap = g_heap.load(std::memory_order_acquire);
  return heap != nullptr && heap->Owns(block);
}
void *ReallocateInProcessHeap(void *block, std::size_t bytes) {
  // There is no null check, so this is to be called for blocks that OwnedByProcessHeap has
  // accepted.
  return g_heap.load(std::memory_order_acquire)->Reallocate(block, bytes);
}
void FreeInProcessHeap(void *block) { g_heap.load(std::memory_order_acquire)->Free(block); }

const ForeignMemoryOwner kProcessHeapOwner{&OwnedByProcessHeap, &ReallocateInProcessHeap,
                                           &FreeInProcessHeap};

// Sanitizer and fuzz builds keep the C library, so the tools see every allocation.
constexpr bool KeepCLibrary() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#else
  return false;
#endif
#else
  return false;
#endif
}

// The constructor of the static object below fills in the start hooks during static
// initialisation; it stores two pointers and makes no heap yet.
struct HeapHookInstaller {
  HeapHookInstaller() {
    StartHooks.install_heap = &InitializeHeapMemory;
    StartHooks.remove_heap = &FinalizeHeapMemory;
  }
} g_heapHookInstaller;

}  // namespace

void InitializeHeapMemory() {
  if (KeepCLibrary()) return;
  SHeapMemory *heap = g_heap.load(std::memory_order_acquire);
  // A heap kept by an earlier FinalizeHeapMemory is taken up again. If none can be made, the hooks
  // stay as they are.
  if (heap == nullptr) {
    heap = SHeapMemory::Create();
    if (heap == nullptr) return;
    g_heap.store(heap, std::memory_order_release);
  }
  SetForeignMemoryOwner(&kProcessHeapOwner);
  AllocateMemory = &HeapAllocate;
  ReallocateMemory = &HeapReallocate;
  FreeMemory = &HeapFree;
}

void FinalizeHeapMemory() {
  // The hooks go back first, so that new requests no longer reach the heap while its used blocks
  // are counted.
  RestoreCLibraryMemoryHooks();
  RemoveAllLowMemoryHandlers();
  SHeapMemory *heap = g_heap.load(std::memory_order_acquire);
  if (heap == nullptr) return;
  uint64_t used = 0;
  if (!heap->CountUsedBlocks(&used) || used != 0) return;  // still held: stays mapped
  // The owner callbacks read g_heap without a check, so they are withdrawn before the pointer is
  // cleared.
  SetForeignMemoryOwner(nullptr);
  g_heap.store(nullptr, std::memory_order_release);
  delete heap;
}

SHeapMemory *GetHeapMemory() { return g_heap.load(std::memory_order_acquire); }

void *HeapAllocate(std::size_t size) {
  SHeapMemory *heap = g_heap.load(std::memory_order_acquire);
  // The C library serves requests only while there is no heap; a heap that fails returns null
  // without falling back.
  return heap != nullptr ? heap->Allocate(size, 0) : std::malloc(size);
}

void *HeapReallocate(void *address, std::size_t size) {
  SHeapMemory *heap = g_heap.load(std::memory_order_acquire);
  if (address == nullptr) return HeapAllocate(size);
  // Ownership decides, not the current hooks: a block made by malloc before the heap existed is
  // resized by realloc.
  if (heap != nullptr && heap->Owns(address)) return heap->Reallocate(address, size);
  return std::realloc(address, size);
}

void HeapFree(void *address) {
  if (address == nullptr) return;
  SHeapMemory *heap = g_heap.load(std::memory_order_acquire);
  if (heap != nullptr && heap->Owns(address)) {
    heap->Free(address);
  } else {
    std::free(address);
  }
}

}  // namespace SSystem
