/*
 * Counts the calls that engine threads have running in a machine, so that stopping or ending the
 * machine can reach them. A CMEngineCall enters its context into the gate's list on construction
 * and takes it out on destruction; stop requests and the closing walk that list under the same
 * lock. Closing bars new entries, then signals and waits until the list is empty or the time is
 * up, and opening lifts the bar.
 */
#include "calmeth/interpreter/machine/cm_engine_call.h"

#include <SDL3/SDL_timer.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "calmeth/values/object/cm_value_lock.h"

namespace Calmeth {

struct CMEngineCallGate::State {
  std::mutex lock;
  std::condition_variable left;
  std::vector<CMContext *> running;
  bool closed = false;
  // The thread that set the machine up: a call on any other one shares the machine's values,
  // once that thread's unlocked sections have ended.
  std::thread::id home = std::this_thread::get_id();
  const std::atomic<uint32_t> *homeSections = &CMValueLock::ThreadSections();
};

CMEngineCallGate::CMEngineCallGate() : state_(std::make_unique<State>()) {}
CMEngineCallGate::~CMEngineCallGate() = default;

bool CMEngineCallGate::Enter(CMContext *ctx, bool *outermost) {
  std::thread::id home;
  const std::atomic<uint32_t> *homeSections = nullptr;
  {
    std::lock_guard<std::mutex> hold(state_->lock);
    home = state_->home;
    homeSections = state_->homeSections;
  }
  // The machine's own thread may be halfway through an unlocked change: the locking goes on
  // once it has ended, waited for without the gate's lock, which that thread may need.
  if (std::this_thread::get_id() != home && !CMValueLock::Sharing()) {
    CMValueLock::StartSharingFromAnotherThread(*homeSections);
  }
  std::lock_guard<std::mutex> hold(state_->lock);
  // Checked under the same hold of the lock as the insertion below, so a call is either refused or
  // already in the list when Close starts to wait.
  if (state_->closed) return false;
  auto &running = state_->running;
  // The list may hold one context several times: a context that enters again inside its own call
  // gets a second entry, outermost is true for the first alone, and each Leave removes one.
  if (outermost != nullptr) *outermost = std::find(running.begin(), running.end(), ctx) == running.end();
  running.push_back(ctx);
  return true;
}

void CMEngineCallGate::Leave(CMContext *ctx) {
  {
    std::lock_guard<std::mutex> hold(state_->lock);
    auto &running = state_->running;
    // Must pair with an Enter that returned true: the erase needs an entry that exists, and find
    // yields end() without one.
    running.erase(std::find(running.begin(), running.end(), ctx));
  }
  state_->left.notify_all();
}

void CMEngineCallGate::LeaveDeleting(CMContext *ctx) {
  {
    std::lock_guard<std::mutex> hold(state_->lock);
    *std::find(state_->running.begin(), state_->running.end(), ctx) = nullptr;
  }
  delete ctx;
  // Several deleting calls may have null entries at once; which of them goes makes no difference,
  // as only the number left counts.
  Leave(nullptr);
}

void CMEngineCallGate::RequestStop() {
  std::lock_guard<std::mutex> hold(state_->lock);
  for (CMContext *ctx : state_->running) {
    if (ctx != nullptr) ctx->SetCompletionCode(1);
  }
}

bool CMEngineCallGate::Close(uint64_t limitMs) {
  const uint64_t start = SDL_GetTicks();
  std::unique_lock<std::mutex> hold(state_->lock);
  state_->closed = true;
  while (!state_->running.empty()) {
    // Asked again each round: a call may have reset its context's code since.
    for (CMContext *ctx : state_->running) {
      if (ctx != nullptr) ctx->SetCompletionCode(1);
    }
    state_->left.wait_for(hold, std::chrono::milliseconds(1));
    // Looks at the list again instead of returning false outright, since the last call may have
    // left during this wait. The gate stays closed either way.
    if (SDL_GetTicks() - start >= limitMs) return state_->running.empty();
  }
  return true;
}

void CMEngineCallGate::Open() {
  std::lock_guard<std::mutex> hold(state_->lock);
  state_->closed = false;
  state_->home = std::this_thread::get_id();
  state_->homeSections = &CMValueLock::ThreadSections();
}

CMEngineCall::CMEngineCall(CMVirtualMachine *machine) : machine_(machine) {
  if (machine_ == nullptr) return;
  auto *ctx = new CMContext(machine_, nullptr);
  if (machine_->GetEngineCallGate().Enter(ctx)) {
    context_ = ctx;
    locks_.emplace();
  } else {
    delete ctx;
  }
}

CMEngineCall::CMEngineCall(CMContext &running) : machine_(running.GetMachine()), owned_(false) {
  bool outermost = false;
  if (machine_ == nullptr || !machine_->GetEngineCallGate().Enter(&running, &outermost)) return;
  context_ = &running;
  if (outermost) locks_.emplace();
}

CMEngineCall::~CMEngineCall() {
  if (context_ == nullptr) return;
  locks_.reset();
  if (owned_) {
    machine_->GetEngineCallGate().LeaveDeleting(context_);
  } else {
    machine_->GetEngineCallGate().Leave(context_);
  }
}

}  // namespace Calmeth
