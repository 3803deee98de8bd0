// A snapshot of the running game for the state documents: taken live at the context's safepoint
// when it can be reached in time, else from the values the legacy runtime status caches.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/recent_ops.h"

namespace PDRuxalTez {

struct ScriptThreadSample {
  std::uint32_t position = 0;
};

struct RuntimeSnapshot {
  static constexpr std::size_t kMaxThreadSamples = 32;
  static constexpr std::size_t kMaxRecentOps = 64;
  static constexpr std::size_t kMaxMissingFiles = 32;

  bool contextPresent = false;
  bool safepointAcquired = false;
  std::string status = "offline";  // "offline", "ok", "fault_cached", "timed_out_engine_hung"
  std::uint32_t instructionPosition = 0;
  std::uint32_t executionState = 0;
  std::string executionStateName = "halt";
  std::uint64_t stepCount = 0;
  std::uint32_t stackDepth = 0;
  std::uint32_t threadCount = 0;
  std::uint32_t imageSize = 0, imageVersion = 0, entryPoint = 0, classCount = 0, stringCount = 0;
  std::uint32_t moduleCount = 0;
  std::string lastRuntimeError;
  std::string contextErrorText;
  std::vector<ScriptThreadSample> threads;
  std::vector<RecentOp> recentOps;
  std::vector<std::string> mountedArchives;
  std::vector<std::string> missingFiles;
};

// timeout_ms 0 means 100. Each of the safepoint's two waits is bounded by it.
RuntimeSnapshot CaptureRuntimeSnapshot(int timeout_ms);

}  // namespace PDRuxalTez
