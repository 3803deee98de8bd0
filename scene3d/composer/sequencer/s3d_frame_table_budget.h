// One budget for the frame tables of every track in the process. Each table is bounded on its
// own, but a small scene file with many tracks far apart could still take gigabytes; a track
// whose table would pass the budget evaluates without one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace MovenaGL {

constexpr uint64_t kFrameTableBudgetBytes = uint64_t{256} << 20;

// Bytes held by live frame tables.
uint64_t FrameTableBytesInUse();
// Whether a table of `bytes` more fits the budget.
bool FrameTableBudgetAllows(uint64_t bytes);
// Replaces the budget (tests); returns the previous one.
uint64_t SetFrameTableBudget(uint64_t bytes);

void ChargeFrameTableBytes(uint64_t bytes);
void RefundFrameTableBytes(uint64_t bytes);

// Counts what frame tables hold, whatever copies, rebuilds or frees them.
template <class T>
struct S3DFrameTableAllocator {
  using value_type = T;
  S3DFrameTableAllocator() = default;
  template <class U>
  S3DFrameTableAllocator(const S3DFrameTableAllocator<U> &) {}
  T *allocate(size_t n) {
    T *p = std::allocator<T>{}.allocate(n);
    ChargeFrameTableBytes(static_cast<uint64_t>(n) * sizeof(T));
    return p;
  }
  void deallocate(T *p, size_t n) {
    RefundFrameTableBytes(static_cast<uint64_t>(n) * sizeof(T));
    std::allocator<T>{}.deallocate(p, n);
  }
  template <class U>
  bool operator==(const S3DFrameTableAllocator<U> &) const {
    return true;
  }
};

}  // namespace MovenaGL
