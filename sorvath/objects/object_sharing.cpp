#include "sorvath/objects/object_sharing.h"

#include <thread>

#include "system/thread/process_barrier.h"

namespace Sorvath {

std::atomic<bool> LObjectSharing::s_bSharing{false};
std::atomic<uintptr_t> LObjectSharing::s_nHome{0};
std::atomic<bool> LObjectSharing::s_bInStep{false};

namespace {

// Whether this thread is the home thread, or becomes it because there is none yet.
bool TakeHome(std::atomic<uintptr_t> &home, uintptr_t self) {
  uintptr_t was = 0;
  return home.compare_exchange_strong(was, self, std::memory_order_acq_rel) || was == self;
}

}  // namespace

void LObjectSharing::TurnSharingOn() {
  s_bSharing.store(true, std::memory_order_seq_cst);
  SSystem::BarrierOnEveryThread();
  // A step begun after the barrier sees the sharing and backs out: the mark clears. Holds still
  // open show in their locks' words and are waited for only by a thread taking that lock.
  while (s_bInStep.load(std::memory_order_acquire)) std::this_thread::yield();
}

bool LObjectSharing::BeginPlainElsewhere() {
  if (TakeHome(s_nHome, ThisThread())) return BeginPlain();
  TurnSharingOn();
  return false;
}

bool LObjectSharing::BeginPlainHoldElsewhere(std::atomic<uint32_t> &word) {
  if (TakeHome(s_nHome, ThisThread())) return BeginPlainHold(word);
  TurnSharingOn();
  return false;
}

}  // namespace Sorvath
