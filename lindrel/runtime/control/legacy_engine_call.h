// Script calls that engine threads make into the game's image (a sprite's timer, mouse, key or
// hit-test handler): each runs on a context that the game's stop is told about while the call
// runs, so that the stop reaches it wherever its script loops. Once the game's stop is asked,
// no new call begins. A window lock the handler took and still holds at the call's end goes
// back there, on the thread that took it: the engine's loop runs on after the handler, and a
// level left to it would stall every other thread's lock (the game's end among them).
#pragma once

#include <optional>

#include "system/memory/script_stop_listener.h"
#include "system/thread/script_system_lock.h"

class BVSContextServices;

namespace BVSRuntime {

class LegacyEngineCall {
 public:
  explicit LegacyEngineCall(BVSContextServices *context);
  LegacyEngineCall(const LegacyEngineCall &) = delete;
  LegacyEngineCall &operator=(const LegacyEngineCall &) = delete;

  // Test before use: false once the game's stop is asked.
  explicit operator bool() const { return listener_.has_value() && listener_->Counted(); }

 private:
  // Stops the call's context (StopLegacyContext) at the game's stop.
  std::optional<SSystem::ScriptStopListener> listener_;
  // Declared last: the locks go back before the call stops being counted.
  SSystem::ScriptSystemLockScope locks_;
};

}  // namespace BVSRuntime
