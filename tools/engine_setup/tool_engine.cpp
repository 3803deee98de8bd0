#include "tools/engine_setup/tool_engine.h"

#include <SDL3/SDL.h>
#include <SDL3/SDL_main.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "host/engine_services.h"
#include "platform/sdl/audio/mgl_sdl_sound_player.h"
#include "platform/sdl/window/sdl_window_state.h"
#include "port/android/android_port.h"
#include "sdl3/drivers/pdsdl.h"
#include "sdl3/internal/sdl_stepped_audio.h"
#include "system/environment/s_environment.h"
#include "system/file/standard_streams.h"
#include "tools/engine_setup/temporary_folder_guard.h"

extern "C" {
#include "tools/test_host.h"
}

namespace RuxalTools {

namespace {

constexpr uint64_t kFramePeriodNs = 16666667;

// Every tick of the loop presents each window: the loop itself keeps the frames on the clock.
uint64_t EveryTick() { return 1; }

std::string AbsoluteFolder(const std::string &folder) {
  std::error_code error;
  std::filesystem::path path = std::filesystem::weakly_canonical(
      std::filesystem::absolute(folder.empty() ? std::filesystem::path(".") : std::filesystem::path(folder), error),
      error);
  std::string text = path.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// The folders of SORVATH_INCLUDE_PATH (';' between them), where @include looks.
std::vector<std::string> IncludeFolders() {
  std::vector<std::string> folders;
  const char *value = ::getenv("SORVATH_INCLUDE_PATH");
  const std::string all = value != nullptr ? value : "";
  for (size_t start = 0; start < all.size();) {
    size_t end = all.find(';', start);
    if (end == std::string::npos) end = all.size();
    if (end > start) folders.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return folders;
}

bool Inside(const std::string &path, const std::string &folder) {
  return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                            (folder == "/" || path[folder.size()] == '/'));
}

}  // namespace

struct ToolEngine::Loop {
  explicit Loop(const ToolEngineOptions &given) : options(given), startMs(SDL_GetTicks()) {}

  ToolEngineOptions options;
  // The time limit counts from here: the engine's own start-up is part of the run a user timed.
  const uint64_t startMs;
  std::string gameRoot, saveRoot;
  bool temporarySave = false;
  std::unique_ptr<TemporaryFolderGuard> saveGuard;
  // The program's environment, as a game's: relative names open in the save folder first,
  // reads then fall through to the game root.
  std::unique_ptr<SSystem::SEnvironment> environment;

  std::mutex mutex;
  std::condition_variable changed;
  int started = 0;  // 1 running, -1 failed
  std::string startError;
  bool quit = false;
  int64_t framesWanted = 0;
  uint64_t nextFrameNs = 0;  // the frames come a period apart, the first a period after the ask
  std::atomic<int64_t> framesRun{0};
  std::atomic<bool> timedOut{false};
  // Held while the stops run too, so that once ClearTimeLimitStops returns none is under way
  // on what the caller is about to destroy.
  std::mutex stopsMutex;
  std::vector<std::function<void()>> stops;
  std::thread thread;

  // Frames written per window, in the order the windows first showed one.
  std::map<SDL_Window *, std::pair<int, int64_t>> windowFrames;
  std::vector<uint8_t> pixels;
  std::string runError;  // under mutex

