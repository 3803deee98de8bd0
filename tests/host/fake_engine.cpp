#include "fake_engine.h"

#include <exception>
#include <thread>

#include <GLES3/gl3.h>
#include <SDL3/SDL_audio.h>
#include <SDL3/SDL_init.h>
#include <android/system_properties.h>

#include "bindings/lindrel/objects/motion/legacy_motion_service.h"
#include "host/legacy_runtime_status.h"
#include "lindrel/runtime/paths/bvs_environment.h"
#include "lindrel/runtime/paths/mounted_archives.h"
#include "system/file/s_file_opener.h"
#include "system/platform/system_paths.h"
#include "system/thread/script_thread_census.h"

namespace fake_engine {

namespace {

PDRuxalTez::EngineServices g_services;

std::shared_ptr<const PDRuxalTez::LaunchConfig> Discover(const std::string &, const std::string &) {
  auto config = std::make_shared<PDRuxalTez::LaunchConfig>();
  config->title = "Fake Game";
  config->game_id = "fake";
  config->entry_script = "script.vkx";
  config->config_source = "ruxal-launcher.xml";
  config->launch_xml = "<lindrel><save_dir path=\"storage://game/savedata\"/></lindrel>";
  return config;
}

void Dispatch(const SDL_Event &event) {
  State &s = Get();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.events.push_back(event);
  }
  if (event.type == SDL_EVENT_QUIT) {
    s.quit_seen = true;
    if (s.quit_ends_game) s.end_game = true;
  }
}

void Tick() {
  State &s = Get();
  if (s.window == nullptr) {
    s.window = SDL_CreateWindow("fake", s.canvas_w, s.canvas_h, SDL_WINDOW_OPENGL);
    if (s.window == nullptr) return;
    s.context = SDL_GL_CreateContext(s.window);
  }
  const int n = s.static_picture ? 0 : s.ticks.load();
  ++s.ticks;
  glClearColor(static_cast<float>(n % 7) / 7.0f, 0.5f, 0.25f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  SDL_GL_SwapWindow(s.window);
}

void ReleaseWindows() {
  State &s = Get();
  if (s.context) SDL_GL_DestroyContext(s.context);
  if (s.window) SDL_DestroyWindow(s.window);
  s.context = nullptr;
  s.window = nullptr;
}

constexpr SDL_AudioSpec kGameSound{SDL_AUDIO_S16, 2, 48000};
constexpr SDL_AudioSpec kHostSound{SDL_AUDIO_S16, 2, 44100};

GameReach ReachWhatAGameReaches() {
  GameReach reach;
  reach.runtime_error = PDRuxalTez::LegacyStatus().RuntimeError();
  reach.storage_root = SSystem::GetSystemPaths().storage_root;
  SSystem::SFileOpener *opener = SSystem::DefaultFileOpener.load();
  reach.save_folder_found = opener != nullptr && opener->IsExisting(L"local://savedata");
  char sdk[PROP_VALUE_MAX] = {};
  __system_property_get("ro.build.version.sdk", sdk);
  reach.sdk_version = sdk;
  SDL_AudioStream *stream = SDL_CreateAudioStream(&kGameSound, &kHostSound);
  reach.resampling_stream_made = stream != nullptr;
  SDL_DestroyAudioStream(stream);
  reach.mounted_archives = BVSRuntime::CopyMountedArchives();
  return reach;
}

// A script thread nothing ends with the game (a machine could not stop it, its owner went).
void LeaveAScriptThread() {
  const uint64_t place = SSystem::EnterScriptThread(
      [](void *) { Get().left_thread_asked = true; }, nullptr);
  std::thread([place] {
    State &state = Get();
    for (;;) {
      const bool asked = state.left_thread_asked.load();
      if (state.leave_thread.load() == 1 ? asked : state.left_thread_released.load()) break;
      std::this_thread::yield();
    }
    SSystem::LeaveScriptThread(place);
  }).detach();
}

// A game whose motion service cannot be built: another runtime already holds the process-wide
// motion state, so the runtime the service makes on the main thread is refused.
KestrinMotionRuntime *g_motion_blocker = nullptr;
void BreakTheMotionService() {
  SDL_RunOnMainThread(
      [](void *) {
        char error[LegacyMotionService::kErrorSize] = {};
        g_motion_blocker = kestrin_motion_create_runtime(error, sizeof error);
      },
      nullptr, true);
  BVSEnvironment environment;
  try {
    LegacyMotionService::Acquire(environment);
  } catch (const std::exception &) {
    // the game's motion object fails; the host learns of it through the service's record
  }
  SDL_RunOnMainThread(
      [](void *) {
        char error[LegacyMotionService::kErrorSize] = {};
        kestrin_motion_destroy_runtime(g_motion_blocker, error, sizeof error);
        g_motion_blocker = nullptr;
      },
      nullptr, true);
}

int Run(const wchar_t *, const PDRuxalTez::LaunchConfig *) {
  State &s = Get();
  const char *driver = SDL_GetCurrentAudioDriver();
  s.audio_driver = driver ? driver : "";
  // A sound that plays for the whole run keeps its stream and resampling table alive.
  SDL_AudioStream *sound = SDL_CreateAudioStream(&kGameSound, &kHostSound);
  BVSRuntime::ListMountedArchive("fake.kva");
  s.reach_at_start = ReachWhatAGameReaches();
  s.runner_started = true;
  if (s.log_at_start) SDL_Log("%s", kHostLine);
  PDRuxalTez::RegisterGameContext(&s);
  if (s.motion_fault) BreakTheMotionService();
  while (!s.end_game && (s.ignore_stop || PDRuxalTez::LegacyStatus().stop_requested.load() == 0)) {
    if (s.late_reach.load() == 1) {
      // What throws here reached something broken: an empty reach tells, a lost thread would not.
      try {
        s.reach_late = ReachWhatAGameReaches();
      } catch (...) {
        s.reach_late = {};
      }
      SDL_DestroyAudioStream(sound);
      sound = nullptr;
      s.late_reach = 2;
    }
    SDL_Delay(1);
  }
  PDRuxalTez::UnregisterGameContext();
  SDL_DestroyAudioStream(sound);
  BVSRuntime::ClearMountedArchives();
  if (s.leave_thread.load() != 0) LeaveAScriptThread();
  s.runner_returned = true;
  return s.exit_code;
}

}  // namespace

State &Get() {
  // Never destroyed, like the engine's own process-wide state: a case that exits while the
  // SDL thread still runs must not free it under that thread.
  static auto *state = new State();
  return *state;
}

void Install() {
  // The state outlives a test when every case runs in one process: start each one afresh.
  State &s = Get();
  s.quit_seen = false;
  s.quit_ends_game = true;
  s.static_picture = false;
  s.ignore_stop = false;
  s.ticks = 0;
  s.canvas_w = 64;
  s.canvas_h = 48;
  s.exit_code = 0;
  s.runner_started = false;
  s.end_game = false;
  s.motion_fault = false;
  s.late_reach = 0;
  s.log_at_start = false;
  s.leave_thread = 0;
  s.left_thread_asked = false;
  s.left_thread_released = false;
  s.runner_returned = false;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.audio_driver.clear();
    s.events.clear();
    s.reach_at_start = {};
    s.reach_late = {};
  }
  s.window = nullptr;
  s.context = nullptr;
  g_services = PDRuxalTez::DefaultEngineServices();
  g_services.discover_game = Discover;
  g_services.dispatch_event = Dispatch;
  g_services.tick_windows = Tick;
  g_services.release_closed_windows = ReleaseWindows;
  g_services.run_game = Run;
  // The registered context is the fake's state, not a script context.
  g_services.interrupt_context = [](void *) {};
  g_services.enter_safepoint = [](void *, int) { return 1; };
  g_services.leave_safepoint = [](void *) {};
  g_services.read_held_context = [](void *, PDRuxalTez::ScriptContextFacts &) {};
  PDRuxalTez::SetEngineServices(&g_services);
}

void Uninstall() { PDRuxalTez::SetEngineServices(nullptr); }

std::vector<SDL_Event> EventsOfType(Uint32 type) {
  State &s = Get();
  std::lock_guard<std::mutex> lock(s.mutex);
  std::vector<SDL_Event> out;
  for (const SDL_Event &e : s.events) {
    if (e.type == type) out.push_back(e);
  }
  return out;
}

}  // namespace fake_engine
