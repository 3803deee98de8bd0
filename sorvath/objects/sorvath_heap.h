// A machine's heap total: the bytes its arrays, texts, maps and script objects hold, against
// the limit it was made with. Objects keep the account they charged, so one that outlives its
// machine still gives its bytes back.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

namespace Sorvath {

// The place of a container in its heap's list of the containers that may close a cycle.
struct SorvathHeapLink {
  SorvathHeapLink *prev = nullptr;
  SorvathHeapLink *next = nullptr;
  void *owner = nullptr;
};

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

  // The containers a cycle collection looks at; a container enlists once and leaves when it
  // goes.
  void Enlist(SorvathHeapLink *link);
  void Unlist(SorvathHeapLink *link);
  // Calls visit for each listed container under the list's lock (a dying one waits to leave).
  void ForEachListed(const std::function<void(SorvathHeapLink *)> &visit);
  // Whether the total grew past the mark the last collection set.
  bool CollectionDue() const { return Used() >= m_nCollectAt.load(std::memory_order_relaxed); }
  // After a collection: the next one when the total has doubled, or grown by a sixteenth of the
  // limit, whichever is more.
  void Collected();

 private:
  explicit SorvathHeap(uint64_t limit);
  std::atomic<int64_t> m_nRefs{1};
  std::atomic<uint64_t> m_nUsed{0};
  const uint64_t m_nLimit;
  std::atomic<uint64_t> m_nCollectAt;
  std::mutex m_mtxListed;
  SorvathHeapLink m_listed;  // the ring's head
};

// The account of the machine whose code runs on this thread; null when none runs (nothing is
// charged then).
SorvathHeap *CurrentSorvathHeap();
// Whether the running machine's total has room for bytes more; false after raising its
// OutOfMemoryException. For makers that answer null on a refusal, asked before they allocate.
bool SorvathHeapHasRoom(uint64_t bytes);
// Raises the refusal in the running context; false, raising nothing, while a refusal is being
// raised on this thread already (what the raise makes, a class made on first use, is let
// through).
bool RaiseHeapRefusal();
// Ends the running slice at its next jump, so that the collection that came due runs between
// slices, before the growth of one slice passes the total.
void EndSliceForCollection();

}  // namespace Sorvath
