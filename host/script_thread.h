// The script thread: runs the game and hands its exit code and message to the SDL thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "host/engine_services.h"

namespace PDRuxalTez {

class EngineSession;

// Shared by the SDL thread and the script thread; on the heap so that neither outlives it.
struct ScriptThreadCells {
  std::atomic<std::int32_t> exit_code{1};
  std::string stop_message;  // written before `finished`, read after the join
  std::atomic<bool> finished{false};
};

inline constexpr std::size_t kScriptThreadStack = 16u * 1024u * 1024u;

void ScriptThreadBody(const std::shared_ptr<ScriptThreadCells> &cells, EngineSession *session,
                      const std::shared_ptr<const LaunchConfig> &config);

}  // namespace PDRuxalTez
