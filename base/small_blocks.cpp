#include "base/small_blocks.h"

#include <cstdint>
#include <cstdlib>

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
namespace {

constexpr std::size_t kClasses = kLargestBlock / kBlockGranule;
// Blocks kept per class and thread: enough for the nesting of one expression's records,
// little enough that an idle thread holds at most ~140 KB.
constexpr std::uint32_t kKeptPerClass = 64;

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

constinit thread_local ThreadLists tLists{};

void ReleaseAll(ThreadLists& lists) {
  for (std::size_t c = 0; c < kClasses; ++c) {
    while (FreeBlock* block = lists.head[c]) {
      lists.head[c] = block->next;
      std::free(block);
    }
    lists.count[c] = 0;
  }
}

struct ThreadEnd {
  ~ThreadEnd() {
    tLists.state = 2;
    ReleaseAll(tLists);
  }
};

// Whether this thread keeps blocks; the first call registers the release at its end.
bool Keeping() {
  if (tLists.state == 1) return true;
  if (tLists.state == 2) return false;
  static thread_local ThreadEnd end;
  (void)&end;
  tLists.state = 1;
  return true;
}

std::size_t ClassOf(std::size_t bytes) { return bytes == 0 ? 0 : (bytes - 1) / kBlockGranule; }

}  // namespace

void* Allocate(std::size_t bytes) {
  if (BSL_SMALL_BLOCKS_KEPT && bytes <= kLargestBlock && tLists.state == 1) {
    const std::size_t c = ClassOf(bytes);
    if (FreeBlock* block = tLists.head[c]) {
      tLists.head[c] = block->next;
      --tLists.count[c];
      return block;
    }
  }
  return std::malloc(BlockSize(bytes));
}

void Free(void* block, std::size_t bytes) {
  if (block == nullptr) return;
  if (BSL_SMALL_BLOCKS_KEPT && bytes <= kLargestBlock && Keeping()) {
    const std::size_t c = ClassOf(bytes);
    if (tLists.count[c] < kKeptPerClass) {
      auto* kept = static_cast<FreeBlock*>(block);
      kept->next = tLists.head[c];
      tLists.head[c] = kept;
      ++tLists.count[c];
      return;
    }
  }
  std::free(block);
}

void ReleaseThreadBlocks() { ReleaseAll(tLists); }

bool KeepsBlocks() { return BSL_SMALL_BLOCKS_KEPT != 0; }

}  // namespace BSLSmallBlocks
