// The growth rule of the graphics library's arrays: capacity + capacity / 2 rounded up to a
// multiple of 8, or the needed count rounded up to 8 when that is still too small; the new
// space is zero-filled. The memory comes from the allocation hooks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace MovenaGL {

// False (array untouched) when the memory cannot be had or passes 2 GiB.
bool mglGrowArrayBytes(void **items, uint32_t *capacity, uint64_t needed, std::size_t elementSize);

template <class T>
bool mglGrowArray(T **items, uint32_t *capacity, uint64_t needed) {
  void *data = *items;
  if (!mglGrowArrayBytes(&data, capacity, needed, sizeof(T))) return false;
  *items = static_cast<T *>(data);
  return true;
}

}  // namespace MovenaGL
