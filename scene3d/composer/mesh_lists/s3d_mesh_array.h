// A counted array of plain records whose capacity grows by half plus 7, in steps of 8, and
// never shrinks unless freed: the mesh editor's lists keep their blocks this way.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

namespace MovenaGL {

// The capacity that makes room for `needed` elements from `capacity`.
inline uint32_t S3DMeshArrayGrowth(uint32_t capacity, uint32_t needed) {
  const uint64_t grown = (static_cast<uint64_t>(capacity) + capacity / 2 + 7) & ~uint64_t{7};
  if (grown >= needed && grown <= UINT32_MAX) return static_cast<uint32_t>(grown);
  const uint64_t rounded = (static_cast<uint64_t>(needed) + 7) & ~uint64_t{7};
  return rounded <= UINT32_MAX ? static_cast<uint32_t>(rounded) : needed;
}

template <typename T>
class S3DMeshArray {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  S3DMeshArray() = default;
  S3DMeshArray(const S3DMeshArray &other) { *this = other; }
  S3DMeshArray &operator=(const S3DMeshArray &other) {
    if (this == &other) return *this;
    Free();
    if (other.capacity_ != 0) {
      block_ = std::make_unique<T[]>(other.capacity_);
      capacity_ = other.capacity_;
      count_ = other.count_;
      if (count_ != 0) std::memcpy(block_.get(), other.block_.get(), sizeof(T) * count_);
    }
    return *this;
  }

  uint32_t GetCount() const { return count_; }
  uint32_t GetCapacity() const { return capacity_; }
  bool HasBlock() const { return block_ != nullptr; }
  T *Data() { return block_.get(); }
  const T *Data() const { return block_.get(); }
  T &operator[](uint32_t i) { return block_[i]; }
  const T &operator[](uint32_t i) const { return block_[i]; }

  // Count = n; new elements are zero; the capacity only grows.
  void Resize(uint32_t n) {
    Reserve(n);
    if (n > count_) std::memset(static_cast<void *>(block_.get() + count_), 0, sizeof(T) * (n - count_));
    count_ = n;
  }
  void Append(const T &value) {
    Resize(count_ + 1);
    block_[count_ - 1] = value;
  }
  void Erase(uint32_t at, uint32_t n) {
    if (at >= count_) return;
    if (n > count_ - at) n = count_ - at;
    std::memmove(static_cast<void *>(block_.get() + at), block_.get() + at + n, sizeof(T) * (count_ - at - n));
    count_ -= n;
  }
  void Free() {
    block_.reset();
    count_ = capacity_ = 0;
  }
  // Copies the source's elements; an empty source frees the block, a larger source capacity
  // is taken over exactly.
  void AssignFrom(const S3DMeshArray &source) {
    if (source.count_ == 0) {
      Free();
      return;
    }
    if (capacity_ < source.capacity_) Reallocate(source.capacity_);
    count_ = source.count_;
    std::memcpy(static_cast<void *>(block_.get()), source.block_.get(), sizeof(T) * count_);
  }

 private:
  void Reserve(uint32_t n) {
    if (n > capacity_) Reallocate(S3DMeshArrayGrowth(capacity_, n));
  }
  void Reallocate(uint32_t capacity) {
    std::unique_ptr<T[]> grown = std::make_unique<T[]>(capacity);
    if (count_ != 0) std::memcpy(static_cast<void *>(grown.get()), block_.get(), sizeof(T) * count_);
    block_ = std::move(grown);
    capacity_ = capacity;
  }

  std::unique_ptr<T[]> block_;
  uint32_t count_ = 0;
  uint32_t capacity_ = 0;
};

}  // namespace MovenaGL
