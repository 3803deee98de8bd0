#include "host/game_context.h"

#include "host/legacy_runtime_status.h"
#include "lindrel/runtime/control/legacy_run_control.h"
#include "lindrel/runtime/threads/bvs_thread.h"

namespace PDRuxalTez {

namespace {
// Instructions between two reads of the clock by the hook itself. The SDL thread refreshes the
// trace clock on every pass; this keeps it moving for a game run without one.
constexpr std::uint64_t kClockRefreshMask = 4095;
// The status outlives every context (it is never destroyed).
LegacyRuntimeStatus &g_status = LegacyStatus();
}  // namespace

// A few relaxed stores per instruction and no call of a clock or through a pointer: a fault of
// the motion service reaches the stop flag through the SDL thread, which polls the service and
// calls RequestLegacyStop. Only the game's own script thread runs this context, so the counters
// are written by one thread.
const char *GameContext::HookedInstruction() {
  if (StopRequested()) return ResultCode(2);
  const std::uint32_t at = ip;
  if (at < GetCodeLength()) [[likely]] {
    // The opcode the trace records is the one dispatched: read once.
    const std::uint8_t opcode = GetCode()[at];
    RecordStep(at, opcode);
    if (opcode < kLegacyOpcodeCount && !HasThreadHooks()) [[likely]] return StepLegacyInstruction(opcode);
  } else {
    RecordStep(at, 255);
  }
  return BVSContext::ExecuteInstruction();
}

BVSRuntime::LegacyResult GameContext::Execute(std::int32_t state) {
  return RunSteps(state, [this] { return HookedInstruction(); });
}

// A joined step runs inside the step before it, which recorded the state and the thread
// count: its record is the trace slot, the position and the count.
void GameContext::NoteJoinedStep(std::uint32_t position, std::uint8_t opcode) {
  LegacyRuntimeStatus &status = g_status;
  const std::uint64_t steps = TraceStep(status, position, opcode);
  status.cached_ip.store(position, std::memory_order_relaxed);
  status.step_count.store(steps + 1, std::memory_order_relaxed);
}

// The step count and the trace's write counter move together (both start at 0 with a run and
// only this hook raises them): the counter's value is the count before the step.
inline std::uint64_t GameContext::TraceStep(LegacyRuntimeStatus &status, std::uint32_t at, std::uint8_t opcode) {
  const std::uint64_t steps = status.trace_counter.load(std::memory_order_relaxed);
  status.RecordInstruction(at, opcode, status.trace_ms.load(std::memory_order_relaxed));
  return steps;
}

inline void GameContext::RecordStep(std::uint32_t at, std::uint8_t opcode) {
  LegacyRuntimeStatus &status = g_status;
  const std::uint64_t steps = TraceStep(status, at, opcode);
  status.cached_ip.store(at, std::memory_order_relaxed);
  status.cached_state.store(static_cast<std::uint32_t>(runState.load(std::memory_order_relaxed)),
                            std::memory_order_relaxed);
  status.step_count.store(steps + 1, std::memory_order_relaxed);
  status.cached_thread_count.store(static_cast<std::uint32_t>(BVSThread::LiveCount()), std::memory_order_relaxed);
  // After the stores, so that no value has to outlive the call.
  if ((steps & kClockRefreshMask) == 0) [[unlikely]] {
    status.RefreshTraceClock();
  }
}

void *GameContext::FindPluginFunction(const wchar_t *name) { return BVSContext::FindPluginFunction(name); }

void GameContext::Interrupt() {
  BVSRuntime::StopLegacyContext(this);
  // The game's script threads stop with it, and none begins any more.
  BVSThread::StopAllThreads();
}

}  // namespace PDRuxalTez
