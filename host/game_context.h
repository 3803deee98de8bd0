// The running game's execution context: checks for a stop before every instruction and keeps
// the recent-instruction trace and the cached position of the legacy runtime status.
#pragma once

#include <atomic>
#include <cstdint>

#include "script/runtime/context/bvs_context.h"

namespace PDRuxalTez {

class GameContext : public BVSContext {
 public:
  const char *ExecuteInstruction() override;
  // Plug-in functions of this port come first; none are built in yet.
  void *FindPluginFunction(const wchar_t *name) override;

  // The context side of a stop (any thread): stopping flag and the interrupt state by atomic
  // exchange, then the waits the context may be blocked in are woken.
  void Interrupt();

  std::atomic<std::uint8_t> stopping{0};
};

}  // namespace PDRuxalTez
