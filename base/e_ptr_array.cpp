#include "base/e_ptr_array.h"

#include <algorithm>
#include <cstring>

#include "base/heap_block.h"

BSL_IMPLEMENT_RUNTIME_CLASS(EPtrArray, "EPtrArray", BSLObject)

EPtrArray::~EPtrArray() {
  BSLHeap::Free(storage_);
  storage_ = nullptr;
}

void** EPtrArray::ReallocBuffer(std::uint32_t n) {
  if (n < count_ && OwnsEntries()) DestroyEntriesDownTo(n);
  void* grown = BSLHeap::Reallocate(storage_, std::size_t{n} * sizeof(void*));
  if (grown == nullptr) return nullptr;
  storage_ = static_cast<void**>(grown);
  capacity_ = n;
  count_ = std::min(count_, n);
  return storage_;
}

void EPtrArray::FreeBuffer() {
  BSLHeap::Free(storage_);
  storage_ = nullptr;
  capacity_ = 0;
  // The entries went with the storage; a count without storage would point nowhere.
  count_ = 0;
}

bool EPtrArray::EnsureCapacity(std::uint32_t needed, std::uint32_t step) {
  if (storage_ != nullptr && capacity_ >= needed) return true;
  // The smallest multiple of the step above the needed length (a 32-bit remainder: both
  // fit, and the division is the slow part of a growth).
  const std::uint64_t target = std::uint64_t{needed} + step - needed % step;
  if (target > UINT32_MAX) return false;
  return ReallocBuffer(static_cast<std::uint32_t>(target)) != nullptr;
}

bool EPtrArray::SetLength(std::uint32_t n, std::uint32_t step) {
  if (step != 0) {
    growStep_ = step;
  } else {
    step = growStep_ != 0 ? growStep_ : std::max<std::uint32_t>(count_ / 2, 1);
  }
  // Dropped entries of an owning array are destroyed rather than leaked.
  if (n < count_ && OwnsEntries()) DestroyEntriesDownTo(n);
  if (!EnsureCapacity(n, step)) return false;
  if (n > count_) std::fill(storage_ + count_, storage_ + n, nullptr);
  count_ = n;
  return true;
}

void** EPtrArray::InsertGrowing(std::uint32_t index, void* p) {
  if (index == UINT32_MAX) return nullptr;
  const std::uint32_t length = index < count_ ? count_ + 1 : index + 1;
  if (length == 0) return nullptr;  // count was already at the limit
  const std::uint32_t step =
      growStep_ != 0 ? growStep_ : std::max<std::uint32_t>(count_ / 2, 1);
  if (!EnsureCapacity(length, step)) return nullptr;
  if (index >= count_) {
    // Appending, with nulls between the old end and p.
    std::fill(storage_ + count_, storage_ + index, nullptr);
  } else {
    std::memmove(storage_ + index + 1, storage_ + index, (count_ - index) * sizeof(void*));
  }
  storage_[index] = p;
  count_ = length;
  return storage_;
}

void EPtrArray::RemoveAt(std::uint32_t index, std::uint32_t n) {
  if (index >= count_ || n == 0) return;
  n = std::min(n, count_ - index);
  if (!OwnsEntries()) {
    std::memmove(storage_ + index, storage_ + index + n,
                 (count_ - index - n) * sizeof(void*));
    count_ -= n;
    return;
  }
  // One at a time from the end of the range: each entry leaves the array before its
  // destructor runs, which may change the array again.
  for (std::uint32_t k = n; k > 0; --k) {
    const std::uint32_t i = index + k - 1;
    if (i >= count_) continue;
    void* entry = storage_[i];
    std::memmove(storage_ + i, storage_ + i + 1, (count_ - i - 1) * sizeof(void*));
    --count_;
    if (entry != nullptr) DestroyEntry(entry);
  }
}

void EPtrArray::RemoveAll() {
  if (count_ != 0 && OwnsEntries()) DestroyEntriesDownTo(0);
  count_ = 0;
}

int EPtrArray::IndexOf(const void* p) const {
  for (std::uint32_t i = 0; i < count_; ++i) {
    if (storage_[i] == p) return static_cast<int>(i);
  }
  return -1;
}

void EPtrArray::DestroyEntry(void*) {}

void EPtrArray::DestroyEntriesDownTo(std::uint32_t first) {
  while (count_ > first) {
    const std::uint32_t i = count_ - 1;
    void* entry = storage_[i];
    storage_[i] = nullptr;
    count_ = i;
    if (entry != nullptr) DestroyEntry(entry);
  }
}
