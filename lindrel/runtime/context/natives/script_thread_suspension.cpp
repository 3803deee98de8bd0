// Holding a context's script threads still while a dump of it is taken.
#include "lindrel/runtime/context/bvs_context.h"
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
  if (mutex != nullptr) mutex->Lock();
  while (MachineAsksThreadsToStop()) {
    if (mutex != nullptr) mutex->Unlock();
    WaitForThreadRelease();
    if (mutex != nullptr) mutex->Lock();
  }
  for (BVSThread *thread = context->threadList; thread != nullptr; thread = thread->GetNextInList()) {
    if (thread->IsRunning()) thread->Suspend(-1);
  }
  if (mutex != nullptr) mutex->Unlock();
}

void BVSContext::ResumeScriptThreads(BVSContext *context) {
  if (context == nullptr) return;
  SSystem::SCriticalSection::ScopedLock hold(BVSRuntime::ThreadListMutex());
  for (BVSThread *thread = context->threadList; thread != nullptr; thread = thread->GetNextInList()) {
    if (thread->IsRunning()) thread->Resume();
  }
}
