// Small heap blocks kept for reuse: each thread keeps a short list of freed blocks per size
// class (multiples of 16 bytes up to kLargestBlock), so that the many short-lived objects and
// buffers of a hot loop (the script compiler's type records and names) skip the C allocator.
// Every block is an ordinary malloc block of its class size, so realloc and free accept it.
// Sanitizer builds keep nothing, so that a use after free is still caught.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define BSL_SMALL_BLOCKS_KEPT 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define BSL_SMALL_BLOCKS_KEPT 0
#endif
#endif
#ifndef BSL_SMALL_BLOCKS_KEPT
#define BSL_SMALL_BLOCKS_KEPT 1
#endif

namespace BSLSmallBlocks {

inline constexpr std::size_t kLargestBlock = 256;
inline constexpr std::size_t kBlockGranule = 16;

// The size a block of `bytes` is allocated with: its class size, or `bytes` above the classes.
constexpr std::size_t BlockSize(std::size_t bytes) {
  if (bytes > kLargestBlock) return bytes;
  return bytes == 0 ? kBlockGranule : (bytes + kBlockGranule - 1) / kBlockGranule * kBlockGranule;
}

namespace detail {

inline constexpr std::size_t kClasses = kLargestBlock / kBlockGranule;
// Blocks kept per class and thread: enough for the nesting of one expression's records,
// little enough that an idle thread holds at most ~140 KB.
inline constexpr std::uint32_t kKeptPerClass = 64;

struct FreeBlock {
  FreeBlock* next;
};

// Plain data, so that it outlives every object with a destructor on its thread: frees that
// come after the thread's end has been handled go straight to the C allocator.
struct ThreadLists {
  FreeBlock* head[kClasses];
  std::uint32_t count[kClasses];
  std::uint8_t state;  // 0 not yet used, 1 keeping blocks, 2 the thread is ending
};

extern constinit thread_local ThreadLists tLists;

constexpr std::size_t ClassOf(std::size_t bytes) { return bytes == 0 ? 0 : (bytes - 1) / kBlockGranule; }

void* AllocateFresh(std::size_t bytes);
void FreeSlowly(void* block, std::size_t bytes);

}  // namespace detail

// A block of at least `bytes` bytes (BlockSize of them), 16-byte aligned; null on failure.
inline void* Allocate(std::size_t bytes) {
  if (BSL_SMALL_BLOCKS_KEPT && bytes <= kLargestBlock) {
    detail::ThreadLists& lists = detail::tLists;
    const std::size_t c = detail::ClassOf(bytes);
    if (detail::FreeBlock* block = lists.head[c]) {
      lists.head[c] = block->next;
      --lists.count[c];
      return block;
    }
  }
  return detail::AllocateFresh(bytes);
}

// Gives back a block from Allocate; `bytes` is the size asked for there (any size of the
// same class will do). Null does nothing.
inline void Free(void* block, std::size_t bytes) {
  if (BSL_SMALL_BLOCKS_KEPT && bytes <= kLargestBlock && block != nullptr) {
    detail::ThreadLists& lists = detail::tLists;
    const std::size_t c = detail::ClassOf(bytes);
    if (lists.state == 1 && lists.count[c] < detail::kKeptPerClass) {
      auto* kept = static_cast<detail::FreeBlock*>(block);
      kept->next = lists.head[c];
      lists.head[c] = kept;
      ++lists.count[c];
      return;
    }
  }
  detail::FreeSlowly(block, bytes);
}

// Frees the calling thread's kept blocks (a thread's end does it too).
void ReleaseThreadBlocks();
// False in sanitizer builds, which keep nothing.
bool KeepsBlocks();

}  // namespace BSLSmallBlocks
