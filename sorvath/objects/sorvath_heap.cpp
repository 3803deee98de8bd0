#include "sorvath/objects/sorvath_heap.h"

namespace Sorvath {

SorvathHeap *SorvathHeap::Make(uint64_t limit) { return new SorvathHeap(limit); }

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
