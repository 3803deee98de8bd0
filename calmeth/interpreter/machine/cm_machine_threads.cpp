// The machine's script threads: the main thread object, the running list, and the stop
// that ends them when the machine ends.
#include <vector>

#include "calmeth/corelib/thread/cm_thread.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "calmeth/interpreter/machine/cm_engine_call.h"
#include "system/platform/trace.h"
#include "system/thread/system_locks.h"

#include <SDL3/SDL_timer.h>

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

// How long the stop waits, on the layer's clock, for one thread that ignores it (a native
// wait that never sees the stop).
constexpr uint64_t kStopLimitMs = 10000;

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
  {
    ListLock lock;
    if (mainContext_ != nullptr) mainContext_->SetCompletionCode(1);
    for (CMThread *thread = runningThreads_; thread != nullptr; thread = thread->next) {
      if (CMContext *ctx = thread->GetContext()) ctx->SetCompletionCode(1);
    }
  }
  engineCalls_->RequestStop();
}

void CMVirtualMachine::RetireThread(CMThread *thread) {
  ListLock lock;
  retiredThreads_.push_back(thread);
}

void CMVirtualMachine::ReapRetiredThreads(bool all) {
  std::vector<CMThread *> done;
  {
    ListLock lock;
    auto kept = retiredThreads_.begin();
    for (CMThread *thread : retiredThreads_) {
      if (all || thread->HasEnded()) {
        done.push_back(thread);
      } else {
        *kept++ = thread;
      }
    }
    retiredThreads_.erase(kept, retiredThreads_.end());
  }
  for (CMThread *thread : done) {
    // Its native thread only signals the end after the last step: join it before the release.
    thread->GetSystemThread().EndThread();
    ReleaseDirect(thread);
  }
}

uint32_t CMVirtualMachine::GetRetiredThreadCount() {
  ListLock lock;
  return static_cast<uint32_t>(retiredThreads_.size());
}

bool CMVirtualMachine::StopScriptThreads() {
  for (;;) {
    std::vector<CMThread *> threads;
    {
      ListLock lock;
      // Those a former call gave up on come first, with the references it kept.
      threads.swap(strandedThreads_);
      for (CMThread *thread = runningThreads_; thread != nullptr; thread = thread->next) {
        thread->AddRef();
        threads.push_back(thread);
      }
    }
    if (threads.empty()) break;
    std::vector<CMThread *> stranded;
    // One limit for the whole round: several stuck threads do not add up their waits.
    const uint64_t start = SDL_GetTicks();
    for (CMThread *thread : threads) {
      while (!thread->HasEnded()) {
        {
          ListLock lock;
          if (CMContext *ctx = thread->GetContext()) ctx->SetCompletionCode(1);
        }
        if (thread->GetSystemThread().Wait(1) == 0) break;
        if (SDL_GetTicks() - start >= kStopLimitMs) break;
      }
      if (thread->HasEnded()) {
        ReleaseDirect(thread);
      } else {
        // Still running: the reference taken above keeps it, its context and its target.
        stranded.push_back(thread);
      }
    }
    if (!stranded.empty()) {
      {
        ListLock lock;
        strandedThreads_.swap(stranded);
      }
      SSystem::Trace("%s", "calmeth: a script thread did not stop; the machine is kept\n");
      return false;
    }
  }
  ReapRetiredThreads(true);
  return true;
}

}  // namespace Calmeth
