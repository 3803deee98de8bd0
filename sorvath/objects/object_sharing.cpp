#include "sorvath/objects/object_sharing.h"

#include <thread>

#include "system/thread/process_barrier.h"

namespace Sorvath {

std::atomic<bool> LObjectSharing::s_bSharing{false};
std::atomic<uintptr_t> LObjectSharing::s_nHome{0};
std::atomic<bool> LObjectSharing::s_bInStep{false};

bool LObjectSharing::BeginPlainElsewhere() {
  const uintptr_t self = ThisThread();
  uintptr_t home = 0;
  if (s_nHome.compare_exchange_strong(home, self, std::memory_order_acq_rel) || home == self) {
    return BeginPlain();
  }
  s_bSharing.store(true, std::memory_order_seq_cst);
  SSystem::BarrierOnEveryThread();
  while (s_bInStep.load(std::memory_order_acquire)) std::this_thread::yield();
  return false;
}

}  // namespace Sorvath
