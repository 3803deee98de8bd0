// The SDL thread and the script thread, driven through the engine-service doubles.
#include <gmock/gmock.h>
#include <SDL3/SDL.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "common/movenagl/opengl/shader/program_cache.h"
#include "fake_engine.h"
#include "host/engine_session.h"
#include "host/include/pd_android_engine_plugin.h"
#include "host/legacy_runtime_status.h"
#include "host/plugin_instance.h"
#include "host/process_exit_guard.h"
#include "host/session_registry.h"
#include "bindings/lindrel/objects/motion/motion_psb_key.h"
#include "fake_clock.h"
#include "host_test_support.h"
#include "system/graphics/graphics_hooks.h"
#include "system/thread/script_thread_census.h"
#include "sdl3/internal/sdl_clock.h"

using PDRuxalTez::EngineSession;

namespace {

using host_test::kFakeClock;

class SessionRun : public ::testing::Test {
 protected:
  void SetUp() override { fake_engine::Install(); }
  void TearDown() override {
    if (handle_) pdruxal_destroy(handle_);
    sdl3::SetClockSourceForTesting(nullptr);
    fake_engine::Uninstall();
  }
  void Create(int sample_rate = 0) {
    config_ = roots_.Config(sample_rate);
    config_.canvas_width = 64;
    config_.canvas_height = 48;
    handle_ = pdruxal_create(&config_, host_test::LogCapture::Callback, &log_);
    ASSERT_NE(handle_, nullptr);
    session_ = EngineSession::FromHandle(handle_);
  }
  // Waits for the SDL thread to publish a frame newer than `after` (the frame hook signals
  // through the session's atomics; the SDL thread never sleeps on the real clock here).
  std::uint64_t WaitForFrame(std::uint64_t after) {
    while (session_->sequence_counter.load() <= after) std::this_thread::yield();
    return session_->sequence_counter.load();
  }
  void WaitFor(const std::function<bool()> &ready) {
    while (!ready()) std::this_thread::yield();
  }
  // Whether the live session is gone before the time is up.
  static bool NoSessionLeftWithin(std::chrono::seconds time) {
    const auto limit = std::chrono::steady_clock::now() + time;
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(PDRuxalTez::CreationLock());
        if (PDRuxalTez::LiveSessionSlot() == nullptr) return true;
      }
      if (std::chrono::steady_clock::now() >= limit) return false;
      std::this_thread::yield();
    }
  }

  host_test::Roots roots_;
  host_test::LogCapture log_;
  pdruxal_config config_{};
  pdruxal_session *handle_ = nullptr;
  EngineSession *session_ = nullptr;
};

