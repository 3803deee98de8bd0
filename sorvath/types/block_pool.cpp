#include "sorvath/types/block_pool.h"

#include <cstdint>

namespace Sorvath {

namespace block_pool_detail {

constinit thread_local ThreadLists t_lists{};

}  // namespace block_pool_detail

namespace {

using namespace block_pool_detail;

struct ThreadListsCloser {
  ~ThreadListsCloser() {
    t_lists.bClosed = true;
    for (size_t i = 0; i < kClasses; ++i) {
      while (t_lists.heads[i] != nullptr) {
        FreeBlock *block = t_lists.heads[i];
        t_lists.heads[i] = block->pNext;
        ::operator delete(block);
      }
      t_lists.counts[i] = 0;
    }
  }
};

thread_local ThreadListsCloser t_closer;

}  // namespace

namespace block_pool_detail {

// Reached when the size is not pooled or the thread keeps no block of its class.
void *TakeBlockSlow(size_t size) {
  if (size == 0 || size > kGrain * kClasses) return ::operator new(size);
  const size_t c = ClassOf(size);
  // The first block this thread takes registers the closer that frees what it keeps.
  (void)&t_closer;
  return ::operator new((c + 1) * kGrain);
}

void GiveBlockSlow(void *block, size_t size) noexcept {
  if (block == nullptr) return;
  if (size == 0 || size > kGrain * kClasses) {
    ::operator delete(block);
    return;
  }
  const size_t c = ClassOf(size);
  ThreadLists &lists = t_lists;
  if (lists.bClosed || lists.counts[c] >= kMaxKept) {
    ::operator delete(block);
    return;
  }
  // A thread that only lets go still frees what it keeps when it ends.
  if (lists.counts[c] == 0) (void)&t_closer;
  auto *free = static_cast<FreeBlock *>(block);
  free->pNext = lists.heads[c];
  lists.heads[c] = free;
  ++lists.counts[c];
}

}  // namespace block_pool_detail

}  // namespace Sorvath
