// The stop of a running legacy game and the facts its end leaves behind. The record itself
// (current context, stop request, cached position and state) is the host's; these are the
// parts that act on a script context.
#pragma once

#include <cstdint>

class BVSContextServices;

namespace BVSRuntime {

// Sets the abort flag, exchanges the run state with 4 (interrupted), raises the
// state-changed bit 0x20000000 under the processor lock and signals the wait-abort and state
// events. Safe from any thread while the context lives.
void StopLegacyContext(BVSContextServices *context);
// The instruction position and run state at which a context stopped.
struct LegacyRunEnd {
  uint32_t instructionPointer = 0;
  uint32_t executionState = 0;
};
LegacyRunEnd ReadLegacyRunEnd(BVSContextServices *context);

}  // namespace BVSRuntime