TEST_F(SessionRun, StartFramesAndShutdown) {
  Create();
  ASSERT_EQ(pdruxal_start(handle_), 0) << pdruxal_error(handle_);
  EXPECT_EQ(pdruxal_start(handle_), -1);
  EXPECT_STREQ(pdruxal_error(handle_), "The game already started");
  // The SDL thread took the fonts at its start: later settings are refused and change nothing.
  EXPECT_EQ(pdruxal_set_custom_font(handle_, "/fonts/late.ttf", 1, "/fonts/t.ttf"), -1);
  EXPECT_STREQ(pdruxal_error(handle_), "custom font must be configured before pdruxal_start");
  EXPECT_EQ(session_->custom_font_path, "");
  EXPECT_FALSE(session_->custom_font_force);
  WaitFor([] { return fake_engine::Get().runner_started.load(); });
  EXPECT_EQ(fake_engine::Get().audio_driver, "dummy") << "sample rate 0: no host audio";

  WaitForFrame(0);
  int w = 0, h = 0, stride = 0;
  uint64_t seq = 0;
  const auto *pixels = static_cast<const std::uint8_t *>(pdruxal_frame(handle_, &w, &h, &stride, &seq));
  ASSERT_NE(pixels, nullptr);
  EXPECT_GE(seq, 1u);
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 48);
  EXPECT_EQ(stride, 64 * 4);
  for (int i = 0; i < w * h; ++i) ASSERT_EQ(pixels[i * 4 + 3], 255) << "alpha";
  EXPECT_NEAR(pixels[1], 128, 2) << "green of the pattern";
  // The fake engine keeps drawing, so a newer frame may be published between the two calls;
  // only an unchanged sequence promises the same front buffer.
  uint64_t seq_again = 0;
  const void *again = pdruxal_frame(handle_, nullptr, nullptr, nullptr, &seq_again);
  if (seq_again == seq) {
    EXPECT_EQ(again, pixels) << "no newer frame: the same front buffer";
  } else {
    EXPECT_GT(seq_again, seq);
  }

  pdruxal_diagnostics_record d;
  pdruxal_diagnostics(handle_, &d);
  EXPECT_STREQ(d.title, "Fake Game");
  EXPECT_STRNE(d.rendererName, "");

  EXPECT_EQ(pdruxal_shutdown(handle_, 5000), 0);
  EXPECT_TRUE(fake_engine::Get().quit_seen.load());
  pdruxal_info_record info;
  pdruxal_info(handle_, &info);
  EXPECT_EQ(info.exitCode, 0);
  EXPECT_EQ(info.running, 0);
  EXPECT_FALSE(std::filesystem::exists(roots_.cache + "/exit-request-asks"));
  EXPECT_TRUE(std::filesystem::is_directory(roots_.save + "/savedata"));
}

// A game's "opengl" section finds the program-cache hooks installed, and the cache it saves
// goes into a folder of the host's cache root, for that session only.
TEST_F(SessionRun, TheProgramCacheLivesInTheCacheFolderWhileTheGameRuns) {
  MovenaGL::mglSetProgramCacheFolder(std::string());
  const BVSMovena2::GraphicsHooks previous = BVSMovena2::SetGraphicsHooks(BVSMovena2::GraphicsHooks{});
  Create();
  ASSERT_EQ(pdruxal_start(handle_), 0) << pdruxal_error(handle_);
  WaitFor([] { return fake_engine::Get().runner_started.load(); });
  const std::string folder = roots_.cache + "/program_cache";
  EXPECT_EQ(MovenaGL::mglGetProgramCacheFolder(), folder);
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  const BVSMovena2::GraphicsHooks &hooks = BVSMovena2::GetGraphicsHooks();
  EXPECT_NE(hooks.createShaderLibrary, nullptr);
  EXPECT_NE(hooks.loadShaderLibrary, nullptr);
  EXPECT_NE(hooks.setCurrentShaderLibrary, nullptr);
  EXPECT_NE(hooks.releaseShaderLibrary, nullptr);
  EXPECT_EQ(pdruxal_shutdown(handle_, 5000), 0);
  pdruxal_destroy(handle_);
  handle_ = nullptr;
  EXPECT_EQ(MovenaGL::mglGetProgramCacheFolder(), "");
  BVSMovena2::SetGraphicsHooks(previous);
}

TEST_F(SessionRun, ASampleRateSelectsTheHostAudioDriver) {
  Create(44100);
  ASSERT_EQ(pdruxal_start(handle_), 0);
  WaitFor([] { return fake_engine::Get().runner_started.load(); });
  EXPECT_EQ(fake_engine::Get().audio_driver, "pondrel");
  std::vector<std::int16_t> out(256 * 2, 7);
  pdruxal_mix_audio(handle_, out.data(), 256);
  EXPECT_EQ(out[0], 0) << "nothing plays yet";
  EXPECT_EQ(pdruxal_shutdown(handle_, 5000), 0);
}

