// The update-package conditions: each selection gets a core-only machine holding "version",
// and each condition is one expression evaluated in its main context. The version list comes
// over the network, so a condition runs under a statement budget and a time limit: one that
// does not finish is stopped and counts as not holding.
#include "calmeth/interpreter/machine/cm_version_hook.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "system/update/version_condition_hooks.h"

namespace Calmeth {

namespace {

void *CreateConditionMachine(int64_t version) {
  auto *machine = new CMVirtualMachine();
  machine->Initialize(0);
  CMContext *ctx = machine->GetMainContext();
  ctx->ReleaseObject(machine->DefineMember(ctx, L"version", ctx->NewInteger(version, 7)));
  return machine;
}

// Asks the machine to stop once the time limit has passed, unless the evaluation ended first.
class ConditionWatch {
 public:
  explicit ConditionWatch(CMVirtualMachine *machine)
      : thread_([this, machine] {
          std::unique_lock<std::mutex> hold(lock_);
          if (!ended_.wait_for(hold, std::chrono::milliseconds(kConditionTimeLimitMs), [this] { return done_; })) {
            machine->RequestStop();
          }
        }) {}
  ~ConditionWatch() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      done_ = true;
    }
    ended_.notify_one();
    thread_.join();
  }

 private:
  std::mutex lock_;
  std::condition_variable ended_;
  bool done_ = false;
  std::thread thread_;
};

int32_t EvaluateCondition(void *opaque, const wchar_t *condition) {
  auto *machine = static_cast<CMVirtualMachine *>(opaque);
  if (machine == nullptr || condition == nullptr) return -1;
  CMContext *ctx = machine->GetMainContext();
  ctx->SetCompletionCode(0);
  ctx->SetStatementBudget(kConditionStatementBudget);
  CMObject *value = nullptr;
  {
    ConditionWatch watch(machine);
    value = ctx->EvaluateSource(condition, nullptr, nullptr);
  }
  const bool stopped = ctx->GetCompletionCode() == 1 || ctx->GetStatementBudget() == 0;
  int32_t result = -1;
  if (value != nullptr && !stopped && ctx->GetPendingException() == nullptr) result = value->GetBoolean() ? 1 : 0;
  ctx->ReleaseObject(value);
  ctx->ClearPendingException();
  // The next condition starts afresh.
  ctx->SetCompletionCode(0);
  ctx->SetStatementBudget(-1);
  return result;
}

void DestroyConditionMachine(void *opaque) {
  auto *machine = static_cast<CMVirtualMachine *>(opaque);
  if (machine == nullptr) return;
  machine->TerminateThreads();
  delete machine;
}

const MovenaGL::VersionConditionHooks kHooks = {CreateConditionMachine, EvaluateCondition,
                                                DestroyConditionMachine};

}  // namespace

void InstallVersionConditionHooks() { MovenaGL::SetVersionConditionHooks(&kHooks); }

void CMVirtualMachine::InstallVersionHook() { InstallVersionConditionHooks(); }

}  // namespace Calmeth
