#include "system/thread/s_thread.h"

#include "system/thread/script_thread_census.h"

namespace SSystem {

namespace {
thread_local SThread *t_currentThread = nullptr;
}  // namespace

SThread::~SThread() { SThread::EndThread(); }

SThread *SThread::GetCurrentThread() { return t_currentThread; }

int32_t SThread::Wait(int64_t timeout_ms) { return endEvent_.Wait(timeout_ms); }

int32_t SThread::GetEndFlag() const { return endEvent_.GetState(); }

bool SThread::IsRunning() const { return hasHandle_ && endEvent_.GetState() <= 0; }

int32_t SThread::BeginThread(SProcedure *procedure) {
  const uint64_t place = pendingScriptPlace_;
  pendingScriptPlace_ = 0;
  if (procedure_ != nullptr) return 1;
  procedure_ = procedure;
  scriptThreadPlace_ = place;
  started_ = true;
  endEvent_.Initialize();
  endEvent_.ResetSignal();
  pthread_t handle;
  if (pthread_create(&handle, nullptr, &SThread::StartRoutine, this) != 0) {
    started_ = false;
    scriptThreadPlace_ = 0;
    return 1;
  }
  handle_ = handle;
  hasHandle_ = true;
  return 0;
}

void *SThread::StartRoutine(void *self) {
  auto *thread = static_cast<SThread *>(self);
  t_currentThread = thread;
  const uint64_t scriptPlace = thread->scriptThreadPlace_;
  thread->scriptThreadPlace_ = 0;
  SProcedure *procedure = thread->procedure_;
  if (procedure != nullptr) procedure->Run();
  // From the end on, the object (and what its stop names) may go.
  if (scriptPlace != 0) DisarmScriptThread(scriptPlace);
  // Whoever waits for the end may delete the object, but only after joining this thread.
  thread->endEvent_.SetSignal();
  ReleaseThreadLocalStorage();
  t_currentThread = nullptr;
  // Last: the runtime's end, which waits for every script thread, may go on.
  LeaveScriptThread(scriptPlace);
  return nullptr;
}

void SThread::EndThread() {
  if (started_) {
    if (hasHandle_ && pthread_equal(handle_, pthread_self())) {
      // A thread cannot join itself: leave it to end on its own.
      pthread_detach(handle_);
    } else {
      endEvent_.Wait(-1);
      pthread_join(handle_, nullptr);
    }
    started_ = false;
  }
  procedure_ = nullptr;
}

}  // namespace SSystem
