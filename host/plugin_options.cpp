// The set-option slot: a fixed list of keys the host may change while a game runs.
#include <cstdlib>
#include <cstring>

#include "host/plugin_instance.h"

namespace PDRuxalTez {

namespace {

// Matches a key against a fixed list and either changes the instance, forwards the value to the
// session or accepts it without effect; switches are on for exactly "true", "1" or "on", and off
// for other text.
bool OptionTrue(const char *value) {
  return std::strcmp(value, "true") == 0 || std::strcmp(value, "1") == 0 || std::strcmp(value, "on") == 0;
}

}  // namespace

int PluginSetOption(pd_plugin_instance *handle, const char *key, const char *value) {
  try {
    PluginInstance *instance = PluginInstance::From(handle);
    if (instance == nullptr || key == nullptr || value == nullptr || instance->session == nullptr) {
      return -1;
    }
    const std::string name(key);
    if (name == "mute_audio") {
      instance->muted = OptionTrue(value) ? 1 : 0;
      return 0;
    }
    if (name == "fps_limit" || name == "frame_rate_limit") {
      int n = std::atoi(value);
      // atoi gives 0 for text without a leading number, so "fast", "0" and "-5" all ask for 60.
      if (n <= 0) n = 60;
      // Stored as well as applied, because PluginStart reads it again.
      instance->frame_rate_request = n;
      ApplyPluginFrameRate(instance->session, n);
      return 0;
    }
    if (name == "skip" || name == "skip_mode") {
      return pdruxal_command(instance->SessionHandle(), 1, OptionTrue(value) ? 1 : 0);
    }
    if (name == "text_layout_tracking") {
      instance->session->text_layout_tracking.store(OptionTrue(value), std::memory_order_relaxed);
      return 0;
    }
    // These keys change nothing here; returning 0 tells the host they are known, while an unlisted
    // key gives -1.
    for (const char *accepted : {"custom_font_path", "custom_font_policy", "translation_font_path",
                                 "custom_font_scripts", "custom_font_has_shaping_tables",
                                 "mute_in_background", "auto_mode_speed_ms", "virtual_mouse"}) {
      if (name == accepted) return 0;
    }
    return -1;
  } catch (...) {
    return -1;
  }
}

}  // namespace PDRuxalTez
