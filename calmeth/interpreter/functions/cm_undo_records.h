// The records a compiled call or round keeps of the values it changed, to give them back when
// it cannot finish. Nearly every compiled store into a value from outside adds one, so adding
// is a few stores while there is room; making room is a call of its own, made as the last
// step, so that the common path saves no registers.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <type_traits>

namespace Calmeth {

template <class T>
class CMUndoRecords {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                "records are moved by their bytes");

 public:
  CMUndoRecords() = default;
  CMUndoRecords(const CMUndoRecords &) = delete;
  CMUndoRecords &operator=(const CMUndoRecords &) = delete;
  ~CMUndoRecords() { std::free(items_); }

  bool empty() const { return count_ == 0; }
  size_t size() const { return count_; }
  T &back() { return items_[count_ - 1]; }
  const T &back() const { return items_[count_ - 1]; }
  void clear() { count_ = 0; }

  // Appends the record; false (nothing added) when no room can be made.
  bool Push(const T &record) {
    if (count_ == capacity_) return GrowAndPush(record);
    items_[count_++] = record;
    return true;
  }

  std::reverse_iterator<T *> rbegin() { return std::reverse_iterator<T *>(items_ + count_); }
  std::reverse_iterator<T *> rend() { return std::reverse_iterator<T *>(items_); }
  T *begin() { return items_; }
  T *end() { return items_ + count_; }

 private:
  __attribute__((noinline)) bool GrowAndPush(const T &record) {
    const size_t capacity = capacity_ == 0 ? 64 : capacity_ * 2;
    // The record may not lie in the block being replaced: records are handed by value copies.
    const T copy = record;
    void *block = std::realloc(items_, capacity * sizeof(T));
    if (block == nullptr) return false;
    items_ = static_cast<T *>(block);
    capacity_ = capacity;
    items_[count_++] = copy;
    return true;
  }

  T *items_ = nullptr;
  size_t count_ = 0;
  size_t capacity_ = 0;
};

}  // namespace Calmeth
