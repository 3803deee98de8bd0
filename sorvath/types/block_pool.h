// Blocks of the compiler's many short-lived records (expression values, code points) kept for
// reuse on the thread that lets them go, so a compile does not pay the heap for each of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

namespace Sorvath {

namespace block_pool_detail {

constexpr size_t kGrain = 16;
constexpr size_t kClasses = 32;  // blocks up to 512 bytes
// What one size keeps at most: a burst of releases beyond it goes back to the heap.
constexpr uint32_t kMaxKept = 4096;

struct FreeBlock {
  FreeBlock *pNext;
};

// Trivially destructible, so it stays usable for releases that come after the thread's
// closer (static objects let go at exit): those then go straight to the heap.
struct ThreadLists {
  FreeBlock *heads[kClasses];
  uint32_t counts[kClasses];
  bool bClosed;
};

extern constinit thread_local ThreadLists t_lists;

constexpr size_t ClassOf(size_t size) { return (size + kGrain - 1) / kGrain - 1; }

void *TakeBlockSlow(size_t size);
void GiveBlockSlow(void *block, size_t size) noexcept;

}  // namespace block_pool_detail

// A block of at least `size` bytes; sizes past the pooled ones come from the heap. The kept
// block is taken in line: the size is known where a record is made, and a compile takes
// tens of thousands.
inline void *TakePoolBlock(size_t size) {
  using namespace block_pool_detail;
  if (size != 0 && size <= kGrain * kClasses) {
    const size_t c = ClassOf(size);
    ThreadLists &lists = t_lists;
    if (FreeBlock *block = lists.heads[c]) {
      lists.heads[c] = block->pNext;
      --lists.counts[c];
      return block;
    }
  }
  return TakeBlockSlow(size);
}

// Gives back a block taken with the same size.
inline void GivePoolBlock(void *block, size_t size) noexcept {
  using namespace block_pool_detail;
  if (block != nullptr && size != 0 && size <= kGrain * kClasses) {
    const size_t c = ClassOf(size);
    ThreadLists &lists = t_lists;
    // An empty list may still need the thread's closer, a full or closed one the heap.
    if (lists.counts[c] != 0 && lists.counts[c] < kMaxKept && !lists.bClosed) {
      auto *free = static_cast<FreeBlock *>(block);
      free->pNext = lists.heads[c];
      lists.heads[c] = free;
      ++lists.counts[c];
      return;
    }
  }
  GiveBlockSlow(block, size);
}

template <class T>
class PoolAllocator {
 public:
  using value_type = T;
  PoolAllocator() noexcept = default;
  template <class U>
  PoolAllocator(const PoolAllocator<U> &) noexcept {}  // NOLINT: rebinding is implicit
  T *allocate(size_t n) {
    if (n > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T *>(TakePoolBlock(n * sizeof(T)));
  }
  void deallocate(T *p, size_t n) noexcept { GivePoolBlock(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const PoolAllocator<U> &) const noexcept { return true; }
};

// std::make_shared for records that come and go by the thousand.
template <class T, class... Args>
std::shared_ptr<T> MakePooled(Args &&...args) {
  return std::allocate_shared<T>(PoolAllocator<T>(), std::forward<Args>(args)...);
}

}  // namespace Sorvath
