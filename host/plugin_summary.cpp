// The summary slot of the plug-in table.
#include "host/plugin_summary.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/json_members.h"
#include "host/path_redaction.h"
#include "host/plugin_instance.h"
#include "host/plugin_json.h"

namespace PDRuxalTez {

namespace {

// Room for the machine-state document with a little to spare.
constexpr std::size_t kMachineStateBuffer = 262160;

// "%.3f"; a value that is infinite or not a number is written as 0.000.
std::string Real(double value) {
  // JSON has no literal for infinity or NaN, and the returned text goes into the document as a
  // bare number.
  if (!std::isfinite(value)) value = 0.0;
  // The largest double has 309 digits before the point; sign, point, three decimals and terminator
  // bring it to 315 characters.
  char buf[400];  // room for the widest finite double
  std::snprintf(buf, sizeof buf, "%.3f", value);
  return buf;
}

// Adapts the C-string escaper to the std::string signature that JsonMembers is given, so text is
// taken up to its first NUL.
std::string PluginEscape(const std::string &text) { return PluginJsonEscape(text.c_str()); }

}  // namespace

// Works from its three arguments alone and touches no session, so the caller does the locking and
// gathers the values first.
std::string WriteSummaryMembers(const pdruxal_diagnostics_record &d, const SummaryFlags &flags,
                                const pdruxal_frame_timing_stats &t) {
  std::string text;
  JsonMembers m(text, &PluginEscape);
  // sizeof gives FixedField the capacity of the array inside the record. It has to name the array
  // itself: on a pointer it would yield the pointer's size.
  m.Str("title", FixedField(d.title, sizeof d.title));
  m.Str("game_id", FixedField(d.gameId, sizeof d.gameId));
  m.Str("entry_script", FixedField(d.entryScript, sizeof d.entryScript));
  m.Str("config_source", FixedField(d.configSource, sizeof d.configSource));
  m.Str("compatibility_profile", FixedField(d.compatibilityProfile, sizeof d.compatibilityProfile));
  m.Str("renderer", FixedField(d.rendererName, sizeof d.rendererName));
  // The two message fields go through RedactUserPaths on their plain text, before m receives them.
  m.Str("last_error", RedactUserPaths(FixedField(d.lastError, sizeof d.lastError).c_str()));
  m.Str("last_warning", RedactUserPaths(FixedField(d.lastWarning, sizeof d.lastWarning).c_str()));
  m.Num("windows", d.windowCount);
  m.Num("exit_code", d.exitCode);
  m.Num("script_running", d.scriptRunning);
  m.Num("cursor_visible", flags.cursor_visible);
  // A bool published as the number 1 or 0, like cursor_visible beside it, while
  // requires_process_restart goes out through Bool. Readers of the document depend on these types.
  m.Num("dialog_pending", flags.dialog_pending ? 1 : 0);
  m.Num("text_input", flags.text_input_active);
  m.Num("target_fps", flags.frame_rate_limit);
  m.Bool("requires_process_restart", flags.restart_pending);
  m.Num("frames", d.framesReadBack);
  m.Num("changed_frames", d.framesPublished);
  m.Num("audio_frames", d.audibleFramesPulled);
  m.Num("saves", d.saveGeneration);
  m.Num("line_serial", d.messageCount);
  m.Num("warnings", d.warnings);
  m.Num("errors", d.errors);
  m.Open("frame_timing");
  m.Num("intervals", t.interval_count);
  m.Num("captures", t.readback_count);
  // Real has already turned these values into text, hence Raw; the counts go through Num.
  m.Raw("mean_interval_ms", Real(t.interval_mean_ms));
  m.Raw("p50_ms", Real(t.interval_p50_ms));
  m.Raw("p95_ms", Real(t.interval_p95_ms));
  m.Raw("p99_ms", Real(t.interval_p99_ms));
  m.Raw("max_interval_ms", Real(t.interval_max_ms));
  m.Raw("max_interval_at", Real(t.interval_max_at_s));
  m.Num("over_50ms", t.intervals_over_50ms);
  m.Num("over_100ms", t.intervals_over_100ms);
  m.Num("over_250ms", t.intervals_over_250ms);
  m.Raw("mean_capture_ms", Real(t.readback_mean_ms));
  m.Raw("max_capture_ms", Real(t.readback_max_ms));
  m.Num("cpu_frames", t.cpu_count);
  // The key shortens the limit: the field counts frames over 16.7 ms, and the next one those over
  // 33.4 ms.
  m.Num("cpu_over_16ms", t.cpu_over_16_7ms);
  m.Num("cpu_over_33ms", t.cpu_over_33_4ms);
  m.Raw("cpu_mean_ms", Real(t.cpu_mean_ms));
  m.Raw("cpu_p95_ms", Real(t.cpu_p95_ms));
  m.Raw("cpu_max_ms", Real(t.cpu_max_ms));
  m.Close();
  return text;
}

// Returns the length without the terminator, -1 for an unusable argument or an exception, and -2
// when the buffer is too small. The buffer is written only on success.
int PluginCopySummaryJson(pd_plugin_instance *handle, char *buffer, std::size_t size) {
  try {
    PluginInstance *instance = PluginInstance::From(handle);
    if (instance == nullptr || buffer == nullptr || size == 0 || instance->session == nullptr) return -1;
    EngineSession *session = instance->session;
    pdruxal_session *session_handle = session->Handle();

    pdruxal_diagnostics_record diagnostics;
    pdruxal_diagnostics(session_handle, &diagnostics);
    SummaryFlags flags;
    flags.restart_pending = PluginRestart().pending;
    flags.cursor_visible = session->cursor_visible.load();
    flags.text_input_active = session->text_input_active.load();
    flags.frame_rate_limit = session->frame_rate_limit.load();
    {
      // The mutex guards dialog_pending alone and is released before the timing and machine-state
      // calls. The atomics above are loaded one by one, so the flags need not all stem from the
      // same instant.
      std::lock_guard<std::mutex> lock(session->mutex);
      flags.dialog_pending = session->dialog_pending;
    }
    pdruxal_frame_timing_stats timing;
    pdruxal_frame_timing(session_handle, &timing);

    std::vector<char> state(kMachineStateBuffer, '\0');
    const int r = pdruxal_copy_machine_state_json(session_handle, 1, state.data(), state.size());
    const std::string members = WriteSummaryMembers(diagnostics, flags, timing);

    std::string out;
    // Splices two documents into one object by dropping the closing brace of the first. With
    // {"a":1}, r is 7: six characters are copied, then a comma, the members and a new brace.
    // Requiring r >= 2 also keeps failure codes away from the index r - 1.
    if (r >= 2 && state[0] == '{' && state[static_cast<std::size_t>(r) - 1] == '}') {
      out.reserve(static_cast<std::size_t>(r) + members.size() + 2);
      out.append(state.data(), static_cast<std::size_t>(r) - 1);
      out += ',';
    } else {
      // Without a usable machine-state document the summary still goes out, as an object holding
      // just its own members.
      out += '{';
    }
    out += members;
    out += '}';
    // The terminator needs room too: 500 characters fit a size of 501, while 500 gives -2.
    if (size < out.size() + 1) return -2;
    std::memcpy(buffer, out.c_str(), out.size() + 1);
    return static_cast<int>(out.size());
  } catch (...) {
    return -1;
  }
}

}  // namespace PDRuxalTez
