#include "calmeth/values/object/cm_value_lock.h"

#include <thread>

#include "system/thread/process_barrier.h"

namespace Calmeth {

void CMValueLock::StartSharingFromAnotherThread(const std::atomic<uint32_t> &homeSections) {
  sharing_.store(true, std::memory_order_seq_cst);
  SSystem::BarrierOnEveryThread();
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
