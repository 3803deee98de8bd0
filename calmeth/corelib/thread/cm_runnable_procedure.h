// The procedure through which engine services (the render device, a window's threads) run
// script code on a thread of theirs: a Runnable's "run" in a fresh context of the machine.
// The machine's end stops one that runs and drops those still queued, so none touches a
// machine that is gone.
#pragma once

#include "calmeth/corelib/thread/cm_thread.h"

namespace Calmeth {

class CMThread::RunnableProcedure : public SSystem::SProcedure {
 public:
  // Takes one reference of each of machine, owner (the current thread of the new context, or
  // null) and target (null allowed: "run" then raises inside the procedure's own context).
  RunnableProcedure(CMVirtualMachine *machine, CMObject *owner, CMObject *target, bool deleteAfterRun);
  ~RunnableProcedure() override;
  RunnableProcedure(const RunnableProcedure &) = delete;
  RunnableProcedure &operator=(const RunnableProcedure &) = delete;

  void Execute() override;
  void OnEnd() override;

  // Called by the machine as it terminates: running procedures of the machine are stopped and
  // waited for, queued ones let go of what they hold and later run nothing. False when one did
  // not stop in time (the machine must then be kept).
  static bool StopAll(CMVirtualMachine *machine);

 private:
  enum class State { kQueued, kRunning, kDone };

  // The three references, cleared; the caller releases them.
  void TakeHeld(CMObject *out[3]);

  CMVirtualMachine *machine_;
  CMObject *owner_;
  CMObject *target_;
  bool deleteAfterRun_;
  // Under the registry lock: a running procedure keeps its references until it has let go of
  // them itself; a queued one gives them up to a terminating machine.
  State state_ = State::kQueued;
  CMContext *running_ = nullptr;
};

}  // namespace Calmeth