  bool PrepareFolders(std::string &error);
  bool SetUp(std::string &error);
  void TearDown();
  void Run();
  void CheckTimeLimit();
  void WriteFrame(SDL_Window *window);
  static void OnFrame(void *user, SDL_Window *window) { static_cast<Loop *>(user)->WriteFrame(window); }
};

bool ToolEngine::Loop::PrepareFolders(std::string &error) {
  gameRoot = AbsoluteFolder(options.programFolder);
  std::error_code failed;
  if (!std::filesystem::is_directory(gameRoot, failed)) {
    error = "the program's folder " + gameRoot + " is not a folder";
    return false;
  }
  if (options.saveFolder.empty()) {
    const std::string pattern = (std::filesystem::temp_directory_path(failed) / "ruxal_tool_save_XXXXXX").string();
    saveGuard = std::make_unique<TemporaryFolderGuard>(pattern);
    if (saveGuard->Folder().empty()) {
      saveGuard.reset();
      error = "cannot make a temporary save folder in " + std::filesystem::path(pattern).parent_path().string();
      return false;
    }
    saveRoot = AbsoluteFolder(saveGuard->Folder());
    temporarySave = true;
  } else {
    // Refused before anything is made in the program's folder; a save folder around it would
    // open the program's files for writing.
    saveRoot = AbsoluteFolder(options.saveFolder);
    if (Inside(saveRoot, gameRoot) || Inside(gameRoot, saveRoot)) {
      error = "the save folder " + saveRoot + " overlaps the program's folder " + gameRoot +
              ", which is only read: choose --save elsewhere";
      return false;
    }
    std::filesystem::create_directories(saveRoot, failed);
    saveRoot = AbsoluteFolder(saveRoot);
    if (!std::filesystem::is_directory(saveRoot, failed)) {
      error = "cannot make the save folder " + saveRoot;
      return false;
    }
  }
  std::filesystem::create_directories(saveRoot + "/storage", failed);
  // A folder without fonts is a choice (text that no face serves is left out); a folder that is
  // not there is a mistake.
  if (!options.fontFolder.empty() && !std::filesystem::is_directory(options.fontFolder, failed)) {
    error = "the font folder " + options.fontFolder + " is not a folder";
    return false;
  }
  if (!options.outFolder.empty()) {
    std::filesystem::create_directories(options.outFolder, failed);
    if (!std::filesystem::is_directory(options.outFolder, failed) || ::access(options.outFolder.c_str(), W_OK | X_OK) != 0) {
      error = "cannot write the frames into " + options.outFolder;
      return false;
    }
  }
  return true;
}

// What the session's SDL thread does before its script thread starts, with the tools' choices:
// a silent audio output (SDL's dummy one, taking samples at the real rate, or the stepped one,
// taking them as the tool steps it, with the sounds' feeding stepped alike), the roots on the
// program's and the save folder, no launch configuration or translation patch.
bool ToolEngine::Loop::SetUp(std::string &error) {
  const PDRuxalTez::EngineServices &sv = PDRuxalTez::DefaultEngineServices();
  if (!options.trace) ruxal::port::SetLogSink([](int, const char *, const char *) {});
  SDL_SetMainReady();
  SDL_SetHintWithPriority(SDL_HINT_VIDEO_DRIVER, "pondrel", SDL_HINT_NORMAL);
  SDL_SetHintWithPriority(SDL_HINT_AUDIO_DRIVER, options.steppedAudio ? "stepped" : "dummy", SDL_HINT_NORMAL);
  MovenaGL::MGLSDLSoundPlayer::SetFeederStepped(options.steppedAudio);
  PDSDL_SetCanvas(1920, 1080, 60.0f);
  if (!options.outFolder.empty()) PDSDL_SetFrameHook(&Loop::OnFrame, this);
  if (!SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_EVENTS)) {
    error = std::string("SDL initialization failed: ") + SDL_GetError();
    MovenaGL::MGLSDLSoundPlayer::SetFeederStepped(false);
    PDSDL_SetFrameHook(nullptr, nullptr);
    ruxal::port::SetLogSink({});
    return false;
  }
  const PDRuxalTez::SystemPaths paths{"", saveRoot + "/storage", saveRoot, gameRoot, "", "", ""};
  if (!sv.configure_system_paths(paths)) {
    error = std::string("cannot configure the file roots: ") + SDL_GetError();
    SDL_Quit();
    MovenaGL::MGLSDLSoundPlayer::SetFeederStepped(false);
    PDSDL_SetFrameHook(nullptr, nullptr);
    ruxal::port::SetLogSink({});
    return false;
  }
  sv.initialize_engine_libraries();
  sv.install_backends();
  kestrin::platform::sdl::SetFramePeriodSource(&EveryTick);
  sv.set_process_text_scale(1.0f);
  sv.set_font_settings("", "", false);
  const std::string fonts = options.fontFolder.empty() ? std::string(RUXAL_TOOL_FONT_DIR) : options.fontFolder;
  for (const std::string &warning : sv.register_game_fonts(fonts)) SDL_Log("%s", warning.c_str());
  return true;
}

void ToolEngine::Loop::TearDown() {
  const PDRuxalTez::EngineServices &sv = PDRuxalTez::DefaultEngineServices();
  sv.reset_game_fonts();
  sv.remove_backends();
  sv.finalize_engine_libraries();
  sv.release_closed_windows();
  SDL_Quit();
  MovenaGL::MGLSDLSoundPlayer::SetFeederStepped(false);
  PDSDL_SetFrameHook(nullptr, nullptr);
  ruxal::port::SetLogSink({});
}

void ToolEngine::Loop::CheckTimeLimit() {
  if (options.timeMs < 0 || timedOut.load() || SDL_GetTicks() - startMs < static_cast<uint64_t>(options.timeMs)) {
    return;
  }
  {
    std::lock_guard<std::mutex> lock(stopsMutex);
    for (const auto &stop : stops) stop();
  }
  {
    std::lock_guard<std::mutex> lock(mutex);
    timedOut.store(true);
  }
  changed.notify_all();
}

// The session's main loop, without a host: events (and so the calls other threads hand to SDL's
// main thread), the time limit, and the frames asked for.
void ToolEngine::Loop::Run() {
  std::string error;
  const bool ready = SetUp(error);
  {
    std::lock_guard<std::mutex> lock(mutex);
    started = ready ? 1 : -1;
    startError = error;
  }
  changed.notify_all();
  if (!ready) return;
  const PDRuxalTez::EngineServices &sv = PDRuxalTez::DefaultEngineServices();
  for (;;) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) sv.dispatch_event(event);
    CheckTimeLimit();
    bool frameDue = false;
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (quit) break;
      frameDue = !timedOut.load() && framesRun.load() < framesWanted && SDL_GetTicksNS() >= nextFrameNs;
    }
    if (frameDue) {
      sv.tick_windows();
      {
        std::lock_guard<std::mutex> lock(mutex);
        nextFrameNs = SDL_GetTicksNS() + kFramePeriodNs;
        framesRun.fetch_add(1);
      }
      changed.notify_all();
    }
    SDL_Delay(1);
  }
  TearDown();
}

