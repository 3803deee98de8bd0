// The summary slot of the plug-in table.
#include "host/plugin_summary.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/path_redaction.h"
#include "host/plugin_instance.h"
#include "host/plugin_json.h"

namespace PDRuxalTez {

namespace {

// Room for the machine-state document with a little to spare.
constexpr std::size_t kMachineStateBuffer = 262160;

std::string Field(const char *array, std::size_t size) { return std::string(array, strnlen(array, size)); }

// "%.3f"; a value that is infinite or not a number is written as 0.000.
std::string Real(double value) {
  if (!std::isfinite(value)) value = 0.0;
  char buf[400];  // room for the widest finite double
  std::snprintf(buf, sizeof buf, "%.3f", value);
  return buf;
}

class Members {
 public:
  void Str(const char *name, const std::string &value) {
    Key(name);
    out_ += '"';
    out_ += PluginJsonEscape(value.c_str());
    out_ += '"';
  }
  template <typename T>
  void Num(const char *name, T value) {
    Key(name);
    out_ += std::to_string(value);
  }
  void RealNum(const char *name, double value) {
    Key(name);
    out_ += Real(value);
  }
  void Bool(const char *name, bool value) {
    Key(name);
    out_ += value ? "true" : "false";
  }
  void Open(const char *name) {
    Key(name);
    out_ += '{';
    first_ = true;
  }
  void Close() {
    out_ += '}';
    first_ = false;
  }
  std::string &Text() { return out_; }

 private:
  void Key(const char *name) {
    if (!first_) out_ += ',';
    first_ = false;
    out_ += '"';
    out_ += name;
    out_ += "\":";
  }
  std::string out_;
  bool first_ = true;
};

}  // namespace

std::string WriteSummaryMembers(const pdruxal_diagnostics_record &d, const SummaryFlags &flags,
                                const pdruxal_frame_timing_stats &t) {
  Members m;
  m.Str("title", Field(d.title, sizeof d.title));
  m.Str("game_id", Field(d.gameId, sizeof d.gameId));
  m.Str("entry_script", Field(d.entryScript, sizeof d.entryScript));
  m.Str("config_source", Field(d.configSource, sizeof d.configSource));
  m.Str("compatibility_profile", Field(d.compatibilityProfile, sizeof d.compatibilityProfile));
  m.Str("renderer", Field(d.rendererName, sizeof d.rendererName));
  m.Str("last_error", RedactUserPaths(Field(d.lastError, sizeof d.lastError).c_str()));
  m.Str("last_warning", RedactUserPaths(Field(d.lastWarning, sizeof d.lastWarning).c_str()));
  m.Num("windows", d.windowCount);
  m.Num("exit_code", d.exitCode);
  m.Num("script_running", d.scriptRunning);
  m.Num("cursor_visible", flags.cursor_visible);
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
  m.RealNum("mean_interval_ms", t.interval_mean_ms);
  m.RealNum("p50_ms", t.interval_p50_ms);
  m.RealNum("p95_ms", t.interval_p95_ms);
  m.RealNum("p99_ms", t.interval_p99_ms);
  m.RealNum("max_interval_ms", t.interval_max_ms);
  m.RealNum("max_interval_at", t.interval_max_at_s);
  m.Num("over_50ms", t.intervals_over_50ms);
  m.Num("over_100ms", t.intervals_over_100ms);
  m.Num("over_250ms", t.intervals_over_250ms);
  m.RealNum("mean_capture_ms", t.readback_mean_ms);
  m.RealNum("max_capture_ms", t.readback_max_ms);
  m.Num("cpu_frames", t.cpu_count);
  m.Num("cpu_over_16ms", t.cpu_over_16_7ms);
  m.Num("cpu_over_33ms", t.cpu_over_33_4ms);
  m.RealNum("cpu_mean_ms", t.cpu_mean_ms);
  m.RealNum("cpu_p95_ms", t.cpu_p95_ms);
  m.RealNum("cpu_max_ms", t.cpu_max_ms);
  m.Close();
  return std::move(m.Text());
}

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
      std::lock_guard<std::mutex> lock(session->mutex);
      flags.dialog_pending = session->dialog_pending;
    }
    pdruxal_frame_timing_stats timing;
    pdruxal_frame_timing(session_handle, &timing);

    std::vector<char> state(kMachineStateBuffer, '\0');
    const int r = pdruxal_copy_machine_state_json(session_handle, 1, state.data(), state.size());
    const std::string members = WriteSummaryMembers(diagnostics, flags, timing);

    std::string out;
    if (r >= 2 && state[0] == '{' && state[static_cast<std::size_t>(r) - 1] == '}') {
      out.reserve(static_cast<std::size_t>(r) + members.size() + 2);
      out.append(state.data(), static_cast<std::size_t>(r) - 1);
      out += ',';
    } else {
      out += '{';
    }
    out += members;
    out += '}';
    if (size < out.size() + 1) return -2;
    std::memcpy(buffer, out.c_str(), out.size() + 1);
    return static_cast<int>(out.size());
  } catch (...) {
    return -1;
  }
}

}  // namespace PDRuxalTez
