#include "host/game_context.h"

#include <SDL3/SDL_timer.h>

#include "host/engine_services.h"
#include "host/legacy_runtime_status.h"
#include "lindrel/runtime/control/legacy_run_control.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/threads/bvs_thread.h"

namespace PDRuxalTez {

const char *GameContext::ExecuteInstruction() {
  if (StopRequested() || Services().motion_fatal()) return ResultCode(2);
  std::uint8_t opcode = 255;
  if (image != nullptr) {
    const std::uint8_t *code = image->GetCodeStart();
    if (code != nullptr && ip < image->GetCodeLength()) opcode = code[ip];
  }
  LegacyRuntimeStatus &status = LegacyStatus();
  status.RecordInstruction(ip, opcode, static_cast<std::uint32_t>(SDL_GetTicks()));
  status.cached_ip.store(ip, std::memory_order_relaxed);
  status.cached_state.store(static_cast<std::uint32_t>(GetExecutionState()), std::memory_order_relaxed);
  status.step_count.fetch_add(1, std::memory_order_relaxed);
  status.cached_thread_count.store(static_cast<std::uint32_t>(BVSThread::LiveCount()), std::memory_order_relaxed);
  return BVSContext::ExecuteInstruction();
}

void *GameContext::FindPluginFunction(const wchar_t *name) { return BVSContext::FindPluginFunction(name); }

void GameContext::Interrupt() {
  BVSRuntime::StopLegacyContext(this);
  // The game's script threads stop with it, and none begins any more.
  BVSThread::StopAllThreads();
}

}  // namespace PDRuxalTez