void ToolEngine::Loop::WriteFrame(SDL_Window *window) {
  int width = 0, height = 0;
  if (window == nullptr || !SDL_GetWindowSizeInPixels(window, &width, &height) || width <= 0 || height <= 0) return;
  auto found = windowFrames.find(window);
  if (found == windowFrames.end()) {
    found = windowFrames.emplace(window, std::make_pair(static_cast<int>(windowFrames.size()), int64_t{0})).first;
  }
  pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  if (!PDSDL_ReadPixels(window, width, height, pixels.data())) return;
  // The first window's frames are frame_NNNN.png, as the test host names them.
  char name[64];
  const auto number = static_cast<long long>(found->second.second++);
  if (found->second.first == 0) {
    std::snprintf(name, sizeof name, "frame_%04lld.png", number);
  } else {
    std::snprintf(name, sizeof name, "window%d_frame_%04lld.png", found->second.first, number);
  }
  const std::string path = (std::filesystem::path(options.outFolder) / name).string();
  if (th_write_png(path.c_str(), pixels.data(), width, height, width * 4) != 0) {
    std::lock_guard<std::mutex> lock(mutex);
    if (runError.empty()) runError = "cannot write the frame " + path;
  }
}

ToolEngine::ToolEngine(const ToolEngineOptions &options) : loop_(std::make_unique<Loop>(options)) {}

ToolEngine::~ToolEngine() {
  if (loop_->environment != nullptr) {
    SSystem::SEnvironmentInterface *mine = loop_->environment.get();
    SSystem::CurrentEnvironment.compare_exchange_strong(mine, nullptr);
    loop_->environment.reset();
  }
  if (loop_->thread.joinable()) {
    {
      std::lock_guard<std::mutex> lock(loop_->mutex);
      loop_->quit = true;
    }
    loop_->thread.join();
  }
  loop_->saveGuard.reset();
  if (loop_->temporarySave) {
    std::error_code ignored;
    std::filesystem::remove_all(loop_->saveRoot, ignored);
  }
}

