// The value of a script "Thread": its own context on the machine, the target it runs, the
// links of the machine's list of running threads, and the system thread it starts.
#pragma once

#include <cstdint>

#include "calmeth/values/object/cm_object.h"
#include "system/thread/s_procedure.h"
#include "system/thread/s_thread.h"

namespace Calmeth {

class CMContext;
class CMVirtualMachine;

class CMThread : public CMObject, public SSystem::SProcedure {
  BSL_DECLARE_RUNTIME_CLASS(CMThread)

 public:
  // Runs a Runnable's "run" in a context of its own on whatever thread an engine service runs
  // it (cm_runnable_procedure.h).
  class RunnableProcedure;

  // Counts the machine and the target; the context is made here, without owner.
  CMThread(CMVirtualMachine *machine, CMObject *target, CMClass *cls);
  ~CMThread() override;

  CMContext *GetContext() const { return context_; }
  CMObject *GetTarget() const { return target_; }
  // The new target (null allowed) takes a reference; the old one is released.
  void SetTarget(CMObject *target);
  // Starts the system thread once; false when it was started before or could not start.
  bool Start();
  bool WasStarted() const { return thread_.GetProcedure() != nullptr; }
  // Above 0 once the thread's work has finished.
  bool HasEnded() const { return thread_.GetEndFlag() > 0; }
  // Waits for the end in slices the waiting context's stop ends: its WaitFor result.
  int32_t Join(CMContext *waiter, int64_t ms);
  SSystem::SThread &GetSystemThread() { return thread_; }

  // The machine's list of running threads; kept under the process-wide lock.
  CMThread *previous = nullptr;
  CMThread *next = nullptr;

  CMObject *CloneDeep(CMContext *ctx) override;

  // The three steps the system thread runs.
  void OnBegin() override;
  void Execute() override;
  void OnEnd() override;

 private:
  // The runtime's end asks the machine to stop while this thread counts among the script threads.
  static void StopCounted(void *thread);

  CMVirtualMachine *machine_;
  CMContext *context_;
  CMObject *target_;
  SSystem::SThread thread_;
};

}  // namespace Calmeth
