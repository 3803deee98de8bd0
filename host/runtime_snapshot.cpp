/*
 * Builds the snapshot in layers: cached image figures first, then live context facts over them if
 * the safepoint is held, otherwise cached position and state. The status lock is held from reading
 * the last error until the state's name is set. Recent instructions are added last, outside that
 * lock.
 */
#include "host/runtime_snapshot.h"

#include <algorithm>
#include <mutex>

#include "host/engine_services.h"
#include "host/legacy_runtime_status.h"
#include "system/file/game_file_miss_log.h"

namespace PDRuxalTez {

namespace {

constexpr int kSafepointHeld = 0;
// Any result other than these two means the safepoint was not held, but without a timeout.
constexpr int kSafepointTimedOut = 4;

// Reads the held context; the caller leaves the safepoint afterwards, also when this throws.
void ReadHeldContext(const EngineServices &sv, void *context, RuntimeSnapshot &snap) {
  ScriptContextFacts facts;
  sv.read_held_context(context, facts);
  snap.instructionPosition = facts.instruction_position;
  snap.executionState = facts.execution_state;
  snap.stackDepth = facts.stack_depth;
  if (!facts.error_text.empty()) snap.contextErrorText = facts.error_text;
  // Without an image the cached figures set by the caller stay in place, and moduleCount remains
  // 0.
  if (facts.has_image) {
    snap.imageSize = facts.image_size;
    snap.imageVersion = facts.image_version;
    snap.entryPoint = facts.entry_point;
    snap.classCount = facts.class_count;
    snap.stringCount = facts.string_count;
    snap.moduleCount = facts.module_count;
  }
  snap.threadCount = facts.thread_count;
  // Bounded by all three values: 40 threads with 40 positions give 32 samples, while threadCount
  // still says 40.
  const std::size_t samples = std::min(
      {facts.thread_positions.size(), RuntimeSnapshot::kMaxThreadSamples, std::size_t{facts.thread_count}});
  for (std::size_t i = 0; i < samples; ++i) snap.threads.push_back({facts.thread_positions[i]});
}

}  // namespace

RuntimeSnapshot CaptureRuntimeSnapshot(int timeout_ms) {
  if (timeout_ms == 0) timeout_ms = 100;
  const EngineServices &sv = Services();
  LegacyRuntimeStatus &st = LegacyStatus();
  RuntimeSnapshot snap;

  snap.mountedArchives = sv.copy_mounted_archives();
  snap.missingFiles = kestrin::platform::sdl::GetRecentFileMisses();
  if (snap.missingFiles.size() > RuntimeSnapshot::kMaxMissingFiles) {
    snap.missingFiles.resize(RuntimeSnapshot::kMaxMissingFiles);
  }
  snap.imageSize = st.image_code_size.load();
  snap.imageVersion = st.image_version.load();
  snap.entryPoint = st.image_entry.load();
  snap.classCount = st.image_classes.load();
  snap.stringCount = st.image_strings.load();
  snap.stepCount = st.StepCount();

  {
    // Held across the safepoint wait as well, so whoever needs this mutex may wait as long as the
    // capture does.
    std::lock_guard<std::mutex> lock(st.mutex);
    snap.lastRuntimeError = st.runtime_error;
    // Takes the larger count, so a stale cache does not hide threads: 3 cached and 5 live give 5.
    const auto cached_or_live_threads = [&] {
      return std::max(st.cached_thread_count.load(), sv.live_script_thread_count());
    };
    if (st.current_context != nullptr) {
      void *context = st.current_context;
      snap.contextPresent = true;
      const int result = sv.enter_safepoint(context, timeout_ms);
      if (result == kSafepointHeld) {
        snap.safepointAcquired = true;
        snap.status = "ok";
        try {
          ReadHeldContext(sv, context, snap);
        } catch (...) {
          // Leaves the safepoint before rethrowing; the normal path leaves it below, so each entry
          // is matched by one exit.
          sv.leave_safepoint(context);
          throw;
        }
        // Kept for a later capture that cannot reach the safepoint.
        st.cached_thread_count.store(snap.threadCount);
        sv.leave_safepoint(context);
      } else {
        snap.instructionPosition = st.CachedIp();
        snap.executionState = st.CachedState();
        snap.threadCount = cached_or_live_threads();
        if (result == kSafepointTimedOut) {
          snap.status = "timed_out_engine_hung";
        } else {
          // "ok" can therefore come with cached values; safepointAcquired tells whether they were
          // read live.
          snap.status = snap.lastRuntimeError.empty() ? "ok" : "fault_cached";
        }
      }
    } else {
      snap.instructionPosition = st.CachedIp();
      snap.executionState = st.CachedState();
      snap.threadCount = cached_or_live_threads();
      snap.status = snap.lastRuntimeError.empty() ? "offline" : "fault_cached";
    }
    // Set after the branches, since each of them may change executionState.
    snap.executionStateName = ExecutionStateName(snap.executionState);
  }
  snap.recentOps = CopyRecentOps(RuntimeSnapshot::kMaxRecentOps);
  return snap;
}

}  // namespace PDRuxalTez
