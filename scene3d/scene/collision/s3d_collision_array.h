// The growable arrays of a collision set: 32-bit count and capacity; when full an array grows
// by half (rounded to eight) or to the next eight past what is needed, the new tail zeroed.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace MovenaGL {

template <class T>
struct S3DCollisionArray {
  static_assert(std::is_trivially_copyable_v<T>);
  T *items = nullptr;
  uint32_t count = 0;
  uint32_t capacity = 0;

  S3DCollisionArray() = default;
  S3DCollisionArray(const S3DCollisionArray &) = delete;
  S3DCollisionArray &operator=(const S3DCollisionArray &) = delete;
  ~S3DCollisionArray() { std::free(items); }

  bool Append(const T &item) {
    const uint64_t needed = uint64_t{count} + 1;
    if (needed > capacity) {
      // Sizes in 64 bits: the 32-bit rule would wrap near the top.
      uint64_t grown = (uint64_t{capacity} + capacity / 2 + 7) & ~uint64_t{7};
      if (grown < needed) grown = (uint64_t{count} & ~uint64_t{7}) + 8;
      if (grown > UINT32_MAX) grown = UINT32_MAX;
      if (grown < needed) return false;
      void *bigger = std::realloc(items, grown * sizeof(T));
      if (bigger == nullptr) return false;
      items = static_cast<T *>(bigger);
      std::memset(static_cast<void *>(items + capacity), 0, (grown - capacity) * sizeof(T));
      capacity = static_cast<uint32_t>(grown);
    }
    items[count++] = item;
    return true;
  }
};

}  // namespace MovenaGL
