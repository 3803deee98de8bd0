#include "rxs2/core/rxs_heap_account.h"

#include <atomic>
#include <cstdlib>

#include "rxs2/core/rxs_hot_code.h"
#include "rxs2/core/rxs_limits.h"

namespace RXS {

namespace {

std::atomic<int64_t> g_heapBytes{0};
// Once a charge is refused, the error on its way needs a little memory of its own (its message,
// the trace, the Exception object a catch receives): small charges may then pass the limit by
// up to the reserve, until a catch has the error or the total is a reserve below the limit.
constexpr uint64_t kErrorReserveBytes = uint64_t{1} << 20;
constexpr uint64_t kSmallChargeBytes = uint64_t{64} << 10;
// Each thread takes the total in steps of a few kilobytes and charges its small values against
// what it took, so that making and dropping an object changes the shared total rarely. What a
// thread holds counts as in use: the limit is reached no later than without it, and a thread
// alone sees its exact total.
constexpr int64_t kCreditBytes = int64_t{16} << 10;

struct tHeapCredit {
  int64_t bytes;
  bool errorOnItsWay;
  // The credit goes back when the thread ends; after that (values a thread's last destructors
  // let go of) the thread charges the total directly.
  bool returnsAtExit;
  bool ended;
};
thread_local tHeapCredit t_credit{0, false, false, false};

struct tCreditReturn {
  ~tCreditReturn() {
    if (t_credit.bytes) g_heapBytes.fetch_sub(t_credit.bytes, std::memory_order_relaxed);
    t_credit.bytes = 0;
    t_credit.returnsAtExit = false;
    t_credit.ended = true;
  }
};
thread_local tCreditReturn t_creditReturn;

// The exact charge of `bytes` against the total, the limit and the reserve applied.
void ChargeTotal(uint64_t bytes) {
  const uint64_t limit = MaxHeapBytes();
  int64_t now = g_heapBytes.load(std::memory_order_relaxed);
  for (;;) {
    const bool fits = bytes <= limit && uint64_t(now) <= limit - bytes;
    const bool reserved = !fits && t_credit.errorOnItsWay && bytes <= kSmallChargeBytes &&
                          uint64_t(now) + bytes <= limit + kErrorReserveBytes;
    if (!fits && !reserved) {
      t_credit.errorOnItsWay = true;
      throw eRXSHeapLimit();
    }
    if (g_heapBytes.compare_exchange_weak(now, now + int64_t(bytes), std::memory_order_relaxed)) {
      if (fits && uint64_t(now) + bytes + kErrorReserveBytes <= limit) t_credit.errorOnItsWay = false;
      return;
    }
  }
}

// Takes what `bytes` needs beyond the credit (less than it) and a fresh credit with it, while
// that leaves the total a reserve below the limit; false when it would not.
bool TakeCredit(uint64_t bytes) {
  if (bytes > kSmallChargeBytes || t_credit.ended) return false;
  const uint64_t limit = MaxHeapBytes();
  const uint64_t taken = bytes - uint64_t(t_credit.bytes) + uint64_t(kCreditBytes);
  int64_t now = g_heapBytes.load(std::memory_order_relaxed);
  for (;;) {
    if (uint64_t(now) > limit || limit - uint64_t(now) < taken + kErrorReserveBytes) return false;
    if (g_heapBytes.compare_exchange_weak(now, now + int64_t(taken), std::memory_order_relaxed)) break;
  }
  if (!t_credit.returnsAtExit) {
    t_credit.returnsAtExit = true;
    (void)&t_creditReturn;
  }
  t_credit.bytes = kCreditBytes;
  t_credit.errorOnItsWay = false;
  return true;
}

}  // namespace

RXS_HOT_CODE void ChargeHeap(uint64_t bytes) {
  tHeapCredit &credit = t_credit;
  if (bytes <= uint64_t(credit.bytes) && !credit.errorOnItsWay) [[likely]] {
    // The limit as the exact total sees it: what the others took ahead counts, this thread's
    // own credit does not.
    const int64_t inUse = g_heapBytes.load(std::memory_order_relaxed) - credit.bytes;
    if (uint64_t(inUse) + bytes <= MaxHeapBytes()) {
      credit.bytes -= int64_t(bytes);
      return;
    }
  } else if (!credit.errorOnItsWay && TakeCredit(bytes)) {
    return;
  }
  // Near the limit the charge is exact: the credit goes back first.
  if (credit.bytes) {
    g_heapBytes.fetch_sub(credit.bytes, std::memory_order_relaxed);
    credit.bytes = 0;
  }
  ChargeTotal(bytes);
}

void EndHeapLimitError() noexcept { t_credit.errorOnItsWay = false; }

void UnchargeHeap(uint64_t bytes) noexcept {
  const int64_t credit = t_credit.bytes + int64_t(bytes);
  if (!t_credit.returnsAtExit) {
    g_heapBytes.fetch_sub(int64_t(bytes), std::memory_order_relaxed);
    return;
  }
  if (credit <= 2 * kCreditBytes) [[likely]] {
    t_credit.bytes = credit;
    return;
  }
  g_heapBytes.fetch_sub(credit - kCreditBytes, std::memory_order_relaxed);
  t_credit.bytes = kCreditBytes;
}

int64_t HeapBytesInUse() { return g_heapBytes.load(std::memory_order_relaxed) - t_credit.bytes; }

namespace {

// Small blocks a thread let go of, kept for its next ones of the same size: objects and their
// member records are made and let go of by the hundred thousand, and the C heap's own path
// costs several times this list's. Sizes go by steps of kBlockStep (every small block is made
// at its step's size, so any block of a step serves any size of it); a few blocks a step, so a
// thread keeps a bounded amount. A sanitized build keeps none: every block goes back at once,
// where the checker sees a use after its end.
constexpr std::size_t kBlockStep = 16;
constexpr std::size_t kLargestKeptBlock = 1024;
constexpr uint8_t kBlocksKeptEach = 16;

struct tKeptBlock {
  tKeptBlock *next;
};
struct tKeptBlocks {
  tKeptBlock *lists[kLargestKeptBlock / kBlockStep];
  uint8_t counts[kLargestKeptBlock / kBlockStep];
  // Set when the thread's end has given them back: what goes after that goes to the C heap.
  bool ended;
  bool returnsAtExit;
};
thread_local tKeptBlocks t_kept{};

struct tKeptBlocksReturn {
  ~tKeptBlocksReturn() {
    for (tKeptBlock *&list : t_kept.lists) {
      while (tKeptBlock *b = list) {
        list = b->next;
        ::operator delete(b);
      }
    }
    t_kept.ended = true;
  }
};
thread_local tKeptBlocksReturn t_keptReturn;

#if defined(RUXAL_SANITIZED_BUILD)
constexpr bool kKeepBlocks = false;
#else
constexpr bool kKeepBlocks = true;
#endif

// The step a block of `bytes` is kept under (its size rounded up to kBlockStep, less one
// step), or -1 for one larger than any kept.
inline int32_t BlockStepOf(std::size_t bytes) {
  if (!kKeepBlocks || bytes == 0 || bytes > kLargestKeptBlock) return -1;
  return int32_t((bytes - 1) / kBlockStep);
}

}  // namespace

RXS_HOT_CODE void *AllocateCharged(std::size_t bytes) {
  ChargeHeap(bytes);
  const int32_t step = BlockStepOf(bytes);
  if (step >= 0) {
    tKeptBlocks &kept = t_kept;
    if (tKeptBlock *b = kept.lists[step]) [[likely]] {
      kept.lists[step] = b->next;
      --kept.counts[step];
      return b;
    }
  }
  try {
    return ::operator new(step >= 0 ? (std::size_t(step) + 1) * kBlockStep : bytes);
  } catch (...) {
    UnchargeHeap(bytes);
    throw;
  }
}

RXS_HOT_CODE void FreeCharged(void *p, std::size_t bytes) noexcept {
  if (!p) return;
  UnchargeHeap(bytes);
  const int32_t step = BlockStepOf(bytes);
  if (step >= 0) {
    tKeptBlocks &kept = t_kept;
    if (kept.counts[step] < kBlocksKeptEach && !kept.ended) [[likely]] {
      if (!kept.returnsAtExit) [[unlikely]] {
        kept.returnsAtExit = true;
        (void)&t_keptReturn;
      }
      auto *b = static_cast<tKeptBlock *>(p);
      b->next = kept.lists[step];
      kept.lists[step] = b;
      ++kept.counts[step];
      return;
    }
  }
  ::operator delete(p);
}

void *AllocateChargedResizable(std::size_t bytes) { return ResizeCharged(nullptr, 0, bytes); }

void *ResizeCharged(void *p, std::size_t oldBytes, std::size_t newBytes) {
  if (newBytes > oldBytes) ChargeHeap(newBytes - oldBytes);
  void *resized = std::realloc(p, newBytes ? newBytes : 1);
  if (!resized) {
    if (newBytes > oldBytes) UnchargeHeap(newBytes - oldBytes);
    throw std::bad_alloc();
  }
  if (newBytes < oldBytes) UnchargeHeap(oldBytes - newBytes);
  return resized;
}

void FreeChargedResizable(void *p, std::size_t bytes) noexcept {
  if (!p) return;
  UnchargeHeap(bytes);
  std::free(p);
}

}  // namespace RXS
