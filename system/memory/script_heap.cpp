#include "system/memory/script_heap.h"

#include <atomic>

namespace SSystem {

namespace {

// Signed: a block freed by a path that never counted it must not wrap the total.
std::atomic<int64_t> g_heapBytes{0};
std::atomic<int64_t> g_heapPeak{0};

void RaisePeak(int64_t total) {
  int64_t peak = g_heapPeak.load(std::memory_order_relaxed);
  while (total > peak && !g_heapPeak.compare_exchange_weak(peak, total, std::memory_order_relaxed)) {
  }
}

}  // namespace

bool ChargeScriptHeap(uint64_t bytes, ScriptLanguage language) {
  const uint64_t limit = MaxScriptHeapBytes();
  if (bytes > limit) {
    NoteScriptLimitReached(ScriptLimit::kHeapBytes, language);
    return false;
  }
  // Counted first, taken back when it passes: threads charging at once never pass together.
  const int64_t total = g_heapBytes.fetch_add(static_cast<int64_t>(bytes), std::memory_order_relaxed) +
                        static_cast<int64_t>(bytes);
  if (total > static_cast<int64_t>(limit)) {
    g_heapBytes.fetch_sub(static_cast<int64_t>(bytes), std::memory_order_relaxed);
    NoteScriptLimitReached(ScriptLimit::kHeapBytes, language);
    return false;
  }
  RaisePeak(total);
  return true;
}

void ForceChargeScriptHeap(uint64_t bytes) {
  RaisePeak(g_heapBytes.fetch_add(static_cast<int64_t>(bytes), std::memory_order_relaxed) +
            static_cast<int64_t>(bytes));
}

void RefundScriptHeap(uint64_t bytes) {
  g_heapBytes.fetch_sub(static_cast<int64_t>(bytes), std::memory_order_relaxed);
}

int64_t ScriptHeapBytes() { return g_heapBytes.load(std::memory_order_relaxed); }
int64_t ScriptHeapPeak() { return g_heapPeak.load(std::memory_order_relaxed); }
void ResetScriptHeapPeak() { g_heapPeak.store(ScriptHeapBytes(), std::memory_order_relaxed); }

}  // namespace SSystem
