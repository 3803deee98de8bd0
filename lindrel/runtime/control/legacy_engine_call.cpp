/*
 * Registers an engine call's script context to be stopped with the game; a null context gets no
 * listener, so the call tests false.
 */
#include "lindrel/runtime/control/legacy_engine_call.h"

#include "lindrel/runtime/control/legacy_run_control.h"

namespace BVSRuntime {

namespace {

void StopCall(void *context) { StopLegacyContext(static_cast<BVSContextServices *>(context)); }

}  // namespace

LegacyEngineCall::LegacyEngineCall(BVSContextServices *context) {
  if (context != nullptr) listener_.emplace(&StopCall, context);
}

}  // namespace BVSRuntime
