// Holding a context's script threads (and those their bodies began) still while a dump of it
// is taken.
#include <algorithm>
#include <vector>

#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/context/wait_clock_nap.h"
#include "lindrel/runtime/setup/script_runtime.h"
#include "lindrel/runtime/threads/bvs_thread.h"
#include "vm/core/runtime.h"
#include "system/thread/s_critical_section.h"
#include "system/thread/s_signal_event.h"

namespace {

void WaitForThreadRelease() {
  if (SSystem::SSignalEvent *released = BVSMovena2::Runtime().resumeEvent) released->Wait(10);
}

bool MachineAsksThreadsToStop() {
  return (BVSMovena2::Runtime().globalStatus.load() &
          BVSMovena2Processor::Status::kHeapAccessPause) != 0;
}

}  // namespace

void BVSContext::SuspendScriptThreads(BVSContext *context) {
  if (context == nullptr) return;
  WaitForThreadRelease();
  SSystem::SCriticalSection *mutex = BVSRuntime::ThreadListMutex();
  // Each running thread is told under the list's lock; the wait for it to rest is made
  // without the lock, since a thread may need it to finish the instruction it is in.
  std::vector<BVSThread *> resting;
  {
    if (mutex != nullptr) mutex->Lock();
    while (MachineAsksThreadsToStop()) {
      if (mutex != nullptr) mutex->Unlock();
      WaitForThreadRelease();
      if (mutex != nullptr) mutex->Lock();
    }
    for (BVSThread *thread : BVSThread::ThreadsUnder(context)) {
      if (thread->IsRunning() && thread->BeginSuspendForSave()) resting.push_back(thread);
    }
    if (mutex != nullptr) mutex->Unlock();
  }
  while (!resting.empty()) {
    {
      SSystem::SCriticalSection::ScopedLock hold(mutex);
      // A thread that left the list (under the context or under the context of a thread listed
      // there), or was let go again meanwhile, is no longer waited for.
      const std::vector<BVSThread *> listed = BVSThread::ThreadsUnder(context);
      std::erase_if(resting, [&](BVSThread *thread) {
        return std::find(listed.begin(), listed.end(), thread) == listed.end() || thread->GetSuspendCount() == 0 ||
               thread->IsAtRestForSave();
      });
    }
    if (!resting.empty()) BVSRuntime::NapOnWaitClock();
  }
}

void BVSContext::ResumeScriptThreads(BVSContext *context) {
  if (context == nullptr) return;
  SSystem::SCriticalSection::ScopedLock hold(BVSRuntime::ThreadListMutex());
  // As after a save: the thread is told the pause is over, so a later pause of its own script
  // keeps its locks.
  for (BVSThread *thread : BVSThread::ThreadsUnder(context)) thread->ResumeAfterSave(context);
}
