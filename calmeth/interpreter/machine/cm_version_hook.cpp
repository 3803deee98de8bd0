// The update-package conditions: each selection gets a core-only machine holding "version",
// and each condition is one expression evaluated in its main context. The version list comes
// over the network, so a condition runs under a statement budget and a time limit: one that
// does not finish is stopped and counts as not holding. The selection as a whole has one
// budget and one deadline as well, so a long list of conditions cannot add up their limits.
#include "calmeth/interpreter/machine/cm_version_hook.h"

#include <SDL3/SDL_timer.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "system/update/version_condition_hooks.h"

namespace Calmeth {

namespace {

// One selection's machine and what the selection has left to spend.
struct ConditionSelection {
  CMVirtualMachine machine;
  uint64_t deadline = 0;  // SDL ticks (ms)
  int64_t statementsLeft = kSelectionStatementBudget;
};

void *CreateConditionMachine(int64_t version) {
  auto *selection = new ConditionSelection();
  CMVirtualMachine *machine = &selection->machine;
  machine->Initialize(0);
  CMContext *ctx = machine->GetMainContext();
  ctx->ReleaseObject(machine->DefineMember(ctx, L"version", ctx->NewInteger(version, 7)));
  selection->deadline = SDL_GetTicks() + kSelectionTimeLimitMs;
  return selection;
}

// Asks the machine to stop once the time limit has passed, unless the evaluation ended first.
class ConditionWatch {
 public:
  ConditionWatch(CMVirtualMachine *machine, int64_t limitMs)
      : thread_([this, machine, limitMs] {
          std::unique_lock<std::mutex> hold(lock_);
          if (!ended_.wait_for(hold, std::chrono::milliseconds(limitMs), [this] { return done_; })) {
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
  auto *selection = static_cast<ConditionSelection *>(opaque);
  if (selection == nullptr || condition == nullptr) return -1;
  const uint64_t now = SDL_GetTicks();
  if (now >= selection->deadline || selection->statementsLeft <= 0) return -1;
  CMVirtualMachine *machine = &selection->machine;
  CMContext *ctx = machine->GetMainContext();
  ctx->SetCompletionCode(0);
  const int64_t budget = std::min(kConditionStatementBudget, selection->statementsLeft);
  ctx->SetStatementBudget(budget);
  CMObject *value = nullptr;
  {
    ConditionWatch watch(machine, std::min<int64_t>(kConditionTimeLimitMs, static_cast<int64_t>(selection->deadline - now)));
    value = ctx->EvaluateSource(condition, nullptr, nullptr);
  }
  const bool stopped = ctx->GetCompletionCode() == 1 || ctx->GetStatementBudget() == 0;
  // Each evaluation costs at least one statement, so a long list of trivial ones runs out too.
  selection->statementsLeft -= std::max<int64_t>(1, budget - std::max<int64_t>(0, ctx->GetStatementBudget()));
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
  auto *selection = static_cast<ConditionSelection *>(opaque);
  if (selection == nullptr) return;
  selection->machine.TerminateThreads();
  delete selection;
}

const MovenaGL::VersionConditionHooks kHooks = {CreateConditionMachine, EvaluateCondition,
                                                DestroyConditionMachine};

}  // namespace

void InstallVersionConditionHooks() { MovenaGL::SetVersionConditionHooks(&kHooks); }

void CMVirtualMachine::InstallVersionHook() { InstallVersionConditionHooks(); }

}  // namespace Calmeth
