// The heap total of RXS2 values: bytes of live strings' text, octets' bytes, Array elements,
// member tables and objects, charged as they are made and given back as they go. A charge past
// the limit (`tRXSLimits::maxHeapBytes`) is refused with `eRXSHeapLimit`, a kind of
// std::bad_alloc, which the machine turns into its out-of-memory error at the script's place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace RXS {

class tRXSVariant;

class eRXSHeapLimit : public std::bad_alloc {
 public:
  const char *what() const noexcept override { return "RXS2 heap limit reached"; }
};

// Adds `bytes` to the total; past the limit nothing is added and eRXSHeapLimit is thrown.
void ChargeHeap(uint64_t bytes);
void UnchargeHeap(uint64_t bytes) noexcept;
// A script catch has received the out-of-memory error: the reserve its making used is closed.
void EndHeapLimitError() noexcept;
int64_t HeapBytesInUse();

// Memory from the global heap, charged to the total.
void *AllocateCharged(std::size_t bytes);
void FreeCharged(void *p, std::size_t bytes) noexcept;
// The same for a block that grows where it lies when it can (the C heap's own resize): made
// and let go of by these alone. A failed resize leaves the block as it was.
void *AllocateChargedResizable(std::size_t bytes);
void *ResizeCharged(void *p, std::size_t oldBytes, std::size_t newBytes);
void FreeChargedResizable(void *p, std::size_t bytes) noexcept;

// An allocator that charges what the container holds.
template <typename T>
struct tRXSChargedAllocator {
  using value_type = T;
  tRXSChargedAllocator() = default;
  template <typename U>
  tRXSChargedAllocator(const tRXSChargedAllocator<U> &) {}
  T *allocate(std::size_t n) {
    if (n > std::size_t(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T *>(AllocateCharged(n * sizeof(T)));
  }
  void deallocate(T *p, std::size_t n) noexcept { FreeCharged(p, n * sizeof(T)); }
  template <typename U>
  bool operator==(const tRXSChargedAllocator<U> &) const {
    return true;
  }
};


}  // namespace RXS
