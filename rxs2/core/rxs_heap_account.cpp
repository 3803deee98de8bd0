#include "rxs2/core/rxs_heap_account.h"

#include <atomic>

#include "rxs2/core/rxs_limits.h"

namespace RXS {

namespace {

std::atomic<int64_t> g_heapBytes{0};
// Once a charge is refused, the error on its way needs a little memory of its own (its message,
// the trace, the Exception object a catch receives): small charges may then pass the limit by
// up to the reserve, until a catch has the error or the total is a reserve below the limit.
constexpr uint64_t kErrorReserveBytes = uint64_t{1} << 20;
constexpr uint64_t kSmallChargeBytes = uint64_t{64} << 10;
thread_local bool t_errorOnItsWay = false;

}  // namespace

void ChargeHeap(uint64_t bytes) {
  const uint64_t limit = MaxHeapBytes();
  int64_t now = g_heapBytes.load(std::memory_order_relaxed);
  for (;;) {
    const bool fits = bytes <= limit && uint64_t(now) <= limit - bytes;
    const bool reserved = !fits && t_errorOnItsWay && bytes <= kSmallChargeBytes &&
                          uint64_t(now) + bytes <= limit + kErrorReserveBytes;
    if (!fits && !reserved) {
      t_errorOnItsWay = true;
      throw eRXSHeapLimit();
    }
    if (g_heapBytes.compare_exchange_weak(now, now + int64_t(bytes), std::memory_order_relaxed)) {
      if (fits && uint64_t(now) + bytes + kErrorReserveBytes <= limit) t_errorOnItsWay = false;
      return;
    }
  }
}

void EndHeapLimitError() noexcept { t_errorOnItsWay = false; }

void UnchargeHeap(uint64_t bytes) noexcept { g_heapBytes.fetch_sub(int64_t(bytes), std::memory_order_relaxed); }

int64_t HeapBytesInUse() { return g_heapBytes.load(std::memory_order_relaxed); }

void *AllocateCharged(std::size_t bytes) {
  ChargeHeap(bytes);
  try {
    return ::operator new(bytes);
  } catch (...) {
    UnchargeHeap(bytes);
    throw;
  }
}

void FreeCharged(void *p, std::size_t bytes) noexcept {
  if (!p) return;
  UnchargeHeap(bytes);
  ::operator delete(p);
}

}  // namespace RXS
