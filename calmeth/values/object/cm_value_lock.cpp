#include "calmeth/values/object/cm_value_lock.h"

#include <linux/membarrier.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>

namespace Calmeth {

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

void CMValueLock::StartSharingFromAnotherThread(const std::atomic<uint32_t> &homeSections) {
  sharing_.store(true, std::memory_order_seq_cst);
  BarrierOnEveryThread();
  while (homeSections.load(std::memory_order_acquire) != 0) std::this_thread::yield();
}

std::atomic<uint32_t> *CMValueLock::NewThreadSections() {
  // Never freed, and kept in a list: a machine may keep its thread's count past that thread's
  // own thread-local ends, and only the threads that reach values before the locking goes on
  // make one.
  struct Kept {
    std::atomic<uint32_t> sections{0};
    Kept *next = nullptr;
  };
  static std::atomic<Kept *> kept{nullptr};
  auto *made = new Kept;
  made->next = kept.load(std::memory_order_relaxed);
  while (!kept.compare_exchange_weak(made->next, made, std::memory_order_release, std::memory_order_relaxed)) {
  }
  return &made->sections;
}

}  // namespace Calmeth
