// The running game's execution context: checks for a stop before every instruction and keeps
// the recent-instruction trace (the step count and the cached position) of the legacy runtime
// status.
#pragma once

#include <atomic>
#include <cstdint>

#include "lindrel/runtime/context/bvs_context.h"

namespace PDRuxalTez {

class LegacyRuntimeStatus;

class GameContext final : public BVSContext {
 public:
  // Its steps, dispatched and joined, are traced in the status's ring.
  GameContext();
  const char *ExecuteInstruction() override;
  // The run loop with the hook's step in line.
  BVSRuntime::LegacyResult Execute(std::int32_t state) override;
  // Plug-in functions of this port come first; none are built in yet.
  void *FindPluginFunction(const wchar_t *name) override;

  // The context side of a stop (any thread): the runtime's stop of a legacy context (abort
  // flag and interrupt state by atomic exchange, the state-change request, the waits woken).
  void Interrupt();
  // Whether a stop reached this context.
  bool StopRequested() const { return abortFlag.load(std::memory_order_acquire) != 0; }

 private:
  // The stop check and the hook's records, then the instruction.
  const char *HookedInstruction(LegacyRuntimeStatus &status, std::uint32_t selfTraced);
  // The trace slot of one instruction (which raises the step count), unless its handler writes
  // it (`selfTraced`).
  void RecordStep(LegacyRuntimeStatus &status, std::uint32_t at, std::uint8_t opcode, bool selfTraced);
};

}  // namespace PDRuxalTez
