// The machine's script threads: the main thread object, the running list, and the stop
// that ends them when the machine ends.
#include <vector>

#include "calmeth/bindings/system/cm_thread.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "system/thread/system_locks.h"

namespace Calmeth {

namespace {

struct ListLock {
  ListLock() {
    if (SSystem::ReferenceLock != nullptr) SSystem::ReferenceLock->Lock();
  }
  ~ListLock() {
    if (SSystem::ReferenceLock != nullptr) SSystem::ReferenceLock->Unlock();
  }
};

// Each pass waits this many times 1 ms for one thread that ignores its stop.
constexpr int32_t kStopAttempts = 10000;

}  // namespace

void CMVirtualMachine::CreateMainThread() {
  {
    ListLock lock;
    runningCount_ = 0;
  }
  ReleaseMainThread();
  mainThread_ = new CMThread(this, nullptr, FindClass(L"Thread"));
  GetMainContext()->SetOwner(mainThread_);
  GetCompileContext()->SetOwner(mainThread_);
}

void CMVirtualMachine::ReleaseMainThread() {
  CMThread *thread = mainThread_;
  mainThread_ = nullptr;
  if (mainContext_ != nullptr) mainContext_->SetOwner(nullptr);
  if (compileContext_ != nullptr) compileContext_->SetOwner(nullptr);
  ReleaseDirect(thread);
}

void CMVirtualMachine::LinkThread(CMThread *thread) {
  ListLock lock;
  thread->previous = nullptr;
  thread->next = runningThreads_;
  if (runningThreads_ != nullptr) runningThreads_->previous = thread;
  runningThreads_ = thread;
  ++runningCount_;
}

void CMVirtualMachine::UnlinkThread(CMThread *thread) {
  ListLock lock;
  if (thread->previous != nullptr) {
    thread->previous->next = thread->next;
  } else if (runningThreads_ == thread) {
    runningThreads_ = thread->next;
  } else {
    return;  // not listed
  }
  if (thread->next != nullptr) thread->next->previous = thread->previous;
  thread->previous = nullptr;
  thread->next = nullptr;
  if (runningCount_ > 0) --runningCount_;
}

uint32_t CMVirtualMachine::GetRunningThreadCount() {
  ListLock lock;
  return runningCount_;
}

void CMVirtualMachine::RequestStop() {
  ListLock lock;
  if (mainContext_ != nullptr) mainContext_->SetCompletionCode(1);
  for (CMThread *thread = runningThreads_; thread != nullptr; thread = thread->next) {
    if (CMContext *ctx = thread->GetContext()) ctx->SetCompletionCode(1);
  }
}

void CMVirtualMachine::StopScriptThreads() {
  for (;;) {
    std::vector<CMThread *> threads;
    {
      ListLock lock;
      for (CMThread *thread = runningThreads_; thread != nullptr; thread = thread->next) {
        thread->AddRef();
        threads.push_back(thread);
      }
    }
    if (threads.empty()) return;
    for (CMThread *thread : threads) {
      for (int32_t attempt = 0; attempt < kStopAttempts && !thread->HasEnded(); ++attempt) {
        {
          ListLock lock;
          if (CMContext *ctx = thread->GetContext()) ctx->SetCompletionCode(1);
        }
        if (thread->GetSystemThread().Wait(1) == 0) break;
      }
      ReleaseDirect(thread);
    }
  }
}

}  // namespace Calmeth