TEST_F(SessionRun, FirstFrameHasSequenceOneAndAStaticPictureIsPublishedOnce) {
  fake_engine::Get().static_picture = true;
  Create();
  ASSERT_EQ(pdruxal_start(handle_), 0);
  WaitForFrame(0);
  uint64_t seq = 0;
  pdruxal_frame(handle_, nullptr, nullptr, nullptr, &seq);
  EXPECT_EQ(seq, 1u);
  const std::uint64_t read_back = session_->frames_read_back.load();
  WaitFor([&] { return session_->frames_read_back.load() > read_back + 5; });
  EXPECT_EQ(session_->frames_published.load(), 1u);
  pdruxal_frame(handle_, nullptr, nullptr, nullptr, &seq);
  EXPECT_EQ(seq, 1u);
  EXPECT_EQ(pdruxal_shutdown(handle_, 5000), 0);
}

TEST_F(SessionRun, WithoutAnEntryScriptTheRunEndsWithItsRuntimeError) {
  fake_engine::Uninstall();  // the built-in services: the launcher and the script runtime
  std::ofstream(roots_.game + "/ruxal-launcher.xml") << "<script src=\"script.vkx\"/>";
  Create();
  ASSERT_EQ(pdruxal_start(handle_), 0) << pdruxal_error(handle_);
  WaitFor([&] {
    std::lock_guard<std::mutex> lock(session_->mutex);
    return session_->sdl_thread_finished;
  });
  EXPECT_STREQ(pdruxal_error(handle_), "Entry script not found: script.vkx");
  pdruxal_info_record info;
  pdruxal_info(handle_, &info);
  EXPECT_EQ(info.exitCode, 3);
  EXPECT_EQ(info.running, 0);
  EXPECT_TRUE(session_->stopped_with_error.load());
  EXPECT_EQ(pdruxal_shutdown(handle_, 5000), 0);
}

