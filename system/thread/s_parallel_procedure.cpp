#include "system/thread/s_parallel_procedure.h"

#include <thread>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "system/platform/processor_count.h"
#include "system/platform/system_lock_word.h"
#include "system/thread/s_thread.h"
#include "system/thread/system_locks.h"

namespace SSystem {

namespace {

// Set once under the reference lock; the free count changes under the system lock word.
bool g_setUp = false;
int32_t g_freeAssistants = 0;

void SetUpOnce() {
  SCriticalSection::ScopedLock hold(ReferenceLock);
  if (g_setUp) return;
  int32_t processors = GetLogicalProcessorCount();
  AtomicAdd(&g_freeAssistants, processors >= 2 ? processors - 1 : 0);
  g_setUp = true;
}

// Takes an assisting-thread slot; false when none is free.
bool TakeSlot() {
  SystemLockWordHold hold;
  if (--g_freeAssistants < 0) {
    ++g_freeAssistants;
    return false;
  }
  return true;
}

void GiveSlotBack() { AtomicAdd(&g_freeAssistants, 1); }

}  // namespace

int32_t SParallelProcedure::GetFreeAssistingThreadCount() { return AtomicAdd(&g_freeAssistants, 0); }

void SParallelProcedure::LeaveAssistant() {
  lock_.Lock();
  if (--activeAssistants_ == 0) finished_.SetSignal();
  lock_.Unlock();
}

bool SParallelProcedure::Recruit(Assignment *assignment) {
  if (!TakeSlot()) return false;
  lock_.Lock();
  ++activeAssistants_;
  finished_.ResetSignal();
  lock_.Unlock();
  if (SThread::RunOnStockThread(&AssistingRoutine, assignment) == nullptr) {
    GiveSlotBack();
    LeaveAssistant();
    return false;
  }
  return true;
}

void SParallelProcedure::AssistingRoutine(void *data) {
  auto *assignment = static_cast<Assignment *>(data);
  SParallelProcedure *procedure = assignment->procedure;
  void *part = assignment->part;
  // The caller waits for this thread to leave, so the next assignment is still there, and it
  // is counted as active before this one can leave.
  if (assignment->next != nullptr) procedure->Recruit(assignment->next);
  for (;;) {
    procedure->lock_.Lock();
    bool more = procedure->FetchWork(part);
    procedure->lock_.Unlock();
    if (!more) break;
    procedure->DoWork(part);
  }
  // The slot first: once it has left, the caller may be gone, and the slot is what the
  // caller's next run recruits with.
  GiveSlotBack();
  procedure->LeaveAssistant();
}

void SParallelProcedure::WaitForAssistants() {
  lock_.Lock();
  const bool active = activeAssistants_ > 0;
  lock_.Unlock();
  if (!active) return;
  finished_.Wait(-1);
  // The last one signalled under the lock: once it is ours, that thread is done with the object.
  lock_.Lock();
  lock_.Unlock();
}

void SParallelProcedure::ExecuteParallel(void *const *parts, uint32_t count) {
  SetUpOnce();
  uint32_t n = count < kMaxParts ? count : kMaxParts;
  if (n == 0) return;
  if (leaveBehind_) WaitForAssistants();  // the last run's, before their assignments are reused
  Assignment *assignments = assignments_;
  finished_.SetSignal();  // a run without assistants does not wait
  uint32_t next = 1;      // the next part to recruit a thread for
  if (recruitInTurn_ && n > 1) {
    for (uint32_t i = 1; i < n; ++i) assignments[i] = {this, parts[i], i + 1 < n ? &assignments[i + 1] : nullptr};
    Recruit(&assignments[1]);
    next = n;
  }
  for (;;) {
    while (next < n) {
      assignments[next] = {this, parts[next], nullptr};
      if (!Recruit(&assignments[next])) break;
      ++next;
    }
    lock_.Lock();
    bool more = FetchWork(parts[0]);
    lock_.Unlock();
    if (!more) break;
    DoWork(parts[0]);
  }
  if (leaveBehind_) return;
  // The caller watches the assistants leave for a while before it sleeps, if asked to: a
  // sleeping thread can take tens of microseconds to run again.
  for (uint32_t spin = 1; spin <= finishWatch_ && finished_.GetState() <= 0; ++spin) {
#if defined(__SSE2__)
    _mm_pause();
#endif
    if (spin % 64 == 0) std::this_thread::yield();
  }
  finished_.Wait(-1);
  lock_.Lock();
  finished_.ResetSignal();
  lock_.Unlock();
}

}  // namespace SSystem
