#include "base/small_blocks.h"

#include <cstdlib>

namespace BSLSmallBlocks {
namespace detail {

constinit thread_local ThreadLists tLists{};

namespace {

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

}  // namespace

void* AllocateFresh(std::size_t bytes) { return std::malloc(BlockSize(bytes)); }

// The first free of a thread registers the release at its end; frees beyond a full list,
// above the classes or after the thread's end go to the C allocator.
void FreeSlowly(void* block, std::size_t bytes) {
  if (block == nullptr) return;
  if (BSL_SMALL_BLOCKS_KEPT && bytes <= kLargestBlock && tLists.state == 0) {
    static thread_local ThreadEnd end;
    (void)&end;
    tLists.state = 1;
    Free(block, bytes);
    return;
  }
  std::free(block);
}

}  // namespace detail

void ReleaseThreadBlocks() { detail::ReleaseAll(detail::tLists); }

bool KeepsBlocks() { return BSL_SMALL_BLOCKS_KEPT != 0; }

}  // namespace BSLSmallBlocks