// What the host reads once the game has ended by itself or because its motion service could not
// be built (the service's own record, read through the engine's services, carries the text).
TEST_F(SessionRun, TheExitStatusComesFromTheScriptOrTheMotionService) {
  struct Row {
    const char *name;
    int script_code;
    bool motion_fault;
    int exit_code;
    const char *error;
  } rows[] = {
      {"clean end", 0, false, 0, ""},
      {"code without a message", 5, false, 5, "The game stopped with error 5"},
      {"motion fault", 0, true, 40, "a motion runtime already owns process-wide RXS/RXB state"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // An earlier run's failure text is not this run's.
    PDRuxalTez::ReportLegacyError("an earlier run's failure");
    fake_engine::Install();
    fake_engine::Get().exit_code = row.script_code;
    fake_engine::Get().end_game = !row.motion_fault;
    fake_engine::Get().motion_fault = row.motion_fault;
    Create();
    ASSERT_EQ(pdruxal_start(handle_), 0);
    WaitFor([&] {
      std::lock_guard<std::mutex> lock(session_->mutex);
      return session_->sdl_thread_finished;
    });
    pdruxal_info_record info;
    pdruxal_info(handle_, &info);
    EXPECT_EQ(info.exitCode, row.exit_code);
    EXPECT_STREQ(pdruxal_error(handle_), row.error);
    EXPECT_EQ(session_->stopped_with_error.load(), row.exit_code != 0);
    EXPECT_EQ(pdruxal_shutdown(handle_, 5000), 0);
    pdruxal_destroy(handle_);
    handle_ = nullptr;
  }
}

// The PSB key given to pdruxal_create is what the motion service finds while the game runs;
// the run's end lets it go, so a later session without a key finds none.
TEST_F(SessionRun, TheHostsPsbKeyReachesTheMotionServiceForTheRun) {
  struct Row {
    const char *name;
    int32_t has_key;
    std::uint32_t key;
  } rows[] = {{"a key", 1, 0xA1B2C3D4u}, {"a zero key", 1, 0}, {"no key", 0, 0x55u}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    fake_engine::Install();
    config_ = roots_.Config();
    config_.has_psb_key = row.has_key;
    config_.psb_key = row.key;
    handle_ = pdruxal_create(&config_, host_test::LogCapture::Callback, &log_);
    ASSERT_NE(handle_, nullptr);
    ASSERT_EQ(pdruxal_start(handle_), 0) << pdruxal_error(handle_);
    const auto running = BVSMotionObjects::CurrentMotionPsbKey();
    if (row.has_key != 0) {
      ASSERT_NE(running, nullptr);
      EXPECT_EQ(running->value, row.key);
    } else {
      EXPECT_EQ(running, nullptr);
    }
    EXPECT_EQ(pdruxal_shutdown(handle_, 5000), 0);
    EXPECT_EQ(BVSMotionObjects::CurrentMotionPsbKey(), nullptr);
    pdruxal_destroy(handle_);
    handle_ = nullptr;
  }
}

TEST_F(SessionRun, AGameThatIgnoresQuitIsForcedAfterTheGracePeriod) {
  fake_engine::Get().quit_ends_game = false;
  sdl3::SetClockSourceForTesting(&kFakeClock);
  Create();
  ASSERT_EQ(pdruxal_start(handle_), 0);
  WaitFor([] { return fake_engine::Get().runner_started.load(); });
  EXPECT_EQ(pdruxal_shutdown(handle_, 60000), 0);
  EXPECT_TRUE(fake_engine::Get().quit_seen.load());
  std::ifstream marker(roots_.cache + "/exit-request-asks");
  std::string line;
  std::getline(marker, line);
  EXPECT_EQ(line, "The game asked to confirm an exit request.");
  EXPECT_FALSE(session_->stopped_with_error.load()) << "a forced stop is no error";
}

TEST_F(SessionRun, WithTheMarkerPresentTheGameIsForcedAtOnce) {
  fake_engine::Get().quit_ends_game = false;
  std::ofstream(roots_.cache + "/exit-request-asks") << "earlier\n";
  Create();
  ASSERT_EQ(pdruxal_start(handle_), 0);
  WaitFor([] { return fake_engine::Get().runner_started.load(); });
  EXPECT_EQ(pdruxal_shutdown(handle_, 60000), 0);
  EXPECT_FALSE(fake_engine::Get().quit_seen.load()) << "no quit event";
  EXPECT_TRUE(std::filesystem::exists(roots_.cache + "/exit-request-asks"));
}

// A host may destroy the session from a log line it gets on one of the game's threads: the
// call returns at once, the game stops, the session goes when its SDL thread ends and the host
// hears nothing more from it; another game may be created afterwards.
TEST_F(SessionRun, AHostDestroyingTheSessionFromAGameThreadsLogLineEndsIt) {
  struct Host {
    pdruxal_session *handle = nullptr;
    std::atomic<bool> destroyed{false};
    std::atomic<int> lines_after{0};
    std::atomic<std::int64_t> destroy_ms{-1};
    static void Log(void *user, int32_t, const char *text) {
      auto *host = static_cast<Host *>(user);
      if (host->destroyed.load()) {
        host->lines_after.fetch_add(1);
        return;
      }
      if (std::string(text) != fake_engine::kHostLine) return;
      host->destroyed = true;
      const auto start = std::chrono::steady_clock::now();
      pdruxal_destroy(host->handle);
      host->destroy_ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    }
  } host;
  fake_engine::Get().log_at_start = true;
  config_ = roots_.Config(0);
  config_.canvas_width = 64;
  config_.canvas_height = 48;
  host.handle = pdruxal_create(&config_, &Host::Log, &host);
  ASSERT_NE(host.handle, nullptr);
  // The line may come before the start has answered: a start the destroy overtook fails.
  const int started = pdruxal_start(host.handle);
  EXPECT_TRUE(started == 0 || (started == -1 && host.destroyed.load())) << started;
  ASSERT_TRUE(NoSessionLeftWithin(std::chrono::seconds(4))) << "the session outlived its game";
  EXPECT_GE(host.destroy_ms.load(), 0);
  EXPECT_LT(host.destroy_ms.load(), 1000) << "the destroy waited for the game it was called from";
  EXPECT_EQ(host.lines_after.load(), 0);
  pdruxal_session *next = pdruxal_create(&config_, nullptr, nullptr);
  ASSERT_NE(next, nullptr) << PDRuxalTez::ThreadErrorText();
  pdruxal_destroy(next);
}

// The same through the plug-in table: the instance's destroy from a log line on a game thread
// leaves no restart to require.
TEST_F(SessionRun, APluginHostDestroyingTheInstanceFromAGameThreadsLogLineEndsIt) {
  struct Host {
    const pd_android_engine_plugin *table = pd_android_engine_plugin_v1();
    pd_plugin_instance *instance = nullptr;
    std::atomic<bool> destroyed{false};
    std::atomic<std::int64_t> destroy_ms{-1};
    static void Log(void *user, int32_t, const char *, const char *text) {
      auto *host = static_cast<Host *>(user);
      if (host->destroyed.load() || std::string(text) != fake_engine::kHostLine) return;
      host->destroyed = true;
      const auto start = std::chrono::steady_clock::now();
      host->table->destroy(host->instance);
      host->destroy_ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    }
  } host;
  fake_engine::Get().log_at_start = true;
  pd_plugin_create_params params{};
  params.game_root = roots_.game.c_str();
  params.save_root = roots_.save.c_str();
  params.cache_root = roots_.cache.c_str();
  pd_plugin_host_callbacks callbacks{};
  callbacks.user = &host;
  callbacks.log = &Host::Log;
  host.instance = host.table->create(&params, &callbacks);
  ASSERT_NE(host.instance, nullptr);
  const int started = host.table->start(host.instance);
  EXPECT_TRUE(started == 0 || (started == -1 && host.destroyed.load())) << started;
  ASSERT_TRUE(NoSessionLeftWithin(std::chrono::seconds(4))) << "the session outlived its game";
  EXPECT_GE(host.destroy_ms.load(), 0);
  EXPECT_LT(host.destroy_ms.load(), 1000);
  EXPECT_FALSE(PDRuxalTez::PluginRestart().pending);
  pd_plugin_instance *next = host.table->create(&params, &callbacks);
  ASSERT_NE(next, nullptr);
  host.table->destroy(next);
}

TEST_F(SessionRun, AShutdownThatTimesOutCanBeRetried) {
  fake_engine::Get().quit_ends_game = false;
  Create();
  ASSERT_EQ(pdruxal_start(handle_), 0);
  WaitFor([] { return fake_engine::Get().runner_started.load(); });
  EXPECT_EQ(pdruxal_shutdown(handle_, 0), -1);
  EXPECT_STREQ(pdruxal_error(handle_), "The game did not stop in time");
  EXPECT_EQ(pdruxal_shutdown(handle_, 60000), 0);
}

// A game that returns while script threads of its own still run: the session ends only after
// they have ended, so nothing it frees is pulled from under them.
TEST_F(SessionRun, TheSessionStopsAndWaitsForTheScriptThreadsTheGameLeftRunning) {
  fake_engine::State &game = fake_engine::Get();
  game.leave_thread = 1;
  game.end_game = true;  // returns at once
  Create();
  ASSERT_EQ(pdruxal_start(handle_), 0);
  EXPECT_EQ(pdruxal_shutdown(handle_, 60000), 0);
  EXPECT_TRUE(game.left_thread_asked.load());
  EXPECT_EQ(SSystem::LiveScriptThreadCount(), 0u);
}

TEST_F(SessionRun, AScriptThreadLeftRunningThatDoesNotStopKeepsTheSessionRunning) {
  fake_engine::State &game = fake_engine::Get();
  game.leave_thread = 2;
  game.end_game = true;
  Create();
  ASSERT_EQ(pdruxal_start(handle_), 0);
  WaitFor([&] { return game.runner_returned.load(); });
  EXPECT_EQ(pdruxal_shutdown(handle_, 300), -1);
  EXPECT_STREQ(pdruxal_error(handle_), "The game did not stop in time");
  game.left_thread_released = true;
  EXPECT_EQ(pdruxal_shutdown(handle_, 60000), 0);
  EXPECT_EQ(SSystem::LiveScriptThreadCount(), 0u);
}

TEST_F(SessionRun, AGameThatNeverStopsRequiresARestart) {
  fake_engine::Get().quit_ends_game = false;
  fake_engine::Get().ignore_stop = true;
  Create();
  ASSERT_EQ(pdruxal_start(handle_), 0);
  WaitFor([] { return fake_engine::Get().runner_started.load(); });
  pdruxal_destroy(handle_);  // waits 5 s, then keeps the session alive
  pdruxal_config other = roots_.Config();
  EXPECT_EQ(pdruxal_create(&other, nullptr, nullptr), nullptr);
  EXPECT_STREQ(pdruxal_error(nullptr), "An earlier RuxalTez game did not stop; restart the app to play another");
  fake_engine::Get().end_game = true;  // let the threads end before the process does
  EXPECT_EQ(pdruxal_shutdown(handle_, 60000), 0);
  EXPECT_EQ(pdruxal_create(&other, nullptr, nullptr), nullptr) << "nothing clears the mark";
  // Only a new process clears it; later cases in this one start from a clean registry, so the
  // test lifts the mark itself and frees the session whose threads have now ended.
  {
    std::lock_guard<std::mutex> lock(PDRuxalTez::CreationLock());
    PDRuxalTez::RestartRequiredSlot() = false;
  }
  pdruxal_destroy(handle_);
  handle_ = nullptr;
  EXPECT_EQ(PDRuxalTez::LiveSession(), nullptr);
}

// Long enough for the status to keep it on the heap, where a destroyed copy shows.
constexpr char kLateErrorText[] = "The game's last runtime error, long enough to live on the heap";

// Registered before the session starts, so it runs after the exit handlers that come with the
// session (the library's, the GL driver's) and after the destructors of every static object
// first made since. The SDL thread must have stopped by then, and the script thread, which
// still runs, must still find intact what it reaches (the sanitizer build reports any use after
// free; a freed text also reads back changed).
void CheckTheSessionLateInExit() {
  if (PDRuxalTez::ParkedSessionThreads() != 1) std::_Exit(5);
  fake_engine::State &s = fake_engine::Get();
  s.late_reach = 1;
  while (s.late_reach.load() != 2) std::this_thread::yield();
  if (s.reach_late.runtime_error != kLateErrorText) std::_Exit(6);
  fake_engine::GameReach late = s.reach_late;
  late.runtime_error = s.reach_at_start.runtime_error;
  if (!(late == s.reach_at_start)) std::_Exit(7);
}

// A host whose stop failed may give up on the session and exit: the exit handlers and static
// destructors then run while the session's threads still run, and must not pull anything from
// under them.
TEST_F(SessionRun, AHostThatExitsAfterAFailedStopExitsCleanly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::atexit(CheckTheSessionLateInExit);
        fake_engine::Get().quit_ends_game = false;
        fake_engine::Get().ignore_stop = true;
        Create();
        if (pdruxal_start(handle_) != 0) std::_Exit(3);
        WaitFor([] { return fake_engine::Get().runner_started.load(); });
        const fake_engine::GameReach &start = fake_engine::Get().reach_at_start;
        if (start.storage_root.empty() || !start.save_folder_found || start.sdk_version != "34" ||
            !start.resampling_stream_made || start.mounted_archives.empty()) {
          std::_Exit(8);
        }
        WaitForFrame(session_->sequence_counter.load());
        if (pdruxal_shutdown(handle_, 0) != -1) std::_Exit(4);
        {
          std::lock_guard<std::mutex> lock(PDRuxalTez::LegacyStatus().mutex);
          PDRuxalTez::LegacyStatus().runtime_error = kLateErrorText;
        }
        std::exit(0);
      },
      // Any output will do. Not a regular expression: this program links Oniguruma, whose POSIX
      // names (regcomp, regexec) stand in for the C library's, and GoogleTest's regular
      // expressions would then never match.
      ::testing::ExitedWithCode(0), ::testing::A<const std::string &>());
}

