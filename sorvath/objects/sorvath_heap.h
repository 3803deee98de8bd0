// A machine's heap total: the bytes its arrays, texts, maps and script objects hold, against
// the limit it was made with. Objects keep the account they charged, so one that outlives its
// machine still gives its bytes back.
#pragma once

#include <atomic>
#include <cstdint>

namespace Sorvath {

class SorvathHeap {
 public:
  // A new account with one reference, for the machine.
  static SorvathHeap *Make(uint64_t limit);
  void AddRef() { m_nRefs.fetch_add(1, std::memory_order_relaxed); }
  void Release();

  // False, and nothing charged, when the bytes would pass the limit.
  bool Charge(uint64_t bytes);
  void GiveBack(uint64_t bytes) { m_nUsed.fetch_sub(bytes, std::memory_order_relaxed); }
  uint64_t Used() const { return m_nUsed.load(std::memory_order_relaxed); }
  uint64_t Limit() const { return m_nLimit; }

 private:
  explicit SorvathHeap(uint64_t limit) : m_nLimit(limit) {}
  std::atomic<int64_t> m_nRefs{1};
  std::atomic<uint64_t> m_nUsed{0};
  const uint64_t m_nLimit;
};

// The account of the machine whose code runs on this thread; null when none runs (nothing is
// charged then).
SorvathHeap *CurrentSorvathHeap();

}  // namespace Sorvath
