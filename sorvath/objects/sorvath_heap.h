// A machine's heap total: the bytes its arrays, texts, maps and script objects hold, against
// the limit it was made with. Objects keep the account they charged, so one that outlives its
// machine still gives its bytes back. While no second thread can reach script objects
// (LObjectSharing) the account's steps are plain ones of the home thread, as counts are.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "sorvath/objects/object_sharing.h"

namespace Sorvath {

class LArrayObj;

class SorvathHeap {
 public:
  // A new account with one reference, for the machine.
  static SorvathHeap *Make(uint64_t limit);
  void AddRef() { AddRefs(1); }
  // One reference for each of `count` objects charged together.
  void AddRefs(int64_t count) {
    if (LObjectSharing::BeginPlain()) {
      m_nRefs.store(m_nRefs.load(std::memory_order_relaxed) + count, std::memory_order_relaxed);
      LObjectSharing::EndPlain();
      return;
    }
    m_nRefs.fetch_add(count, std::memory_order_relaxed);
  }
  void Release();

  // False, and nothing charged, when the bytes would pass the limit.
  bool Charge(uint64_t bytes);
  void GiveBack(uint64_t bytes) {
    if (LObjectSharing::BeginPlain()) {
      m_nUsed.store(m_nUsed.load(std::memory_order_relaxed) - bytes, std::memory_order_relaxed);
      LObjectSharing::EndPlain();
      return;
    }
    m_nUsed.fetch_sub(bytes, std::memory_order_relaxed);
  }
  uint64_t Used() const { return m_nUsed.load(std::memory_order_relaxed); }
  uint64_t Limit() const { return m_nLimit; }

  // The containers a cycle collection looks at; a container enlists once and leaves when it
  // goes. The list is a vector, each container holding its place in it.
  static constexpr uint32_t kNotListed = UINT32_MAX;
  void Enlist(LArrayObj *container);
  void Unlist(LArrayObj *container);
  // Calls visit for each listed container under the list's lock (a dying one waits to leave).
  void ForEachListed(const std::function<void(LArrayObj *)> &visit);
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
  // The home thread's plain hold of the list (1 while held), before anything is shared.
  std::atomic<uint32_t> m_nListedPlain{0};
  std::vector<LArrayObj *> m_vecListed;
};

// The account of the machine whose code runs on this thread; null when none runs (nothing is
// charged then).
SorvathHeap *CurrentSorvathHeap();
// Whether the running machine's total has room for bytes more; false after raising its
// OutOfMemoryException. For makers that answer null on a refusal, asked before they allocate.
bool SorvathHeapHasRoom(uint64_t bytes);
// Raises the refusal in the running context; false, raising nothing, while a refusal is being
// raised on this thread already (what the raise makes, a class made on first use, is let
// through) or within a HeapRefusalsLetThrough. Within a HeapRefusalScope that raised already,
// true without raising again.
bool RaiseHeapRefusal();

// The making of an exception object the machine is about to throw, with its class made on
// first use: what passes the total is let through uncharged. A refusal raised there would move
// the run to its handler before the object's own throw, which would then pass that handler.
class HeapRefusalsLetThrough {
 public:
  HeapRefusalsLetThrough();
  ~HeapRefusalsLetThrough();
  HeapRefusalsLetThrough(const HeapRefusalsLetThrough &) = delete;
  HeapRefusalsLetThrough &operator=(const HeapRefusalsLetThrough &) = delete;
};

// The making of one object with all it copies (a clone and its members' clones): a refusal in
// it is raised once, and the later ones fail without raising, since each raise unwinds and a
// second would pass the handler that the first one reached. Scopes nest; the outermost counts.
class HeapRefusalScope {
 public:
  HeapRefusalScope();
  ~HeapRefusalScope();
  HeapRefusalScope(const HeapRefusalScope &) = delete;
  HeapRefusalScope &operator=(const HeapRefusalScope &) = delete;
  // Whether the making was refused so far.
  static bool Refused();
};
// Ends the running slice at its next jump, so that the collection that came due runs between
// slices, before the growth of one slice passes the total.
void EndSliceForCollection();

}  // namespace Sorvath