TEST_F(SessionRun, KeysAndTextReachTheWindowFramework) {
  Create();
  ASSERT_EQ(pdruxal_start(handle_), 0);
  WaitForFrame(0);
  EXPECT_EQ(pdruxal_input(handle_, 65, 1), 0);
  EXPECT_EQ(pdruxal_input(handle_, 65, 0), 0);
  WaitFor([] { return fake_engine::EventsOfType(SDL_EVENT_KEY_UP).size() == 1; });
  const auto downs = fake_engine::EventsOfType(SDL_EVENT_KEY_DOWN);
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(downs[0].key.scancode, SDL_SCANCODE_A);
  EXPECT_EQ(pdruxal_shutdown(handle_, 5000), 0);
}

TEST_F(SessionRun, AClickAfterAMoveWaitsEightyMilliseconds) {
  sdl3::SetClockSourceForTesting(&kFakeClock);
  Create();
  ASSERT_EQ(pdruxal_start(handle_), 0);
  WaitForFrame(0);
  pdruxal_pointer(handle_, 10, 12);
  pdruxal_command(handle_, 0, 0);
  WaitFor([] { return fake_engine::EventsOfType(SDL_EVENT_MOUSE_BUTTON_UP).size() == 1; });
  const auto motions = fake_engine::EventsOfType(SDL_EVENT_MOUSE_MOTION);
  const auto presses = fake_engine::EventsOfType(SDL_EVENT_MOUSE_BUTTON_DOWN);
  ASSERT_FALSE(motions.empty());
  ASSERT_EQ(presses.size(), 1u);
  EXPECT_GE(presses[0].button.timestamp - motions.back().motion.timestamp, 80u * SDL_NS_PER_MS);
  EXPECT_EQ(presses[0].button.button, SDL_BUTTON_LEFT);
  EXPECT_EQ(pdruxal_shutdown(handle_, 60000), 0);
}

