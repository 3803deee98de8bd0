// An allocator over the blocks the thread keeps by size class (Object's new and delete), for
// the small vectors that come and go with objects: an instance's data bytes, its elements.
#pragma once

#include <cstddef>

#include "sorvath/objects/object.h"

namespace Sorvath {

template <class T>
struct LObjectListAllocator {
  using value_type = T;
  LObjectListAllocator() = default;
  template <class U>
  LObjectListAllocator(const LObjectListAllocator<U> &) {}  // NOLINT: rebinding converts implicitly
  T *allocate(std::size_t n) { return static_cast<T *>(Object::operator new(n * sizeof(T))); }
  void deallocate(T *block, std::size_t n) noexcept { Object::operator delete(block, n * sizeof(T)); }
  template <class U>
  bool operator==(const LObjectListAllocator<U> &) const {
    return true;
  }
};

}  // namespace Sorvath
