#include "calmeth/corelib/thread/cm_runnable_procedure.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "calmeth/interpreter/machine/cm_engine_call.h"
#include "calmeth/values/object/cm_value_lock.h"
#include "system/platform/trace.h"

namespace Calmeth {

namespace runnable_procedure {

// Every live procedure, so that a terminating machine finds its own.
struct Registry {
  std::mutex lock;
  std::condition_variable finished;
  std::vector<CMThread::RunnableProcedure *> live;
};

Registry &TheRegistry() {
  static auto *registry = new Registry();  // outlives procedures ending at process exit
  return *registry;
}

constexpr auto kStopLimit = std::chrono::seconds(10);

void ReleaseAll(CMObject *const *objects, size_t n) {
  for (size_t i = 0; i < n; ++i) CMObject::ReleaseDirect(objects[i]);
}

}  // namespace runnable_procedure

using runnable_procedure::TheRegistry;

CMThread::RunnableProcedure::RunnableProcedure(CMVirtualMachine *machine, CMObject *owner, CMObject *target,
                                               bool deleteAfterRun)
    : machine_(machine), owner_(owner), target_(target), deleteAfterRun_(deleteAfterRun) {
  CMObject::AddRef(machine_);
  CMObject::AddRef(owner_);
  CMObject::AddRef(target_);
  // Made on the script's thread before it is queued: its run reaches the script's values
  // from a thread of its service.
  CMValueLock::StartSharing();
  std::lock_guard<std::mutex> hold(TheRegistry().lock);
  TheRegistry().live.push_back(this);
}

CMThread::RunnableProcedure::~RunnableProcedure() {
  CMObject *held[3];
  {
    std::lock_guard<std::mutex> hold(TheRegistry().lock);
    auto &live = TheRegistry().live;
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    TakeHeld(held);
  }
  // Never run (refused by its service): what it held goes now.
  runnable_procedure::ReleaseAll(held, 3);
}

void CMThread::RunnableProcedure::TakeHeld(CMObject *out[3]) {
  out[0] = target_;
  out[1] = owner_;
  out[2] = machine_;
  target_ = owner_ = nullptr;
  machine_ = nullptr;
}

void CMThread::RunnableProcedure::Execute() {
  runnable_procedure::Registry &registry = TheRegistry();
  CMContext *context;
  {
    std::lock_guard<std::mutex> hold(registry.lock);
    // The machine ended while this waited in a queue: nothing is left to run.
    if (state_ != State::kQueued || machine_ == nullptr) return;
    context = new CMContext(machine_, owner_);
    state_ = State::kRunning;
    running_ = context;
  }
  CMObject *target = target_ != nullptr ? target_->Dereference() : nullptr;
  if (target == nullptr) {
    context->ThrowException(L"null への不正なメソッド呼び出しです", nullptr);
  } else {
    // Counted by the machine while it runs: the machine's stop reaches a procedure that loops,
    // and a window lock the procedure still holds at its end goes back here, on its thread.
    CMEngineCall call(*context);
    if (call) context->ReleaseObject(context->CallMethodOnValue(target, L"run", nullptr, 0));
  }
  // An exception stays in the procedure's context and goes with it: the poster is not told.
  {
    std::lock_guard<std::mutex> hold(registry.lock);
    running_ = nullptr;
  }
  delete context;
  // Released while still counted as running: a terminating machine waits for this.
  CMObject *held[3] = {target_, owner_, machine_};
  runnable_procedure::ReleaseAll(held, 3);
  {
    std::lock_guard<std::mutex> hold(registry.lock);
    target_ = owner_ = nullptr;
    machine_ = nullptr;
    state_ = State::kDone;
  }
  registry.finished.notify_all();
}

void CMThread::RunnableProcedure::OnEnd() {
  if (deleteAfterRun_) delete this;
}

bool CMThread::RunnableProcedure::StopAll(CMVirtualMachine *machine) {
  runnable_procedure::Registry &registry = TheRegistry();
  std::vector<CMObject *> dropped;
  std::unique_lock<std::mutex> hold(registry.lock);
  for (RunnableProcedure *procedure : registry.live) {
    if (procedure->machine_ != machine || procedure->state_ != State::kQueued) continue;
    // Queued: it stays on its service's queue, with nothing left to run.
    CMObject *held[3];
    procedure->TakeHeld(held);
    dropped.insert(dropped.end(), held, held + 3);
  }
  const auto deadline = std::chrono::steady_clock::now() + runnable_procedure::kStopLimit;
  bool stopped = true;
  for (;;) {
    bool running = false;
    for (RunnableProcedure *procedure : registry.live) {
      if (procedure->machine_ != machine || procedure->state_ != State::kRunning) continue;
      running = true;
      if (procedure->running_ != nullptr) procedure->running_->SetCompletionCode(1);
    }
    if (!running) break;
    if (registry.finished.wait_until(hold, deadline) == std::cv_status::timeout) {
      stopped = false;
      break;
    }
  }
  hold.unlock();
  runnable_procedure::ReleaseAll(dropped.data(), dropped.size());
  if (!stopped) SSystem::Trace("%s", "calmeth: a render procedure did not stop; the machine is kept\n");
  return stopped;
}

}  // namespace Calmeth
