// The growable pointer lists of the scene: 32-bit count and capacity; when full a list grows
// by half (rounded to eight) or to the next eight past what is needed, the new tail zeroed.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace MovenaGL {

template <class T>
struct ScenePointerList {
  T **items = nullptr;
  uint32_t count = 0;
  uint32_t capacity = 0;

  ScenePointerList() = default;
  ScenePointerList(const ScenePointerList &) = delete;
  ScenePointerList &operator=(const ScenePointerList &) = delete;
  ~ScenePointerList() { std::free(items); }

  // Room for needed entries; false when that cannot be had.
  bool Reserve(uint64_t needed) {
    if (needed <= capacity) return true;
    if (needed > UINT32_MAX) return false;
    uint64_t grown = (uint64_t{capacity} + capacity / 2 + 7) & ~uint64_t{7};
    if (grown < needed) grown = (needed + 7) & ~uint64_t{7};
    if (grown > UINT32_MAX) grown = UINT32_MAX;
    void *bigger = std::realloc(items, grown * sizeof(T *));
    if (bigger == nullptr) return false;
    items = static_cast<T **>(bigger);
    std::memset(items + capacity, 0, (grown - capacity) * sizeof(T *));
    capacity = static_cast<uint32_t>(grown);
    return true;
  }
  bool Append(T *item) {
    if (!Reserve(uint64_t{count} + 1)) return false;
    items[count++] = item;
    return true;
  }
  // Opens n null slots at min(index, count).
  bool InsertNullEntries(uint32_t index, uint32_t n) {
    if (index > count) index = count;
    if (!Reserve(uint64_t{count} + n)) return false;
    std::memmove(items + index + n, items + index, (count - index) * sizeof(T *));
    std::memset(items + index, 0, n * sizeof(T *));
    count += n;
    return true;
  }
  // Removes the first occurrence; false when absent.
  bool RemoveFirst(T *item) {
    for (uint32_t i = 0; i < count; ++i) {
      if (items[i] == item) {
        std::memmove(items + i, items + i + 1, (count - i - 1) * sizeof(T *));
        items[--count] = nullptr;
        return true;
      }
    }
    return false;
  }
  // Drops the null entries, keeping order.
  void Compact() {
    uint32_t kept = 0;
    for (uint32_t i = 0; i < count; ++i)
      if (items[i] != nullptr) items[kept++] = items[i];
    for (uint32_t i = kept; i < count; ++i) items[i] = nullptr;
    count = kept;
  }
  void Free() {
    std::free(items);
    items = nullptr;
    count = capacity = 0;
  }
};

}  // namespace MovenaGL
