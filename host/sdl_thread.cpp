// The SDL thread: start-up, main loop, stop and tear-down of a game run.
#include <GLES3/gl3.h>
#include <SDL3/SDL.h>
#include <SDL3/SDL_main.h>
#include <sys/stat.h>
#include <time.h>

#include <cerrno>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "common/movenagl/opengl/shader/program_cache.h"
#include "host/engine_services.h"
#include "host/engine_session.h"
#include "host/host_dialog.h"
#include "host/launch_xml_edit.h"
#include "host/legacy_runtime_status.h"
#include "host/naked_call_symbols.h"
#include "host/process_exit_guard.h"
#include "host/save_fingerprint.h"
#include "host/script_thread.h"
#include "sdl3/drivers/pdsdl.h"
#include "host/session_hooks.h"
#include "host/shader_source_hook.h"
#include "host/start_thread.h"
#include "host/text_layout_publish.h"
#include "platform/sdl/window/sdl_window_state.h"

namespace PDRuxalTez {

float ClampTextScale(float scale);  // c_api_lifecycle.cpp

namespace {

constexpr std::uint64_t kQuitGraceMs = 3000;
constexpr std::uint64_t kPublishEveryMs = 500;

std::string JoinPath(const std::string &folder, const char *name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

void MakeFolders(const std::string &path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
}

// What start-up has set up, so that tear-down undoes only that.
struct RunState {
  bool hooks = false;
  bool sdl = false;
  bool motion_keys = false;
  bool libraries = false;
  bool program_cache = false;
  bool fonts = false;
};

}  // namespace

void EngineSession::Run() {
  const SessionThreadScope session_thread;
  const EngineServices &sv = Services();
  auto cells = std::make_shared<ScriptThreadCells>();
  pthread_t script_thread{};
  bool script_started = false;
  bool script_joined = false;
  RunState state;
  const std::string marker = JoinPath(cache_root, "exit-request-asks");
  const std::string save_folder = save_root + "/savedata";
  const std::string program_cache_folder = JoinPath(cache_root, "program_cache");

  auto join_script = [&] {
    if (script_started && !script_joined) {
      pthread_join(script_thread, nullptr);
      script_joined = true;
      script_running.exchange(0);
    }
  };

  try {
    // 1-3: SDL set-up with the host drivers and the session's hooks.
    SDL_SetMainReady();
    SDL_SetHintWithPriority(SDL_HINT_VIDEO_DRIVER, "pondrel", SDL_HINT_NORMAL);
    SDL_SetHintWithPriority(SDL_HINT_AUDIO_DRIVER, sample_rate > 0 ? "pondrel" : "dummy", SDL_HINT_NORMAL);
    SDL_SetHintWithPriority("SDL_MOUSE_TOUCH_EVENTS", "0", SDL_HINT_NORMAL);
    SDL_SetHintWithPriority("SDL_TOUCH_MOUSE_EVENTS", "0", SDL_HINT_NORMAL);
    PDSDL_SetCanvas(canvas_width > 0 ? canvas_width : 1920, canvas_height > 0 ? canvas_height : 1080, 60.0f);
    PDSDL_SetAudioSampleRate(sample_rate >= 1 ? sample_rate : 48000);
    PDSDL_SetPumpHook(PumpHostInput, this);
    PDSDL_SetFrameHook(OnFrameRendered, this);
    PDSDL_SetShaderSourceHook(GetShaderSourceHook());
    sv.set_open_url_hook(QueueOpenUrl, this);
    SDL_SetLogOutputFunction(ForwardSdlLog, this);
    state.hooks = true;
    SDL_SetLogPriorities(SessionLogPriority());

    // 4: SDL itself.
    if (!SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_EVENTS)) {
      throw std::runtime_error(std::string("SDL initialization failed: ") + SDL_GetError());
    }
    state.sdl = true;
    ArmExitHook(ExitHookPoint::kVideoReady);

    // 5-7: the game's launch configuration.
    std::shared_ptr<const LaunchConfig> config = sv.discover_game(game_root, config_name);
    if (config) {
      auto edited = std::make_shared<LaunchConfig>(*config);
      edited->launch_xml = EditLaunchXml(edited->launch_xml, disc_root, game_root);
      config = edited;
      {
        std::lock_guard<std::mutex> lock(mutex);
        title = config->title;
        game_id = config->game_id;
        entry_script = config->entry_script;
        config_source = config->config_source;
        compatibility_profile = config->compatibility_profile;
      }
      Log(0, "Game: " + config->title + "; id=" + config->game_id + "; entry=" + config->entry_script +
                 "; source=" + config->config_source);
      for (const std::string &warning : config->warnings) Log(1, warning);

      // 8: translation patch.
      const TranslationPatchResult patch =
          sv.load_translation_patch(game_root, config->config_source, config->entry_script);
      if (patch.files_loaded > 0) {
        std::string names;
        for (const std::string &name : patch.file_names) names += (names.empty() ? "" : ", ") + name;
        Log(0, "Accelerator translation patch active: " + names + " (" + std::to_string(patch.entries) +
                   " entries)");
      }
      for (const std::string &warning : patch.warnings) Log(1, warning);
    }

    // 9-12: file roots and the motion service's keys.
    const SystemPaths paths{assets_root, JoinPath(save_root, "storage"), save_root, game_root, "", "",
                            disc_root};
    if (!disc_root.empty()) Log(0, "Install disc: drive Q: reads " + disc_root);
    MakeFolders(save_folder);
    MakeFolders(save_root + "/storage");
    sv.set_motion_keys(game_root, save_root, has_psb_key, psb_key);
    state.motion_keys = true;
    if (!sv.configure_system_paths(paths)) {
      throw std::runtime_error(std::string("Cannot configure the game paths: ") + SDL_GetError());
    }

    // 13: engine libraries and back-ends.
    sv.initialize_engine_libraries();
    state.libraries = true;
    sv.install_backends();
    sv.set_symbol_resolver(ResolveNakedCallSymbol, nullptr);
    // The OpenGL program cache that a game's configuration names is kept in the host's cache
    // folder (a folder of its own, so no cache name can reach the session's marker file).
    MovenaGL::mglSetProgramCacheFolder(program_cache_folder);
    MakeFolders(program_cache_folder);
    MovenaGL::mglInstallProgramCacheHooks();
    state.program_cache = true;

    // 14: fonts.
    std::string custom, translation;
    bool force = false;
    float scale = 1.0f;
    {
      std::lock_guard<std::mutex> lock(mutex);
      custom = custom_font_path;
      translation = translation_font_path;
      force = custom_font_force;
      scale = text_scale;
    }
    sv.set_process_text_scale(ClampTextScale(scale));
    sv.set_font_settings(custom, translation, force);
    state.fonts = true;
    if (!fallback_font_dir.empty() || !custom.empty()) {
      for (const std::string &warning : sv.register_game_fonts(fallback_font_dir)) Log(1, warning);
    } else {
      // Information, not a warning: a game that shows no text in Windows fonts runs cleanly
      // without one.
      Log(0, "No fallback font folder: text in Windows fonts does not show");
    }

    // 15-16: the script thread, then tell pdruxal_start.
    script_running.exchange(1);
    if (!StartThread(&script_thread, kScriptThreadStack,
                     [cells, self = this, config] { ScriptThreadBody(cells, self, config); })) {
      script_running.exchange(0);
      throw std::runtime_error("Cannot start the script thread");
    }
    script_started = true;
    running.exchange(1);
    {
      std::lock_guard<std::mutex> lock(mutex);
      start_state = 1;
    }
    lifecycle_cv.notify_all();

    // Main loop.
    std::uint64_t next_publish = SDL_GetTicks() + kPublishEveryMs;
    std::uint64_t fingerprint = SaveFolderFingerprint(save_folder);
    bool have_deadline = false, quit_posted = false, forced = false, motion_stop = false;
    std::uint64_t deadline = 0;
    bool previous_paused = false;
    bool first_frame_armed = false;
    while (!cells->finished.load(std::memory_order_acquire)) {
      // A host that exits without the game having stopped: nothing below may run into the GL
      // driver or the static objects that exit tears down.
      ParkIfProcessExiting();
      SDL_Event event;
      while (SDL_PollEvent(&event)) sv.dispatch_event(event);

      const bool is_paused = paused.load() != 0;
      if (!is_paused) {
        sv.tick_windows();
        if (!first_frame_armed && frames_read_back.load() != 0) {
          ArmExitHook(ExitHookPoint::kFirstFrame);
          first_frame_armed = true;
        }
      } else if (!previous_paused && SDL_GL_GetCurrentContext() != nullptr) {
        glFinish();
      }
      previous_paused = is_paused;

      // While paused no frame runs the windows' queued rendering requests: once a stop is asked
      // for, their waiting callers get a failure instead of waiting for ever.
      if (is_paused && stop_requested.load() != 0) kestrin::platform::sdl::CancelQueuedRenderingRequests();
      if (stop_requested.load() != 0 && !have_deadline) {
        struct stat st;
        have_deadline = true;
        if (lstat(marker.c_str(), &st) == 0) {
          deadline = SDL_GetTicks();  // the game asked before and did not stop: no second chance
        } else {
          SDL_Event quit{};
          quit.type = SDL_EVENT_QUIT;
          quit.common.timestamp = SDL_GetTicksNS();
          sv.dispatch_event(quit);
          quit_posted = true;
          deadline = SDL_GetTicks() + kQuitGraceMs;
        }
      }
      if (have_deadline && !forced && SDL_GetTicks() >= deadline) {
        if (quit_posted) {
          MakeFolders(std::filesystem::path(marker).parent_path().string());
          std::ofstream(marker, std::ios::trunc) << "The game asked to confirm an exit request.\n";
        }
        forced = true;
        RequestLegacyStop();
      }
      LegacyStatus().RefreshTraceClock();
      // A fault of the motion service becomes the game's stop here: the instruction hook
      // only looks at the stop flag.
      if (!motion_stop && sv.motion_fatal()) {
        forced = true;
        motion_stop = true;
        RequestLegacyStop();
      }

      const std::uint64_t now = SDL_GetTicks();
      if (now >= next_publish) {
        const std::uint64_t current = SaveFolderFingerprint(save_folder);
        if (current != fingerprint) {
          fingerprint = current;
          save_generation.fetch_add(1);
        }
        cursor_visible.exchange(SDL_CursorVisible() ? 1 : 0);
        SDL_Window *main_window = PDSDL_GetMainWindow();
        text_input_active.exchange(main_window && SDL_TextInputActive(main_window) ? 1 : 0);
        int count = 0;
        if (SDL_Window **windows = SDL_GetWindows(&count)) SDL_free(windows);
        window_count.exchange(count);
        float mx = 0, my = 0;
        SDL_GetMouseState(&mx, &my);
        pointer_x.exchange(static_cast<std::int32_t>(mx));
        pointer_y.exchange(static_cast<std::int32_t>(my));
        next_publish = now + kPublishEveryMs;
      }
      SDL_Delay(1);
    }

    // After the loop: the exit status.
    join_script();
    if (!forced) std::remove(marker.c_str());
    const std::uint64_t last = SaveFolderFingerprint(save_folder);
    if (last != fingerprint) save_generation.fetch_add(1);
    std::string message = cells->stop_message;
    std::int32_t code = cells->exit_code.load();
    if (sv.motion_fatal()) {
      message = sv.motion_fatal_text();
      code = 40;
    }
    exit_code.exchange(code);
    const bool forced_by_deadline = forced && !motion_stop;
    if (code != 0 && !forced_by_deadline) {
      stopped_with_error = true;
      if (message.empty()) message = "The game stopped with error " + std::to_string(code);
      Log(2, message);
      SetLastError(message);
    }
  } catch (const std::exception &e) {
    stopped_with_error = true;
    Log(2, e.what());
    SetLastError(e.what());
    exit_code.exchange(-1);
  } catch (...) {
    const char *text = "Unhandled non-standard C++ exception on RuxalTez SDL main thread";
    stopped_with_error = true;
    Log(2, text);
    SetLastError(text);
    exit_code.exchange(-1);
  }

