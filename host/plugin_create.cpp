// The create slot, the session log forwarder and the plug-in restart state.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>

#include "host/plugin_create_options.h"
#include "host/plugin_instance.h"
#include "host/plugin_json.h"

namespace PDRuxalTez {

namespace {

// Guards g_restart, whose string must not be read while another thread assigns it; PluginRestart
// therefore hands out a copy.
std::mutex g_restart_mutex;
PluginRestartState g_restart;

const char *NullIfEmpty(const char *text) { return text == nullptr || *text == '\0' ? nullptr : text; }

// Takes the callback table rather than an instance, so that PluginCreate can report a refusal
// before an instance exists or after it is deleted.
void LogTo(const pd_plugin_host_callbacks *callbacks, int level, const char *text) {
  if (callbacks != nullptr && callbacks->log != nullptr) {
    callbacks->log(callbacks->user, level, kPluginLogTag, text);
  }
}

}  // namespace

// The level goes out as given, on the host's scale; only PluginLog maps session levels.
void PluginInstance::HostLog(int level, const char *text) const {
  if (logging_enabled.load()) LogTo(&callbacks, level, text);
}

void PluginInstance::HostEvent(const char *name, const char *json) const {
  if (callbacks.event != nullptr && !destroy_requested.load(std::memory_order_acquire)) {
    callbacks.event(callbacks.user, name, json);
  }
}

PluginRestartState PluginRestart() {
  std::lock_guard<std::mutex> lock(g_restart_mutex);
  return g_restart;
}

void SetPluginRestart(const std::string &reason) {
  std::lock_guard<std::mutex> lock(g_restart_mutex);
  // A later call replaces the reason, while pending stays true.
  g_restart.pending = true;
  g_restart.reason = reason;
}

// The instance arrives as the user value given to pdruxal_create. That call comes before
// instance->session is set, so this function relies only on the callbacks and the logging flag,
// and no exception passes back into the session's code.
void PluginLog(void *user, std::int32_t level, const char *text) {
  try {
    auto *instance = static_cast<PluginInstance *>(user);
    if (instance == nullptr || text == nullptr) return;
    if (!instance->logging_enabled.load() || instance->callbacks.log == nullptr) return;
    // Levels outside the range are clamped: -1 gives 1 and 5 gives 3.
    const int host_level = level <= 0 ? 1 : (level == 1 ? 2 : 3);
    instance->callbacks.log(instance->callbacks.user, host_level, kPluginLogTag, text);
  } catch (...) {
  }
}

void ApplyPluginFrameRate(EngineSession *session, std::int32_t request) {
  pdruxal_set_frame_rate_limit(session == nullptr ? nullptr : session->Handle(),
                               request <= 0 ? 60 : request);
}

// Works in a fixed order: check the required folders, refuse after a failed stop, fill the
// instance, read the options, create the session, then apply the settings that need a session.
// Each failure returns null, so the host gets a handle only when a session stands behind it.
pd_plugin_instance *PluginCreate(const pd_plugin_create_params *params,
                                 const pd_plugin_host_callbacks *callbacks) {
  try {
    if (params == nullptr || params->game_root == nullptr || params->save_root == nullptr ||
        params->cache_root == nullptr) {
      return nullptr;
    }
    {
      const PluginRestartState restart = PluginRestart();
      if (restart.pending) {
        const std::string text =
            restart.reason.empty()
                ? std::string("An earlier RuxalTez game did not stop; restart the app to play another.")
                : "RuxalTez requires an app restart: " + restart.reason;
        LogTo(callbacks, 3, text.c_str());
        return nullptr;
      }
    }
    auto *instance = new PluginInstance();
    // Copies the table, so the host's struct need not outlive this call. It must happen before
    // pdruxal_create, because PluginLog reads these callbacks.
    if (callbacks != nullptr) instance->callbacks = *callbacks;
    instance->muted = params->muted != 0 ? 1 : 0;
    instance->frame_rate_request = params->frame_rate_limit > 0 ? params->frame_rate_limit : 60;

    const char *options = params->options_json;
    std::uint32_t psb_key = 0;
    const bool has_psb_key = ReadPsbKey(options, psb_key);
    std::string disc_option;
    PluginJsonString(options, "disc_root", disc_option);
    const std::string disc_root = NarrowDiscRoot(disc_option, params->game_root);
    // The list belongs to the process, not to the instance: options without the member replace an
    // earlier list with an empty one.
    SetSystemFallbackFonts(ReadSystemFallbackFonts(options));
    std::string custom_font, custom_policy, translation_font;
    PluginJsonString(options, "custom_font_path", custom_font);
    PluginJsonString(options, "custom_font_policy", custom_policy);
    PluginJsonString(options, "translation_font_path", translation_font);
    // tolower is undefined for negative values, which a plain char can hold, hence the detour
    // through unsigned char. "ForceAll" becomes "forceall" and matches below.
    for (char &c : custom_policy) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const bool force = custom_policy == "force" || custom_policy == "forceall" ||
                       custom_policy == "force_all";

    // The config only borrows its pointers, so params and the local disc_root have to stay alive
    // until pdruxal_create has returned.
    pdruxal_config config{};
    config.game_root = params->game_root;
    config.save_root = params->save_root;
    config.cache_root = params->cache_root;
    config.assets_root = NullIfEmpty(params->assets_root);
    config.fallback_font_dir = NullIfEmpty(params->fallback_font_dir);
    config.config_name = NullIfEmpty(params->config_name);
    config.sample_rate = params->sample_rate > 0 ? params->sample_rate : 48000;
    config.has_psb_key = has_psb_key ? 1 : 0;
    config.psb_key = has_psb_key ? psb_key : 0;
    config.disc_root = disc_root.empty() ? nullptr : disc_root.c_str();

    pdruxal_session *session = pdruxal_create(&config, &PluginLog, instance);
    if (session == nullptr) {
      // There is no session to ask, so the error is read with a null one; a null or empty answer
      // falls back to a fixed text.
      const char *why = pdruxal_error(nullptr);
      LogTo(callbacks, 3, why != nullptr && *why != '\0' ? why : "pdruxal_create failed");
      // The host gets no handle for this instance and could never destroy it, so it is released
      // here.
      delete instance;
      return nullptr;
    }
    instance->session = EngineSession::FromHandle(session);
    if (!custom_font.empty() || force || !translation_font.empty()) {
      pdruxal_set_custom_font(session, NullIfEmpty(custom_font.c_str()), force ? 1 : 0,
                              NullIfEmpty(translation_font.c_str()));
    }
    // Infinity would pass the greater-than-zero test, so finiteness is checked as well; a rejected
    // scale leaves the session's own setting in place.
    if (std::isfinite(params->text_scale) && params->text_scale > 0.0f) {
      pdruxal_set_text_scale(session, params->text_scale);
    }
    return instance->Handle();
  } catch (...) {
    return nullptr;
  }
}

}  // namespace PDRuxalTez
