// Blocks of the compiler's many short-lived records (expression values, code points) kept for
// reuse on the thread that lets them go, so a compile does not pay the heap for each of them.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

namespace Sorvath {

// A block of at least `size` bytes; sizes past the pooled ones come from the heap.
void *TakePoolBlock(size_t size);
// Gives back a block taken with the same size.
void GivePoolBlock(void *block, size_t size) noexcept;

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