  // Tear-down: a script thread that still runs (an exception ended the loop) is stopped and
  // joined first, so that nothing below is pulled from under it.
  try {
    if (script_started && !script_joined) {
      RequestLegacyStop();
      join_script();
    }
    {
      // The game has stopped: a shutdown that timed out before is no longer the news. A host
      // that sees the session no longer running reads the error the game ended with.
      std::lock_guard<std::mutex> lock(mutex);
      if (stop_timed_out && last_error == kStopTimedOutText) last_error = error_before_stop_timeout;
      game_stopped = true;
      running.exchange(0);
    }
    ClearTextLayout(*this);
    sv.clear_translation_table();
    if (state.motion_keys) sv.clear_motion_keys();
    if (state.libraries) sv.set_symbol_resolver(nullptr, nullptr);
    if (state.fonts) sv.reset_game_fonts();
    if (state.libraries) {
      sv.remove_backends();
      sv.finalize_engine_libraries();
      sv.release_closed_windows();
    }
    if (state.sdl) SDL_Quit();
    // The contexts that save the cache are gone; a later session names its own folder.
    if (state.program_cache) MovenaGL::mglSetProgramCacheFolder(std::string());
    if (state.hooks) {
      PDSDL_SetPumpHook(nullptr, nullptr);
      PDSDL_SetFrameHook(nullptr, nullptr);
      PDSDL_SetShaderSourceHook(nullptr);
      sv.set_open_url_hook(nullptr, nullptr);
      SDL_SetLogOutputFunction(SDL_GetDefaultLogOutputFunction(), nullptr);
    }
  } catch (...) {
  }
  bool destroy_self = false;
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (start_state == 0) start_state = -1;
    // The session stopped after all: an earlier shutdown's time-out is no longer the news.
    if (stop_timed_out && last_error == kStopTimedOutText) last_error = error_before_stop_timeout;
    sdl_thread_finished = true;
    destroy_self = destroy_when_finished.load() && start_waiters == 0;
    if (destroy_self) {
      // Nobody is left to join this thread.
      pthread_detach(pthread_self());
      joined = true;
    }
  }
  lifecycle_cv.notify_all();
  if (destroy_self) ReleaseFinishedThread();
}

}  // namespace PDRuxalTez
