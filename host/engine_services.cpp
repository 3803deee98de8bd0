#include "host/engine_services.h"

#include <atomic>

#include "host/legacy_runtime_status.h"

namespace PDRuxalTez {

namespace {

std::shared_ptr<const LaunchConfig> NoDiscovery(const std::string &, const std::string &) {
  return nullptr;
}
TranslationPatchResult NoPatch(const std::string &, const std::string &, const std::string &) {
  return {};
}
void Nothing() {}
bool AcceptPaths(const SystemPaths &) { return true; }
void NoOpenUrlHook(OpenUrlHookFn, void *) {}
void NoResolver(SymbolResolverFn, void *) {}
std::string NoDiscRoot() { return {}; }
void NoTextScale(float) {}
void NoFontSettings(const std::string &, const std::string &, bool) {}
std::vector<std::string> NoFonts(const std::string &) { return {}; }
void NoMotionKeys(const std::string &, const std::string &, bool, std::uint32_t) {}
bool NoMotionFatal() { return false; }
std::string NoMotionText() { return {}; }
void NoDispatch(const SDL_Event &) {}
void NoInterrupt(void *) {}
void *NoNakedCall(int) { return nullptr; }

// Without the script runtime no game can run: the run ends at the first check that fails.
int RunWithoutRuntime(const wchar_t *, const LaunchConfig *config) {
  LegacyStatus().ResetForRun();
  LogRuntime(2, "Starting traditional Lindrel runtime");
  if (config == nullptr) {
    ReportLegacyError("Missing resolved game configuration");
    return 1;
  }
  if (!config->compatibility_profile.empty() && config->compatibility_profile != "kestrin-vantle-r18") {
    ReportLegacyError("Unknown compatibility profile: " + config->compatibility_profile);
    return 1;
  }
  ReportLegacyError("Could not load game environment: " + config->config_source);
  return 1;
}

const EngineServices kDefaults = {
    .discover_game = NoDiscovery,
    .load_translation_patch = NoPatch,
    .clear_translation_table = Nothing,
    .configure_system_paths = AcceptPaths,
    .set_open_url_hook = NoOpenUrlHook,
    .set_symbol_resolver = NoResolver,
    .disc_root = NoDiscRoot,
    .initialize_engine_libraries = Nothing,
    .finalize_engine_libraries = Nothing,
    .install_backends = Nothing,
    .remove_backends = Nothing,
    .set_process_text_scale = NoTextScale,
    .set_font_settings = NoFontSettings,
    .register_game_fonts = NoFonts,
    .reset_game_fonts = Nothing,
    .set_motion_keys = NoMotionKeys,
    .motion_fatal = NoMotionFatal,
    .motion_fatal_text = NoMotionText,
    .clear_motion_keys = Nothing,
    .dispatch_event = NoDispatch,
    .tick_windows = Nothing,
    .release_closed_windows = Nothing,
    .run_game = RunWithoutRuntime,
    .interrupt_context = NoInterrupt,
    .naked_call_address = NoNakedCall,
    .release_thread_storage = Nothing,
};

std::atomic<const EngineServices *> g_services{&kDefaults};

}  // namespace

const EngineServices &DefaultEngineServices() { return kDefaults; }

const EngineServices &Services() { return *g_services.load(std::memory_order_acquire); }

void SetEngineServices(const EngineServices *services) {
  g_services.store(services ? services : &kDefaults, std::memory_order_release);
}

}  // namespace PDRuxalTez
