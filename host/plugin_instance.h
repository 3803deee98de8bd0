// The plug-in instance behind the table's opaque handle, and the process-wide restart state of
// the plug-in entry.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "host/engine_session.h"
#include "host/include/pd_android_engine_plugin.h"

namespace PDRuxalTez {

inline constexpr const char *kPluginLogTag = "RuxalTez";

struct PluginInstance {
  EngineSession *session = nullptr;  // null once destroyed or abandoned
  pd_plugin_host_callbacks callbacks{};
  std::atomic<bool> logging_enabled{true};
  std::atomic<int> calls{0};                  // slots of this instance under way
  std::atomic<bool> destroy_requested{false};  // destroyed by the host inside one of them
  std::int32_t muted = 0;
  std::int32_t in_background = 0;
  bool host_paused = false, pause_applied = false;
  std::int32_t frame_rate_request = 60;
  std::int32_t pointer_x = 0, pointer_y = 0;
  bool axis_up = false, axis_down = false, axis_left = false, axis_right = false;
  float wheel_remainder = 0.0f;
  std::uint64_t next_request_id = 1;
  std::int32_t dialog_kind = 0;  // 0 none, 1 alert, 2 confirm, 3 choice
  std::vector<DialogButton> buttons;
  bool dialog_delivered = false;
  std::int32_t last_text_input = -1, last_cursor_visible = -1;
  bool error_reported = false, exit_reported = false;
  std::uint64_t timing_intervals_seen = 0, timing_total_ns_seen = 0;
  std::uint64_t timing_over_50_seen = 0, timing_over_100_seen = 0, timing_over_250_seen = 0;
  double timing_longest_ms_seen = 0.0;
  std::mutex mutex;

  static PluginInstance *From(pd_plugin_instance *handle) {
    return reinterpret_cast<PluginInstance *>(handle);
  }
  pd_plugin_instance *Handle() { return reinterpret_cast<pd_plugin_instance *>(this); }
  pdruxal_session *SessionHandle() const { return session == nullptr ? nullptr : session->Handle(); }

  // The host's log function with the plug-in tag; nothing when the host gave none or logging
  // is off.
  void HostLog(int level, const char *text) const;
  // The host's event function; nothing when the host gave none or destroyed the instance.
  void HostEvent(const char *name, const char *json) const;
};

// Lets go of every input the instance holds (its axes and wheel remainder, then the session's
// keys and buttons). `lock` holds the instance's mutex, under which those fields change; it is
// released before the session hears of it.
void ReleaseHeldInput(PluginInstance &instance, std::unique_lock<std::mutex> &lock);

// Restart state: set when a destroy's shutdown timed out, never cleared while the process lives.
struct PluginRestartState {
  bool pending = false;
  std::string reason;
};
PluginRestartState PluginRestart();
void SetPluginRestart(const std::string &reason);

// The session's log callback: forwards to the host with levels 0/1/2 mapped to 1/2/3.
void PluginLog(void *instance, std::int32_t level, const char *text);

// Slots of the table.
int PluginInspectGame(const char *game_root, const char *options_json, char *buffer, std::size_t size);
pd_plugin_instance *PluginCreate(const pd_plugin_create_params *params,
                                 const pd_plugin_host_callbacks *callbacks);
int PluginSetOption(pd_plugin_instance *instance, const char *key, const char *value);
int PluginStart(pd_plugin_instance *instance);
int PluginPollHostRequests(pd_plugin_instance *instance);
void PluginLifecycleNotice(pd_plugin_instance *instance, int type);
int PluginFlush(pd_plugin_instance *instance);
void PluginStop(pd_plugin_instance *instance);
void PluginDestroy(pd_plugin_instance *instance);
int PluginAnswerDialog(pd_plugin_instance *instance, void *unused, int choice, const char *answer_json);
const char *PluginLastError(pd_plugin_instance *instance);
// The last-error slot: PluginLastError in a call scope, with its own text for a destroyed handle.
const char *PluginLastErrorSlot(pd_plugin_instance *instance);
int PluginAcquireFrame(pd_plugin_instance *instance, pd_plugin_frame *frame);
void PluginMixAudio(pd_plugin_instance *instance, std::int16_t *samples, void *unused, int frames);
void PluginInputRecord(pd_plugin_instance *instance, const pd_plugin_input_record *record);
void PluginKeyOrText(pd_plugin_instance *instance, const char *utf8);
void PluginReleaseAllInput(pd_plugin_instance *instance);
int PluginCommand(pd_plugin_instance *instance, int command, int flag);
int PluginDisplaySettings(pd_plugin_instance *instance, int unused0, int unused1, int frame_rate_limit,
                          float text_scale);
int PluginDiagnostics(pd_plugin_instance *instance, std::uint64_t *message_count, char *name,
                      std::size_t name_size, char *text, std::size_t text_size);
void PluginFrameTiming(pd_plugin_instance *instance, pd_plugin_frame_timing *record);
int PluginCopySummaryJson(pd_plugin_instance *instance, char *buffer, std::size_t size);
int PluginCopyFramePixels(pd_plugin_instance *instance, void *destination, std::size_t size, int *width,
                          int *height);

// Sets the session's frame-rate limit (capped at 240; 60 for 0 or less) and the frame interval.
void ApplyPluginFrameRate(EngineSession *session, std::int32_t request);

}  // namespace PDRuxalTez
