// The one narrow door from the session to the subsystems above the system layer: launch
// discovery, translation patches, file roots, engine libraries, platform back-ends, fonts, the
// motion service, the window framework and the script runtime. Each later subsystem fills its
// hooks when it arrives; until then the defaults do the least a session can do (no game runs).
// Tests install doubles with SetEngineServices.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

union SDL_Event;

namespace PDRuxalTez {

class EngineSession;

// What the session reads of the game's launch configuration. `native` carries the launcher's
// own record (a ruxal::launcher::GameLaunchConfig) for the script runtime; the environment
// text to load is `launch_xml`, which the session edits (save folder, disc), not the record's.
struct LaunchConfig {
  std::string launch_xml;
  std::string entry_script;
  std::string title;
  std::string game_id;
  std::string compatibility_profile;
  std::string config_source;
  std::vector<std::string> warnings;
  std::shared_ptr<void> native;
};

struct TranslationPatchResult {
  std::uint64_t files_loaded = 0;
  std::uint64_t entries = 0;
  std::vector<std::string> file_names;
  std::vector<std::string> warnings;
};

// The seven roots handed to the file services, in their order.
struct SystemPaths {
  std::string assets_root, storage_root, local_root, game_root, sd_root, data_root, disc_root;
};

// What the state documents read of a game context held at its safepoint.
struct ScriptContextFacts {
  std::uint32_t instruction_position = 0;
  std::uint32_t execution_state = 0;
  std::uint32_t stack_depth = 0;
  std::string error_text;  // the context's own exception text
  bool has_image = false;
  std::uint32_t image_size = 0, image_version = 0, entry_point = 0, class_count = 0, string_count = 0;
  std::uint32_t module_count = 0;  // 0 without a module table
  // Walked under the runtime's thread-list lock: every thread counted, the first 32 positions
  // kept in list order.
  std::uint32_t thread_count = 0;
  std::vector<std::uint32_t> thread_positions;
};

using OpenUrlHookFn = void (*)(void *user, const char *url);
using SymbolResolverFn = void *(*)(const char *name, void *user);

struct EngineServices {
  // Launch configuration (the launcher's discovery by default). Throws std::runtime_error with
  // the host's text on failure; a double may answer null for "no configuration".
  std::shared_ptr<const LaunchConfig> (*discover_game)(const std::string &game_root,
                                                       const std::string &config_name);
  TranslationPatchResult (*load_translation_patch)(const std::string &game_root,
                                                   const std::string &config_source,
                                                   const std::string &entry_script);
  void (*clear_translation_table)();

  // File services: false with SDL's error text set when refused.
  bool (*configure_system_paths)(const SystemPaths &paths);
  void (*set_open_url_hook)(OpenUrlHookFn hook, void *user);
  void (*set_symbol_resolver)(SymbolResolverFn resolver, void *user);
  // Reads the disc root the file services keep.
  std::string (*disc_root)();

  void (*initialize_engine_libraries)();
  void (*finalize_engine_libraries)();
  // Sound-player factory, SDL image decoder and the window draw hook; removed again (draw and
  // after-present hooks) at tear-down.
  void (*install_backends)();
  void (*remove_backends)();

  // Fonts and the process-wide text scale of the font provider.
  void (*set_process_text_scale)(float scale);
  void (*set_font_settings)(const std::string &custom_font, const std::string &translation_font,
                            bool force_custom);
  std::vector<std::string> (*register_game_fonts)(const std::string &fallback_font_dir);
  void (*reset_game_fonts)();

  // Motion service.
  void (*set_motion_keys)(const std::string &game_root, const std::string &save_root, bool has_key,
                          std::uint32_t key);
  bool (*motion_fatal)();
  std::string (*motion_fatal_text)();
  void (*clear_motion_keys)();

  // Window framework, on the SDL thread.
  void (*dispatch_event)(const SDL_Event &event);
  void (*tick_windows)();
  void (*release_closed_windows)();

  // Script runtime. run_game is the game run on the script thread (exit code, see
  // RunLegacyGame); interrupt_context stops a registered game context (RequestLegacyStop).
  int (*run_game)(const wchar_t *argument, const LaunchConfig *config);
  void (*interrupt_context)(void *context);
  // The 26 naked-call functions by table index, null while the runtime is absent.
  void *(*naked_call_address)(int index);
  // Frees the calling thread's system-library thread values (the script thread's last step).
  void (*release_thread_storage)();

  // Script runtime facts for the state documents. The context hooks are only called with the
  // context registered by RegisterGameContext. enter_safepoint answers 0 when the context is
  // held, 1 when it is halted, 4 when a wait timed out; only a held context is read and left.
  std::vector<std::string> (*copy_mounted_archives)();
  std::uint32_t (*live_script_thread_count)();
  int (*enter_safepoint)(void *context, int timeout_ms);
  void (*leave_safepoint)(void *context);
  void (*read_held_context)(void *context, ScriptContextFacts &facts);
};

// The built-in services of this build.
const EngineServices &DefaultEngineServices();

// The services in use. Never null.
const EngineServices &Services();

// Replaces the services (null restores the defaults). Not while a session runs.
void SetEngineServices(const EngineServices *services);

}  // namespace PDRuxalTez
