// Growable arrays of the system library: {items, count, capacity} on the C heap, one growth
// rule for all of them. Plain templates without virtual operations.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace SSystem {

// The capacity an array of capacity `capacity` takes when it must hold `needed` elements:
// one and a half times plus 7, rounded down to a multiple of 8, or needed + 7 rounded down
// when that is still too small. 0 when the result does not fit in 32 bits.
inline uint32_t ArrayGrowCapacity(uint32_t capacity, uint64_t needed) {
  uint64_t next = (static_cast<uint64_t>(capacity) + capacity / 2 + 7) & ~uint64_t{7};
  if (next < needed) next = (needed + 7) & ~uint64_t{7};
  return next > UINT32_MAX ? 0 : static_cast<uint32_t>(next);
}

template <class T>
class SArray {
  static_assert(std::is_trivially_copyable_v<T>, "SArray moves its elements as raw bytes");

 public:
  T *items = nullptr;
  uint32_t count = 0;
  uint32_t capacity = 0;

  SArray() = default;
  SArray(const SArray &) = delete;
  SArray &operator=(const SArray &) = delete;
  SArray(SArray &&other) noexcept { Take(other); }
  SArray &operator=(SArray &&other) noexcept {
    if (this != &other) {
      Free();
      Take(other);
    }
    return *this;
  }
  ~SArray() { Free(); }

  uint32_t GetLength() const { return count; }
  T *GetData() { return items; }
  const T *GetData() const { return items; }
  T &operator[](uint32_t index) { return items[index]; }
  const T &operator[](uint32_t index) const { return items[index]; }

  // Makes room for `needed` elements by the growth rule; new slots are zeroed. False (array
  // unchanged) when the size cannot be represented or allocated.
  bool Reserve(uint64_t needed) {
    if (needed <= capacity) return true;
    uint32_t next = ArrayGrowCapacity(capacity, needed);
    return next != 0 && ReallocateExactly(next);
  }

  // Reallocates to exactly `newCapacity` elements (never below the count); new slots zeroed.
  bool ReallocateExactly(uint32_t newCapacity) {
    if (newCapacity < count) return false;
    if (newCapacity == capacity) return true;
    if (static_cast<uint64_t>(newCapacity) * sizeof(T) > SIZE_MAX / 2) return false;
    void *block = std::realloc(items, static_cast<size_t>(newCapacity) * sizeof(T));
    if (block == nullptr && newCapacity != 0) return false;
    items = static_cast<T *>(block);
    if (newCapacity > capacity) {
      std::memset(static_cast<void *>(items + capacity), 0,
                  static_cast<size_t>(newCapacity - capacity) * sizeof(T));
    }
    capacity = newCapacity;
    return true;
  }

  // Sets the count; growing zeroes the new elements.
  bool SetLength(uint32_t length) {
    if (length > count) {
      if (!Reserve(length)) return false;
      std::memset(static_cast<void *>(items + count), 0,
                  static_cast<size_t>(length - count) * sizeof(T));
    }
    count = length;
    return true;
  }

  // Appends one element; returns its index, or -1 when the array cannot grow.
  int64_t Add(const T &value) {
    if (!Reserve(static_cast<uint64_t>(count) + 1)) return -1;
    items[count] = value;
    return count++;
  }

  // Inserts one element before `index` (clamped to the count); false when it cannot grow.
  bool InsertAt(uint32_t index, const T &value) {
    if (!Reserve(static_cast<uint64_t>(count) + 1)) return false;
    if (index > count) index = count;
    std::memmove(static_cast<void *>(items + index + 1), items + index,
                 static_cast<size_t>(count - index) * sizeof(T));
    items[index] = value;
    ++count;
    return true;
  }

  // Opens `n` zeroed elements at min(index, count), moving the later ones up; an index past
  // the count appends. Not an overload of InsertAt: for integer arrays (index, n) would read
  // as one value. False, array unchanged, when the new count does not fit or cannot be had.
  bool InsertZeroed(uint64_t index, uint64_t n) {
    if (n == 0) return true;
    if (!Reserve(static_cast<uint64_t>(count) + n)) return false;
    const uint32_t at = index > count ? count : static_cast<uint32_t>(index);
    std::memmove(static_cast<void *>(items + at + n), items + at,
                 static_cast<size_t>(count - at) * sizeof(T));
    std::memset(static_cast<void *>(items + at), 0, static_cast<size_t>(n) * sizeof(T));
    count += static_cast<uint32_t>(n);
    return true;
  }

  // Removes [index, index + n), cut at the end; later elements move down.
  void RemoveBetween(uint32_t index, uint32_t n) {
    if (index >= count) return;
    if (n > count - index) n = count - index;
    std::memmove(static_cast<void *>(items + index), items + index + n,
                 static_cast<size_t>(count - index - n) * sizeof(T));
    count -= n;
  }

  // Frees the block; the array is empty and unallocated afterwards.
  void Free() {
    std::free(items);
    items = nullptr;
    count = 0;
    capacity = 0;
  }

 private:
  void Take(SArray &other) {
    items = other.items;
    count = other.count;
    capacity = other.capacity;
    other.items = nullptr;
    other.count = 0;
    other.capacity = 0;
  }
};

template <class T>
class SPointerArray : public SArray<T *> {};

// An array of pointers that owns its elements: removing an element deletes it. Null
// elements are allowed and skipped.
template <class T>
class SObjectArray : public SPointerArray<T> {
 public:
  SObjectArray() = default;
  SObjectArray(SObjectArray &&) noexcept = default;
  ~SObjectArray() { DeleteAll(); }

  void SetLength(uint32_t length) {
    if (length < this->count) {
      DeleteRange(length, this->count - length);
      this->count = length;
    } else {
      SArray<T *>::SetLength(length);
    }
  }

  void RemoveBetween(uint32_t index, uint32_t n) {
    if (index >= this->count) return;
    if (n > this->count - index) n = this->count - index;
    DeleteRange(index, n);
    SArray<T *>::RemoveBetween(index, n);
  }

  // Deletes every element and frees the pointer block.
  void DeleteAll() {
    DeleteRange(0, this->count);
    this->Free();
  }

 protected:
  void DeleteRange(uint32_t index, uint32_t n) {
    for (uint32_t i = index; i < index + n; ++i) {
      T *element = this->items[i];
      this->items[i] = nullptr;
      delete element;
    }
  }
};

}  // namespace SSystem
