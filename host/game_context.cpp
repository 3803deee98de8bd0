#include "host/game_context.h"

#include "host/legacy_runtime_status.h"
#include "lindrel/runtime/control/legacy_run_control.h"
#include "lindrel/runtime/threads/bvs_thread.h"

namespace PDRuxalTez {

namespace {
// The status outlives every context (it is never destroyed).
LegacyRuntimeStatus &g_status = LegacyStatus();
}  // namespace

[[gnu::always_inline]] inline void GameContext::RecordStep(LegacyRuntimeStatus &status, std::uint32_t at,
                                                          std::uint8_t opcode, bool selfTraced) {
  // A jump traces itself with the run at its target, after them; a load with the run it starts
  // and a direct call with its callee's entry likewise (TracesOwnStep).
  if (!selfTraced) status.Record(at, opcode);
}

// Two stores of the trace slot and an add to the counter per instruction (a jump's, a load's
// and a direct call's are their own, in one slot with what they run: a loop's round costs one
// slot), no call of a clock or through a pointer: the trace's writer refreshes its clock itself
// with the first of every 512 slots (a test of the counter it holds anyway), and a fault of the motion service
// reaches the stop flag through the SDL thread, which polls the service and calls
// RequestLegacyStop. The counter (with the runs' further steps) is the step count, and the
// newest step the cached position (LegacyRuntimeStatus::CachedIp). Only the game's own script
// thread runs this context, so the ring has one writer. In line with the run loop: a call of
// its own costs about as much as its body.
[[gnu::always_inline]] inline const char *GameContext::HookedInstruction(LegacyRuntimeStatus &status,
                                                                           std::uint32_t selfTraced) {
  if (StopRequested()) return ResultCode(2);
  const std::uint32_t at = ip;
  if (at < GetCodeLength()) [[likely]] {
    // The opcode the trace records is the one dispatched: read once.
    const std::uint8_t opcode = GetCode()[at];
    if (opcode < kLegacyOpcodeCount) [[likely]] {
      RecordStep(status, at, opcode, (selfTraced >> opcode & 1) != 0);
      if (!HasThreadHooks()) [[likely]] return StepLegacyInstruction(opcode);
    } else {
      RecordStep(status, at, opcode, false);
    }
  } else {
    RecordStep(status, at, 255, false);
  }
  return BVSContext::ExecuteInstruction();
}

// A step called outside the run loop below runs in whatever state the context is in.
const char *GameContext::ExecuteInstruction() {
  g_status.stepping_state.store(static_cast<std::uint32_t>(GetExecutionState()), std::memory_order_relaxed);
  return HookedInstruction(g_status, SelfTracedOpcodes());
}

// The loop steps only while the state is run.
BVSRuntime::LegacyResult GameContext::Execute(std::int32_t state) {
  LegacyRuntimeStatus &status = g_status;
  status.stepping_state.store(kRun, std::memory_order_relaxed);
  // Read once for the run: the handler table does not change while its steps run, and a
  // register saves a load every step.
  const std::uint32_t selfTraced = SelfTracedOpcodes();
  return RunSteps(state, [this, &status, selfTraced] { return HookedInstruction(status, selfTraced); });
}

GameContext::GameContext() { TraceStepsInto(&g_status); }

void *GameContext::FindPluginFunction(const wchar_t *name) { return BVSContext::FindPluginFunction(name); }

void GameContext::Interrupt() {
  BVSRuntime::StopLegacyContext(this);
  // The game's script threads stop with it, and none begins any more.
  BVSThread::StopAllThreads();
}

}  // namespace PDRuxalTez
