/*
 * Already gathered records become one JSON text in a single pass: the status words are derived
 * first, then the texts are picked and redacted, then the members are appended to the caller's
 * string through JsonMembers. Objects and arrays nest by call order, so each opening call needs
 * its closing call in the right place. The code here takes no lock, and a null session makes the
 * session's own flags read as false.
 */
#include "host/machine_state_json.h"

#include <time.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "host/engine_session.h"
#include "host/json_escape.h"
#include "host/json_members.h"
#include "host/path_redaction.h"

namespace PDRuxalTez {

namespace {

std::int64_t WallClockMs() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  // 12 s and 345678901 ns give 12345. This is the wall clock, which can be set back, so the value
  // dates a document and does not measure intervals.
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

std::string FormatMillis(double ms) {
  // JSON has no notation for infinity or NaN, and the result is written as a bare number.
  if (!std::isfinite(ms)) return "0";
  // The largest double has 309 digits before the point; with sign, point, three decimals and the
  // terminator that makes 315 characters.
  char buf[400];  // room for the widest finite double
  std::snprintf(buf, sizeof buf, "%.3f", ms);
  return buf;
}

// The flags redacted and truncated are only reported as members. Neither changes the content:
// texts pass through the redaction in both cases, and only compact shortens the document.
void WriteMachineStateJson(std::string &out, const EngineSession *session, const pdruxal_info_record &info,
                           const pdruxal_diagnostics_record &diagnostics,
                           const pdruxal_frame_timing_stats &timing,
                           const kestrin::platform::sdl::FileMetricsRecord &metrics,
                           const RuntimeSnapshot &snapshot, const std::vector<std::string> &recent_log,
                           bool redacted, bool compact, bool truncated) {
  out.clear();
  out.reserve(4096);
  const RuntimeSnapshot &snap = snapshot;
  const auto redact = [session](const std::string &text, std::size_t limit) {
    return RedactPaths(session, text, limit);
  };

  const bool stopped_with_error = session != nullptr && session->stopped_with_error.load();
  const bool stop_requested = session != nullptr && session->stop_requested.load() != 0;
  // An exit code other than 0 is a fault unless a stop was requested, while stopped_with_error is
  // one in either case. Exit code 6 alone is a fault; after a requested stop it is not, unless the
  // error flag is set too.
  const bool fault = stopped_with_error || (info.exitCode != 0 && !stop_requested);
  const bool paused = info.paused != 0;
  const bool running = info.running != 0;
  const bool dialog = info.dialogPending != 0;
  const bool script_running = diagnostics.scriptRunning != 0;
  const bool suspended = snap.executionStateName == "suspend";

  // The order of the tests is the priority: a timed-out snapshot wins over a fault, a fault over a
  // pause, and a pause over running. A snapshot marked fault_cached counts only when none of these
  // hold.
  const char *capture_status = "offline";
  if (snap.status == "timed_out_engine_hung") {
    capture_status = "timed_out_engine_hung";
  } else if (paused || fault) {
    capture_status = fault ? "fault_cached" : "paused";
  } else if (running) {
    capture_status = "ok";
  } else if (snap.status == "fault_cached") {
    capture_status = "fault_cached";
  }
  const char *safepoint = snap.safepointAcquired ? "tick_boundary" : (fault ? "fault_handler" : "cached");
  // Separate from the capture status: a running game with an open dialog has status "ok" and phase
  // "waiting". Without a dialog or suspension it is "booting" until its script runs.
  const char *phase = "halted";
  if (paused || fault) {
    phase = fault ? "faulted" : "paused";
  } else if (dialog || suspended) {
    phase = "waiting";
  } else if (running) {
    phase = script_running ? "running" : "booting";
  }

  const std::string active_script =
      redact(FixedField(diagnostics.entryScript, sizeof diagnostics.entryScript), 256);
  const std::string profile =
      redact(FixedField(diagnostics.compatibilityProfile, sizeof diagnostics.compatibilityProfile), 64);
  const std::string config_source = redact(FixedField(diagnostics.configSource, sizeof diagnostics.configSource), 256);
  const std::string game_id = redact(FixedField(diagnostics.gameId, sizeof diagnostics.gameId), 128);
  const std::string renderer = redact(FixedField(diagnostics.rendererName, sizeof diagnostics.rendererName), 128);
  // The first text that is not empty wins: the diagnostics' last error, then the runtime error,
  // then the context's error. Redaction comes after the choice, so it covers whichever source was
  // used.
  std::string error_message = FixedField(diagnostics.lastError, sizeof diagnostics.lastError);
  if (error_message.empty()) error_message = snap.lastRuntimeError;
  if (error_message.empty()) error_message = snap.contextErrorText;
  error_message = redact(error_message, 512);

  JsonMembers j(out);
  j.Open();
  j.Str("schema", "pondrel.engine_state.v1");
  j.Str("engineId", "ruxaltez");
  j.Str("engineVariant", profile.empty() ? std::string("lindrel") : profile);
  j.Str("engineVersion", pdruxal_version());
  j.Num("abiVersion", 1);

  j.Open("capture");
  j.Str("status", capture_status);
  j.Num("timestampMs", WallClockMs());
  j.Str("safepoint", safepoint);
  j.Bool("truncated", truncated);
  j.Close();

  j.Open("execution");
  j.Str("phase", phase);
  j.Num("frameCount", diagnostics.framesReadBack);
  j.Num("stepCount", snap.stepCount);
  j.StrOrNull("activeScript", active_script);
  j.Str("activeLabel", snap.executionStateName);
  j.Num("programCounter", snap.instructionPosition);
  // Line numbers are written as 0 throughout the document; the position in the code is carried by
  // programCounter and the pc members.
  j.Num("lineNumber", 0);
  if (dialog) {
    j.Str("waitState", "dialog");
  } else if (suspended) {
    j.Str("waitState", "suspend");
  } else {
    j.Raw("waitState", "null");
  }
  j.OpenArray("callStack");
  std::size_t frames = 0;
  constexpr std::size_t kMaxCallStack = 32;
  // The primary entry is written as soon as there is a context, an executed step or a script name;
  // without them the stack can still hold sub-threads.
  if (snap.contextPresent || snap.stepCount != 0 || !active_script.empty()) {
    j.Open();
    j.Str("script", active_script);
    j.Str("label", "primary");
    j.Num("pc", snap.instructionPosition);
    j.Num("line", 0);
    j.Close();
    ++frames;
  }
  // The limit covers the primary entry too. With that entry and 40 threads, the stack holds it and
  // subthread_0 to subthread_30, 32 in all.
  for (std::size_t i = 0; i < snap.threads.size() && frames < kMaxCallStack; ++i, ++frames) {
    j.Open();
    j.Str("script", active_script);
    j.Str("label", "subthread_" + std::to_string(i));
    j.Num("pc", snap.threads[i].position);
    j.Num("line", 0);
    j.Close();
  }
  j.CloseArray();
  j.OpenArray("recentOps");
  // The compact form leaves the array in place but empty, so readers find the same members in both
  // forms.
  if (!compact) {
    const std::size_t n = snap.recentOps.size();
    // Skips entries from the front, which keeps the last kMaxRecentOps of the snapshot.
    const std::size_t first = n > RuntimeSnapshot::kMaxRecentOps ? n - RuntimeSnapshot::kMaxRecentOps : 0;
    for (std::size_t i = first; i < n; ++i) {
      char op[8];
      std::snprintf(op, sizeof op, "0x%02X", static_cast<unsigned>(snap.recentOps[i].opcode));
      j.Open();
      j.Str("script", active_script);
      j.Num("pc", snap.recentOps[i].position);
      j.Num("line", 0);
      j.Str("op", op);
      j.Close();
    }
  }
  j.CloseArray();
  j.Close();

  j.Open("data");
  j.Str("redactionPolicy", "safe_primitives_only");
  // Only the two variable counts come from the snapshot, as stack depth and string count. The flag
  // counts are fixed zeros and the digests and samples are empty objects, so they say nothing
  // about the game's state.
  j.Num("flagCount", 0);
  j.Num("nonZeroFlagCount", 0);
  j.Num("numericVarCount", snap.stackDepth);
  j.Num("stringVarCount", snap.stringCount);
  j.EmptyObject("bankDigests");
  j.EmptyObject("sampleSwitches");
  j.EmptyObject("sampleNumbers");
  j.Close();

  j.Open("media");
  j.Num("logicalWidth", info.frameWidth);
  j.Num("logicalHeight", info.frameHeight);
  j.Str("renderer", "gles3");
  // A negative window count is written as 0 here, while the "windows" member further down carries
  // the raw number.
  j.Num("activeLayers", diagnostics.windowCount < 0 ? 0 : diagnostics.windowCount);
  j.Num("loadedTextures", 0);
  j.Num("audioVoicesLoaded", 0);
  j.Num("audioVoicesPlaying", 0);
  j.Bool("moviePlaying", false);
  j.Num("choiceCount", 0);
  j.Close();

  j.Open("io");
  j.OpenArray("mountedArchives");
  // At most 64 archives are listed. The missing files below have no such limit here, so their
  // number adds to the length of the document.
  for (std::size_t i = 0; i < snap.mountedArchives.size() && i < 64; ++i) {
    j.Str(nullptr, redact(snap.mountedArchives[i], 128));
  }
  j.CloseArray();
  j.Str("encoding", "utf-16/cp932");
  j.StrOrNull("compatibilityProfile", profile);
  j.OpenArray("missingResources");
  for (const std::string &path : snap.missingFiles) j.Str(nullptr, redact(path, 256));
  j.CloseArray();
  j.Close();

  j.Open("faultContext");
  if (diagnostics.errors != 0 || fault || !error_message.empty()) {
    // A known error with exit code 0 is written as -1, so 0 is not given as an error code. The
    // code comes from the diagnostics record, while the fault flag was derived from the info
    // record.
    j.Num("lastErrorCode", diagnostics.exitCode != 0 ? diagnostics.exitCode : -1);
  } else {
    j.Raw("lastErrorCode", "null");
  }
  j.StrOrNull("lastErrorMessage", error_message);
  j.EmptyObject("unimplementedOps");
  j.OpenArray("recentLogs");
  const std::size_t keep = compact ? 16 : 64;
  // With 100 log lines the full form starts at index 36 and the compact form at 84, so the end of
  // the list is kept.
  const std::size_t first_log = recent_log.size() > keep ? recent_log.size() - keep : 0;
  for (std::size_t i = first_log; i < recent_log.size(); ++i) j.Str(nullptr, redact(recent_log[i], 512));
  j.CloseArray();
  j.Close();

  j.Open("engineSpecific");
  j.Str("gameId", game_id);
  j.Str("configSource", config_source);
  j.Str("rendererDevice", renderer);
  j.Num("windows", diagnostics.windowCount);
  j.Num("exitCode", diagnostics.exitCode);
  j.Num("scriptRunning", diagnostics.scriptRunning);
  j.Bool("safepointAcquired", snap.safepointAcquired);
  j.Num("vmStatus", snap.executionState);
  j.Num("subThreadCount", snap.threadCount);
  j.Num("stackDepth", snap.stackDepth);
  j.Num("imageSize", snap.imageSize);
  j.Num("imageVersion", snap.imageVersion);
  j.Num("entryPoint", snap.entryPoint);
  j.Num("classCount", snap.classCount);
  j.Num("moduleCount", snap.moduleCount);
  j.Bool("dialogPending", dialog);
  j.Bool("textInput", info.textInputActive != 0);
  j.Bool("cursorVisible", info.cursorVisible != 0);
  j.Num("targetFps", info.frameRateLimit);
  j.Num("changedFrames", diagnostics.framesPublished);
  j.Num("audioFrames", diagnostics.audibleFramesPulled);
  j.Num("saves", diagnostics.saveGeneration);
  j.Num("warnings", diagnostics.warnings);
  j.Num("errors", diagnostics.errors);
  // Only whether a key and a disc root are present is told, not their values.
  j.Bool("hasPsbKey", session != nullptr && session->has_psb_key);
  j.Bool("hasDiscRoot", session != nullptr && !session->disc_root.empty());
  j.Bool("redacted", redacted);
  j.Open("frameTiming");
  j.Num("intervals", timing.interval_count);
  j.Num("captures", timing.readback_count);
  // FormatMillis has already made the number's text, so it goes in raw; written as a string member
  // it would be quoted.
  j.Raw("meanIntervalMs", FormatMillis(timing.interval_mean_ms));
  j.Raw("p50Ms", FormatMillis(timing.interval_p50_ms));
  j.Raw("p95Ms", FormatMillis(timing.interval_p95_ms));
  j.Raw("p99Ms", FormatMillis(timing.interval_p99_ms));
  j.Raw("maxIntervalMs", FormatMillis(timing.interval_max_ms));
  j.Num("over50ms", timing.intervals_over_50ms);
  j.Num("over100ms", timing.intervals_over_100ms);
  j.Num("over250ms", timing.intervals_over_250ms);
  j.Num("cpuFrames", timing.cpu_count);
  j.Raw("cpuP95Ms", FormatMillis(timing.cpu_p95_ms));
  j.Raw("cpuMaxMs", FormatMillis(timing.cpu_max_ms));
  j.Close();
  j.Open("fileMetrics");
  j.Bool("enabled", metrics.enabled);
  j.Num("readCalls", metrics.read.calls);
  j.Num("readBytes", metrics.read.bytes);
  j.Num("seekCalls", metrics.seek.calls);
  j.Num("duplicateCalls", metrics.duplicate.calls);
  j.Close();
  j.Close();
  j.Close();
}

}  // namespace PDRuxalTez