TEST_F(SessionRun, PauseReleasesHeldInputThenSendsTheBackgroundCodes) {
  Create();
  ASSERT_EQ(pdruxal_start(handle_), 0);
  WaitForFrame(0);
  pdruxal_input(handle_, 2, 1);   // right button held
  pdruxal_input(handle_, 90, 1);  // Z held (scancode 29)
  pdruxal_input(handle_, 65, 1);  // A held (scancode 4)
  WaitFor([] { return fake_engine::EventsOfType(SDL_EVENT_KEY_DOWN).size() == 2; });
  pdruxal_set_paused(handle_, 1);
  WaitFor([] { return fake_engine::EventsOfType(SDL_EVENT_WINDOW_MINIMIZED).size() == 1; });
  const auto ups = fake_engine::EventsOfType(SDL_EVENT_KEY_UP);
  ASSERT_EQ(ups.size(), 2u);
  EXPECT_EQ(ups[0].key.scancode, SDL_SCANCODE_A) << "keys are released in ascending order";
  EXPECT_EQ(ups[1].key.scancode, SDL_SCANCODE_Z);
  const auto released = fake_engine::EventsOfType(SDL_EVENT_MOUSE_BUTTON_UP);
  ASSERT_EQ(released.size(), 1u);
  EXPECT_LT(released[0].common.timestamp, ups[0].common.timestamp + 1) << "buttons first";
  pdruxal_set_paused(handle_, 0);
  WaitFor([] { return fake_engine::EventsOfType(SDL_EVENT_WINDOW_RESTORED).size() == 1; });
  EXPECT_EQ(pdruxal_shutdown(handle_, 5000), 0);
}

}  // namespace
