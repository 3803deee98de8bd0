// Script calls that engine threads make into the game's image (a sprite's timer, mouse, key or
// hit-test handler): each runs on a context that is counted here while it runs, so that the
// game's stop reaches it wherever its script loops. Once the game's stop is asked, no new call
// begins.
#pragma once

class BVSContextServices;

namespace BVSRuntime {

class LegacyEngineCall {
 public:
  explicit LegacyEngineCall(BVSContextServices *context);
  ~LegacyEngineCall();
  LegacyEngineCall(const LegacyEngineCall &) = delete;
  LegacyEngineCall &operator=(const LegacyEngineCall &) = delete;

  // Test before use: false once the game's stop is asked.
  explicit operator bool() const { return context_ != nullptr; }

 private:
  BVSContextServices *context_ = nullptr;
};

// Stops every counted call's context (StopLegacyContext); part of the game's stop.
void StopLegacyEngineCalls();

}  // namespace BVSRuntime