bool ToolEngine::Start(std::string &error) {
  if (loop_->thread.joinable() || !loop_->PrepareFolders(error)) return false;
  for (const std::string &folder : IncludeFolders()) {
    const std::string absolute = AbsoluteFolder(folder);
    if (!Inside(absolute, loop_->gameRoot) && !Inside(absolute, loop_->saveRoot)) {
      std::fprintf(stderr, "%s: SORVATH_INCLUDE_PATH: the folder %s is refused: it lies outside the program's folder %s and the save folder\n",
                   loop_->options.toolName.c_str(), folder.c_str(), loop_->gameRoot.c_str());
    }
  }
  // Engine objects that need a display get a headless one: Mesa's surfaceless EGL platform,
  // unless the caller chose another.
  ::setenv("EGL_PLATFORM", "surfaceless", 0);
  loop_->thread = std::thread([this] { loop_->Run(); });
  std::unique_lock<std::mutex> lock(loop_->mutex);
  loop_->changed.wait(lock, [this] { return loop_->started != 0; });
  if (loop_->started > 0) {
    // Once the roots exist: the save folder is local://, the game root storage://game/.
    auto environment = std::make_unique<SSystem::SEnvironment>();
    environment->SetDefaultOpener(environment->CreateFileOpener(L"local://", false, -1));
    environment->AddOpener(environment->CreateFileOpener(L"storage://game/", false, -1), L"game", nullptr);
    SSystem::CurrentEnvironment.store(environment.get());
    loop_->environment = std::move(environment);
    return true;
  }
  error = loop_->startError;
  lock.unlock();
  loop_->thread.join();
  return false;
}

const std::string &ToolEngine::GameRoot() const { return loop_->gameRoot; }
const std::string &ToolEngine::SaveRoot() const { return loop_->saveRoot; }

void ToolEngine::AddTimeLimitStop(std::function<void()> stop) {
  std::lock_guard<std::mutex> lock(loop_->stopsMutex);
  loop_->stops.push_back(std::move(stop));
}

void ToolEngine::ClearTimeLimitStops() {
  std::lock_guard<std::mutex> lock(loop_->stopsMutex);
  loop_->stops.clear();
}

bool ToolEngine::TimedOut() const { return loop_->timedOut.load(); }

bool ToolEngine::RunFrames() {
  if (loop_->options.frames <= 0 || !loop_->thread.joinable()) return !TimedOut();
  std::unique_lock<std::mutex> lock(loop_->mutex);
  loop_->framesWanted = loop_->options.frames;
  loop_->nextFrameNs = SDL_GetTicksNS() + kFramePeriodNs;
  loop_->changed.wait(lock, [this] {
    return loop_->timedOut.load() || loop_->framesRun.load() >= loop_->framesWanted;
  });
  return !loop_->timedOut.load();
}

int64_t ToolEngine::FramesRun() const { return loop_->framesRun.load(); }

void ToolEngine::StepAudio(uint64_t ns) {
  if (!loop_->options.steppedAudio) return;
  sdl3::StepSteppedAudio(ns);
  MovenaGL::MGLSDLSoundPlayer::FeedStep();
}

bool StandardOutputWritten(const char *tool) {
  // A full disk or a closed pipe behind the standard output is the tool's failure, not the
  // program's success.
  SSystem::StandardOutput.Flush();
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0 && !SSystem::StandardOutput.HasWriteError()) return true;
  std::fprintf(stderr, "%s: cannot write the standard output\n", tool);
  return false;
}

int EndOfRun(const char *tool, int code, const ToolEngine &engine) {
  std::string failed = engine.RunError();
  if (!failed.empty()) std::fprintf(stderr, "%s: %s\n", tool, failed.c_str());
  if (!StandardOutputWritten(tool) && failed.empty()) failed = "cannot write the standard output";
  if (code == kExitTimedOut || engine.TimedOut()) {
    std::fputs("time-out\n", stderr);
    return kExitTimedOut;
  }
  return code == 0 && !failed.empty() ? kExitRefused : code;
}

std::string ToolEngine::RunError() const {
  std::lock_guard<std::mutex> lock(loop_->mutex);
  return loop_->runError;
}

}  // namespace RuxalTools
