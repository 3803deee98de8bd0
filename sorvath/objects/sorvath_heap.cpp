/*
 * Keeps a reference-counted account of bytes against a fixed limit, and a list of the containers a
 * cycle collection visits. A maker asks for room or charges bytes; when they would pass the limit,
 * RaiseHeapRefusal raises the exception, with per-thread counters deciding whether it is raised,
 * skipped as already raised, or let through. Counts, totals and the list each have a plain path
 * for the time before sharing and an atomic or locked one after it.
 */
#include "sorvath/objects/sorvath_heap.h"

#include <algorithm>
#include <thread>

#include "sorvath/objects/l_array_obj.h"
#include "sorvath/objects/runtime_exceptions.h"

namespace Sorvath {

SorvathHeap::SorvathHeap(uint64_t limit) : m_nLimit(limit), m_nCollectAt(limit / 16) {}

SorvathHeap *SorvathHeap::Make(uint64_t limit) { return new SorvathHeap(limit); }

namespace {

// The list's lock: a plain hold of the list's word while nothing is shared (see
// LObjectSharing), else the mutex, then a wait for a plain hold the home thread still has open.
class ListedLock {
 public:
  // The choice made here is remembered in m_bPlain, so the destructor undoes the same kind of hold
  // even if sharing has begun meanwhile.
  ListedLock(std::mutex &mutex, std::atomic<uint32_t> &plainWord)
      : m_mutex(mutex), m_plainWord(plainWord), m_bPlain(LObjectSharing::BeginPlainHold(plainWord)) {
    if (m_bPlain) return;
    m_mutex.lock();
    // No plain hold begins once the sharing is on: the word only clears.
    while (m_plainWord.load(std::memory_order_acquire) != 0) std::this_thread::yield();
  }
  ~ListedLock() {
    if (m_bPlain) {
      LObjectSharing::EndPlainHold(m_plainWord);
    } else {
      m_mutex.unlock();
    }
  }
  ListedLock(const ListedLock &) = delete;
  ListedLock &operator=(const ListedLock &) = delete;

 private:
  std::mutex &m_mutex;
  std::atomic<uint32_t> &m_plainWord;
  const bool m_bPlain;
};

}  // namespace

void SorvathHeap::Enlist(LArrayObj *container) {
  const ListedLock lock(m_mtxListed, m_nListedPlain);
  // Past 32 bits of places it stays out: an unreachable count of containers.
  if (container->IsListed() || m_vecListed.size() >= kNotListed) return;
  container->m_nListIndex.store(static_cast<uint32_t>(m_vecListed.size()), std::memory_order_relaxed);
  m_vecListed.push_back(container);
}

void SorvathHeap::Unlist(LArrayObj *container) {
  const ListedLock lock(m_mtxListed, m_nListedPlain);
  const uint32_t at = container->m_nListIndex.load(std::memory_order_relaxed);
  if (at == kNotListed) return;
  // The last container fills the gap, so leaving takes constant time but does not keep the order:
  // taking A from A, B, C leaves C, B with C's place now 0. If the container is itself the last,
  // it is written over itself, which is why its kNotListed mark has to be stored at the end.
  LArrayObj *last = m_vecListed.back();
  m_vecListed[at] = last;
  last->m_nListIndex.store(at, std::memory_order_relaxed);
  m_vecListed.pop_back();
  container->m_nListIndex.store(kNotListed, std::memory_order_relaxed);
}

void SorvathHeap::ForEachListed(const std::function<void(LArrayObj *)> &visit) {
  // The visitor must not enlist or unlist containers: the lock is already held and the loop walks
  // the vector itself.
  const ListedLock lock(m_mtxListed, m_nListedPlain);
  for (LArrayObj *container : m_vecListed) visit(container);
}

namespace {

thread_local uint32_t t_nMakingDepth = 0;
thread_local bool t_bMakingRefused = false;
// Raising a refusal, or making an exception to throw: refusals are let through.
thread_local uint32_t t_nLetThrough = 0;

}  // namespace

HeapRefusalScope::HeapRefusalScope() { ++t_nMakingDepth; }

HeapRefusalScope::~HeapRefusalScope() {
  if (--t_nMakingDepth == 0) t_bMakingRefused = false;
}

bool HeapRefusalScope::Refused() { return t_bMakingRefused; }

HeapRefusalsLetThrough::HeapRefusalsLetThrough() { ++t_nLetThrough; }

HeapRefusalsLetThrough::~HeapRefusalsLetThrough() { --t_nLetThrough; }

bool RaiseHeapRefusal() {
  if (t_nLetThrough > 0) return false;
  if (t_bMakingRefused) return true;
  {
    const HeapRefusalsLetThrough raising;
    ThrowExceptionInCurrent(kOutOfMemoryMessage, kOutOfMemoryException);
  }
  // Marked only after the raise, and only inside a scope, so later refusals in the same making
  // fail silently until the outermost scope clears the mark.
  if (t_nMakingDepth > 0) t_bMakingRefused = true;
  return true;
}

bool SorvathHeapHasRoom(uint64_t bytes) {
  const SorvathHeap *heap = CurrentSorvathHeap();
  // Reserves nothing; it only asks. The bytes are compared with the limit first so that the
  // subtraction cannot wrap, as a sum of used and bytes could.
  if (heap == nullptr || (bytes <= heap->Limit() && heap->Used() <= heap->Limit() - bytes)) return true;
  return !RaiseHeapRefusal();
}

void SorvathHeap::Collected() {
  const uint64_t used = Used();
  // With a limit of 512 MiB the least growth is 32 MiB: 10 MiB in use puts the next mark at 42
  // MiB, 100 MiB puts it at 200 MiB.
  m_nCollectAt.store(used + std::max(used, m_nLimit / 16), std::memory_order_relaxed);
}

void SorvathHeap::Release() {
  if (LObjectSharing::BeginPlain()) {
    const int64_t count = m_nRefs.load(std::memory_order_relaxed);
    m_nRefs.store(count - 1, std::memory_order_relaxed);
    LObjectSharing::EndPlain();
    // The plain hold is closed before the account deletes itself.
    if (count == 1) delete this;
    return;
  }
  if (m_nRefs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

bool SorvathHeap::Charge(uint64_t bytes) {
  if (LObjectSharing::BeginPlain()) {
    const uint64_t used = m_nUsed.load(std::memory_order_relaxed);
    // With a limit of 100 and 90 used, 10 more bytes fit exactly and 11 are refused.
    const bool room = bytes <= m_nLimit && used <= m_nLimit - bytes;
    if (room) m_nUsed.store(used + bytes, std::memory_order_relaxed);
    LObjectSharing::EndPlain();
    return room;
  }
  uint64_t used = m_nUsed.load(std::memory_order_relaxed);
  // A failed exchange reloads used, so the room is checked again against what other threads have
  // charged.
  do {
    if (bytes > m_nLimit || used > m_nLimit - bytes) return false;
  } while (!m_nUsed.compare_exchange_weak(used, used + bytes, std::memory_order_relaxed));
  return true;
}

}  // namespace Sorvath
