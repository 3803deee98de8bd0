// The pool of stock threads: idle workers wait on their wake event; a caller hands one a
// function and its data. At most 2 * processors + 8 workers stay idle; a surplus worker
// hands itself to a reaper and ends.
#include <cstdint>
#include <mutex>

#include "system/platform/processor_count.h"
#include "system/platform/system_lock_word.h"
#include "system/platform/trace.h"
#include "system/thread/s_thread.h"

namespace SSystem {

class SThread::StockThreadProcedure : public SProcedure {
 public:
  StockThreadProcedure();
  ~StockThreadProcedure() override;

  void Execute() override;

  StockThreadProcedure *nextIdle = nullptr;
  SThread *thread;
  SSignalEvent wakeEvent;
  void (*function)(void *) = nullptr;
  void *data = nullptr;
};

namespace {

// The idle list has a lock of its own that lives as long as the process: a worker whose task
// has just signalled its owner still has to come back to the list, and that may happen after
// system end has deleted the reference lock (busy workers are not stopped there).
std::mutex g_poolLock;
// Changed under the pool lock.
SThread::StockThreadProcedure *g_idleHead = nullptr;
int32_t g_idleCount = 0;
// Changed under the system lock word.
int32_t g_inProgress = 0;
int32_t g_alive = 0;

constexpr int64_t kStockWaitMs = 10000;

void LockPool() { g_poolLock.lock(); }

void UnlockPool() { g_poolLock.unlock(); }

void ReapStockThread(void *data) {
  auto *worker = static_cast<SThread::StockThreadProcedure *>(data);
  worker->thread->Wait(kStockWaitMs);
  delete worker;
  Trace("delete StockThread\n");
}

}  // namespace

SThread::StockThreadProcedure::StockThreadProcedure() : thread(new SThread) {
  AtomicAdd(&g_alive, 1);
}

SThread::StockThreadProcedure::~StockThreadProcedure() {
  delete thread;  // joins the thread
  AtomicSub(&g_alive, 1);
}

void SThread::StockThreadProcedure::Execute() {
  const int32_t processors = GetLogicalProcessorCount();
  for (;;) {
    if (wakeEvent.Wait(-1) != 0 || function == nullptr) return;
    wakeEvent.ResetSignal();
    function(data);
    AtomicSub(&g_inProgress, 1);
    function = nullptr;
    data = nullptr;

    LockPool();
    int32_t idle = g_idleCount;
    if (idle >= 2 * processors + 8) {
      UnlockPool();
      if (RunOnStockThread(&ReapStockThread, this) != nullptr) return;
      LockPool();
      idle = g_idleCount;
    }
    nextIdle = g_idleHead;
    g_idleHead = this;
    g_idleCount = idle + 1;
    UnlockPool();
  }
}

SThread *SThread::RunOnStockThread(void (*function)(void *), void *data) {
  LockPool();
  StockThreadProcedure *worker = g_idleHead;
  if (worker != nullptr) {
    g_idleHead = worker->nextIdle;
    worker->nextIdle = nullptr;
    --g_idleCount;
  } else {
    Trace("new StockThread\n");
    worker = new StockThreadProcedure;
    if (worker->thread->BeginThread(worker) != 0) {
      UnlockPool();
      delete worker;
      return nullptr;
    }
  }
  if (function != nullptr) AtomicAdd(&g_inProgress, 1);
  worker->function = function;
  worker->data = data;
  worker->wakeEvent.SetSignal();
  UnlockPool();
  if (function != nullptr) return worker->thread;
  // A null function stops the thread taken.
  worker->thread->Wait(kStockWaitMs);
  delete worker;
  return nullptr;
}

void SThread::StopStockThreads() {
  for (;;) {
    LockPool();
    StockThreadProcedure *worker = g_idleHead;
    if (worker == nullptr) {
      UnlockPool();
      return;
    }
    g_idleHead = worker->nextIdle;
    worker->nextIdle = nullptr;
    worker->function = nullptr;
    worker->wakeEvent.SetSignal();
    --g_idleCount;
    UnlockPool();
    worker->thread->Wait(kStockWaitMs);
    delete worker;
  }
}

int32_t SThread::GetIdleStockThreadCount() {
  LockPool();
  int32_t idle = g_idleCount;
  UnlockPool();
  return idle;
}

}  // namespace SSystem

namespace SSystem {

int32_t SThread::GetStockThreadCount() { return AtomicAdd(&g_alive, 0); }

}  // namespace SSystem
