#include "sorvath/objects/sorvath_heap.h"

#include <algorithm>

#include "sorvath/objects/runtime_exceptions.h"

namespace Sorvath {

SorvathHeap::SorvathHeap(uint64_t limit) : m_nLimit(limit), m_nCollectAt(limit / 16) {
  m_listed.prev = m_listed.next = &m_listed;
}

SorvathHeap *SorvathHeap::Make(uint64_t limit) { return new SorvathHeap(limit); }

void SorvathHeap::Enlist(SorvathHeapLink *link) {
  std::lock_guard<std::mutex> lock(m_mtxListed);
  link->prev = &m_listed;
  link->next = m_listed.next;
  m_listed.next->prev = link;
  m_listed.next = link;
}

void SorvathHeap::Unlist(SorvathHeapLink *link) {
  std::lock_guard<std::mutex> lock(m_mtxListed);
  link->prev->next = link->next;
  link->next->prev = link->prev;
  link->prev = link->next = nullptr;
}

void SorvathHeap::ForEachListed(const std::function<void(SorvathHeapLink *)> &visit) {
  std::lock_guard<std::mutex> lock(m_mtxListed);
  for (SorvathHeapLink *at = m_listed.next; at != &m_listed; at = at->next) visit(at);
}

bool RaiseHeapRefusal() {
  static thread_local bool t_bRaising = false;
  if (t_bRaising) return false;
  t_bRaising = true;
  ThrowExceptionInCurrent(kOutOfMemoryMessage, kOutOfMemoryException);
  t_bRaising = false;
  return true;
}

bool SorvathHeapHasRoom(uint64_t bytes) {
  const SorvathHeap *heap = CurrentSorvathHeap();
  if (heap == nullptr || (bytes <= heap->Limit() && heap->Used() <= heap->Limit() - bytes)) return true;
  return !RaiseHeapRefusal();
}

void SorvathHeap::Collected() {
  const uint64_t used = Used();
  m_nCollectAt.store(used + std::max(used, m_nLimit / 16), std::memory_order_relaxed);
}

void SorvathHeap::Release() {
  if (m_nRefs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

bool SorvathHeap::Charge(uint64_t bytes) {
  uint64_t used = m_nUsed.load(std::memory_order_relaxed);
  do {
    if (bytes > m_nLimit || used > m_nLimit - bytes) return false;
  } while (!m_nUsed.compare_exchange_weak(used, used + bytes, std::memory_order_relaxed));
  return true;
}

}  // namespace Sorvath
