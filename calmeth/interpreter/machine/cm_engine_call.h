// Script calls that engine threads make into a machine (a sound's stream request, a sprite's
// timer or listener, a button's event, a scenario's evaluation): each runs in a context that
// is counted here while it runs, so that a stop of the machine reaches it and the machine's
// end asks its script to stop and waits for it instead of emptying the machine's names under
// it; once the end has begun no new one starts.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "system/thread/script_system_lock.h"

namespace Calmeth {

class CMContext;
class CMVirtualMachine;

class CMEngineCallGate {
 public:
  CMEngineCallGate();
  ~CMEngineCallGate();
  CMEngineCallGate(const CMEngineCallGate &) = delete;
  CMEngineCallGate &operator=(const CMEngineCallGate &) = delete;

  // Whether a call may begin; counted when it may. *outermost tells whether no other call of
  // the context was counted then.
  bool Enter(CMContext *ctx, bool *outermost = nullptr);
  void Leave(CMContext *ctx);
  // Leave for a call that made its own context: the context is deleted while the call still
  // counts as running (no stop request touches it meanwhile), so that the machine's end, which
  // waits for the running calls, finds none of the values it held.
  void LeaveDeleting(CMContext *ctx);
  // Stop code 1 to every counted context: the machine's stop reaches calls in flight.
  void RequestStop();
  // The machine's end: no call begins from now on; those running are asked to stop and waited
  // for, at most limitMs by the engine's clock. False when one still runs then.
  bool Close(uint64_t limitMs);
  // A machine set up again takes calls again.
  void Open();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// One engine call: the context it runs in, made when the machine takes the call, or a context
// of the caller's that the call runs in and that stays the caller's. Test it before use: a
// machine that ends takes none. At the end of the context's outermost call, a window lock its
// script took and still holds goes back on this thread, the one that took it: the engine's
// loop runs on after a handler, and a level left to it would stall every other thread's lock.
class CMEngineCall {
 public:
  explicit CMEngineCall(CMVirtualMachine *machine);
  explicit CMEngineCall(CMContext &running);
  ~CMEngineCall();
  CMEngineCall(const CMEngineCall &) = delete;
  CMEngineCall &operator=(const CMEngineCall &) = delete;

  explicit operator bool() const { return context_ != nullptr; }
  CMContext &Context() const { return *context_; }

 private:
  CMVirtualMachine *machine_ = nullptr;
  CMContext *context_ = nullptr;
  bool owned_ = true;
  // Present on the context's outermost call; given back before the call is uncounted.
  std::optional<SSystem::ScriptSystemLockScope> locks_;
};

}  // namespace Calmeth
