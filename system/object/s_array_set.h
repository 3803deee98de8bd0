// A sorted array used as a set: ascending by the element's operator<, no two elements
// equivalent. The mesh editor keeps its point and face selections in it.
#pragma once

#include <cstdint>

#include "system/object/s_array.h"

namespace SSystem {

template <class T>
class SArraySet {
 public:
  uint32_t GetLength() const { return elements_.count; }
  const T &operator[](uint32_t index) const { return elements_.items[index]; }
  const T *GetData() const { return elements_.items; }

  // The place of the first element not below `value`.
  uint32_t LowerBound(const T &value) const {
    uint32_t low = 0, high = elements_.count;
    while (low < high) {
      const uint32_t middle = low + (high - low) / 2;
      if (elements_.items[middle] < value) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    return low;
  }

  // The index of the element equivalent to `value`, or -1.
  int64_t Find(const T &value) const {
    const uint32_t at = LowerBound(value);
    if (at < elements_.count && !(value < elements_.items[at])) return at;
    return -1;
  }
  bool Contains(const T &value) const { return Find(value) >= 0; }

  // Adds `value` unless an equivalent element is there; returns the element's index either
  // way, or -1 when the set cannot grow.
  int64_t Add(const T &value) {
    const uint32_t at = LowerBound(value);
    if (at < elements_.count && !(value < elements_.items[at])) return at;
    if (!elements_.InsertAt(at, value)) return -1;
    return at;
  }

  // Removes the element equivalent to `value`; false when there is none.
  bool Remove(const T &value) {
    const int64_t at = Find(value);
    if (at < 0) return false;
    elements_.RemoveBetween(static_cast<uint32_t>(at), 1);
    return true;
  }

  void RemoveBetween(uint32_t index, uint32_t n) { elements_.RemoveBetween(index, n); }
  void Clear() { elements_.count = 0; }
  void Free() { elements_.Free(); }

 private:
  SArray<T> elements_;
};

}  // namespace SSystem
