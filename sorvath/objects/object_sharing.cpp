#include "sorvath/objects/object_sharing.h"

#include <linux/membarrier.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>

namespace Sorvath {

std::atomic<bool> LObjectSharing::s_bSharing{false};
std::atomic<uintptr_t> LObjectSharing::s_nHome{0};
std::atomic<bool> LObjectSharing::s_bInStep{false};

namespace {

// Every thread of the process passes a full memory barrier before this returns: its stores
// before it are seen here, and its loads after it see this thread's earlier stores.
void BarrierOnEveryThread() {
  static const bool registered =
      syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
  if (registered && syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) == 0) return;
  // Without the call: taking a written page's write permission away interrupts every processor
  // that runs a thread of the process to flush its address translations, which drains its
  // pending stores as a barrier does.
  static void *const page = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED) return;
  *static_cast<volatile char *>(page) = 1;
  mprotect(page, 4096, PROT_READ);
  mprotect(page, 4096, PROT_READ | PROT_WRITE);
}

}  // namespace

bool LObjectSharing::BeginPlainElsewhere() {
  const uintptr_t self = ThisThread();
  uintptr_t home = 0;
  if (s_nHome.compare_exchange_strong(home, self, std::memory_order_acq_rel) || home == self) {
    return BeginPlain();
  }
  s_bSharing.store(true, std::memory_order_seq_cst);
  BarrierOnEveryThread();
  while (s_bInStep.load(std::memory_order_acquire)) std::this_thread::yield();
  return false;
}

}  // namespace Sorvath
