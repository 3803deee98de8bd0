// A host that calls the C interface and the plug-in table out of order, from inside the
// callbacks it gets, and from two threads at once: every call answers as documented and the
// calls that remain valid still work.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fake_engine.h"
#include "host/engine_session.h"
#include "host/include/pd_android_engine_plugin.h"
#include "host/include/pdruxal.h"
#include "host/plugin_instance.h"
#include "host/session_registry.h"
#include "host_test_support.h"

using PDRuxalTez::EngineSession;

namespace {

class HostMisuse : public ::testing::Test {
 protected:
  void SetUp() override { fake_engine::Install(); }
  void TearDown() override {
    fake_engine::Get().end_game = true;
    if (handle_ != nullptr) pdruxal_destroy(handle_);
    fake_engine::Uninstall();
  }
  void Create(pdruxal_log_fn log = host_test::LogCapture::Callback, void *user = nullptr) {
    pdruxal_config config = roots_.Config();
    config.canvas_width = 64;
    config.canvas_height = 48;
    handle_ = pdruxal_create(&config, log, user != nullptr ? user : &log_);
    ASSERT_NE(handle_, nullptr) << pdruxal_error(nullptr);
    session_ = EngineSession::FromHandle(handle_);
  }
  // The plug-in's create parameters for the fixture's folders.
  pd_plugin_create_params PluginParams() const {
    pd_plugin_create_params params{};
    params.game_root = roots_.game.c_str();
    params.save_root = roots_.save.c_str();
    params.cache_root = roots_.cache.c_str();
    return params;
  }
  // Waits, at most the time given, for the condition; false when it never came.
  static bool Within(const std::function<bool()> &ready,
                     std::chrono::milliseconds time = std::chrono::milliseconds(10000)) {
    const auto limit = std::chrono::steady_clock::now() + time;
    while (!ready()) {
      if (std::chrono::steady_clock::now() >= limit) return false;
      std::this_thread::yield();
    }
    return true;
  }

  host_test::Roots roots_;
  host_test::LogCapture log_;
  pdruxal_session *handle_ = nullptr;
  EngineSession *session_ = nullptr;
};

// A shut-down session is over: a start afterwards would run a game that no later shutdown
// waits for (the first one is done), so the destroy would free the session under it.
TEST_F(HostMisuse, AStartAfterTheShutdownIsRefusedAndStartsNoGame) {
  ASSERT_NO_FATAL_FAILURE(Create());
  ASSERT_EQ(pdruxal_shutdown(handle_, 0), 0);
  EXPECT_EQ(pdruxal_start(handle_), -1);
  EXPECT_STREQ(pdruxal_error(handle_), "The session was shut down; it cannot start again");
  EXPECT_EQ(session_->running.load(), 0);
  EXPECT_FALSE(fake_engine::Get().runner_started.load()) << "a game runs on the shut-down session";
  EXPECT_EQ(pdruxal_shutdown(handle_, 0), 0) << "the shutdown still answers";
  pdruxal_destroy(handle_);
  handle_ = nullptr;
  EXPECT_EQ(PDRuxalTez::LiveSession(), nullptr);

  // Through the plug-in table: stop, then start.
  const pd_android_engine_plugin *table = pd_android_engine_plugin_v1();
  const pd_plugin_create_params params = PluginParams();
  pd_plugin_instance *instance = table->create(&params, nullptr);
  ASSERT_NE(instance, nullptr);
  table->stop(instance);
  EXPECT_EQ(table->start(instance), -1);
  EXPECT_STREQ(table->last_error(instance), "The session was shut down; it cannot start again");
  EXPECT_FALSE(fake_engine::Get().runner_started.load());
  table->destroy(instance);
  EXPECT_EQ(PDRuxalTez::LiveSession(), nullptr);
}

// What a host sees of one answer that breaks the documented contract, for the failure message.
struct Faults {
  std::mutex mutex;
  std::vector<std::string> seen;
  void Add(const std::string &what) {
    std::lock_guard<std::mutex> lock(mutex);
    if (seen.size() < 20) seen.push_back(what);
  }
  std::string Text() {
    std::lock_guard<std::mutex> lock(mutex);
    std::string all;
    for (const std::string &line : seen) all += line + "\n";
    return all;
  }
};

// One host thread pulls frames and audio, the other pushes input and reads the state documents,
// for a bounded time; then the second shuts the session down while the first still pulls, and
// the session is destroyed. Every answer keeps to its contract throughout.
TEST_F(HostMisuse, ConcurrentFramePullAndInputWithStateReadsThenShutdown) {
  pdruxal_config config = roots_.Config(48000);
  config.canvas_width = 64;
  config.canvas_height = 48;
  handle_ = pdruxal_create(&config, host_test::LogCapture::Callback, &log_);
  ASSERT_NE(handle_, nullptr) << pdruxal_error(nullptr);
  session_ = EngineSession::FromHandle(handle_);
  ASSERT_EQ(pdruxal_start(handle_), 0) << pdruxal_error(handle_);

  Faults faults;
  std::atomic<bool> stop_pulling{false}, shut_down{false};
  std::atomic<int> frames_seen{0}, documents_read{0};
  std::thread puller([&] {
    std::uint64_t last = 0;
    std::vector<std::int16_t> audio(2 * 512);
    while (!stop_pulling.load()) {
      int width = -1, height = -1, stride = -1;
      std::uint64_t sequence = ~std::uint64_t{0};
      const auto *pixels = static_cast<const std::uint8_t *>(pdruxal_frame(handle_, &width, &height, &stride, &sequence));
      if (sequence < last) faults.Add("frame sequence went back: " + std::to_string(sequence));
      if ((pixels == nullptr) != (sequence == 0)) faults.Add("pixels and sequence disagree");
      if (pixels != nullptr) {
        if (width != 64 || height != 48 || stride != 256) {
          faults.Add("frame size " + std::to_string(width) + "x" + std::to_string(height));
        } else if (pixels[3] != 255 || pixels[64 * 48 * 4 - 1] != 255) {
          faults.Add("frame alpha not opaque");
        }
        if (sequence > last) frames_seen.fetch_add(1);
      }
      last = sequence;
      std::fill(audio.begin(), audio.end(), std::int16_t{0x1234});
      pdruxal_mix_audio(handle_, audio.data(), 512);
      if (shut_down.load() && std::any_of(audio.begin(), audio.end(), [](std::int16_t v) { return v != 0; })) {
        faults.Add("audio after the shutdown is not silence");
      }
      pdruxal_frame_timing_stats timing;
      pdruxal_frame_timing(handle_, &timing);
    }
  });
  std::thread feeder([&] {
    std::vector<char> buffer(1 << 20);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    for (int round = 0; std::chrono::steady_clock::now() < until; ++round) {
      pdruxal_pointer(handle_, round % 64, round % 48);
      if (pdruxal_input(handle_, 0x41, round & 1) != 0) faults.Add("key A refused");
      pdruxal_text(handle_, reinterpret_cast<const char *>(u8"あ"));
      pdruxal_wheel(handle_, 1);
      // Every command but close (4), which would end the game before the shutdown.
      if (pdruxal_command(handle_, round % 4, round & 1) != 0) faults.Add("command refused");
      if (round % 50 == 0) pdruxal_reset_input(handle_);
      const int length = pdruxal_copy_machine_state_json(handle_, round & 1, buffer.data(), buffer.size());
      if (length <= 0) {
        faults.Add("state document: " + std::to_string(length) + " " + pdruxal_error(handle_));
      } else if (!nlohmann::json::accept(std::string(buffer.data(), static_cast<std::size_t>(length)))) {
        faults.Add("state document is not JSON");
      } else {
        documents_read.fetch_add(1);
      }
      if (pdruxal_copy_machine_state_json(handle_, 0, buffer.data(), 8) != -2) faults.Add("small buffer not -2");
      std::uint64_t layout_sequence = 0;
      if (pdruxal_copy_text_layout_json(handle_, &layout_sequence, buffer.data(), buffer.size()) < 0) {
        faults.Add("layout copy failed");
      }
      if (pdruxal_dialog_request(handle_, buffer.data(), buffer.size()) != 0) faults.Add("a dialog nobody posted");
      pdruxal_info_record info;
      pdruxal_info(handle_, &info);
      if (info.running != 1) faults.Add("not running before the shutdown");
    }
    const int stopped = pdruxal_shutdown(handle_, 5000);
    if (stopped != 0) faults.Add(std::string("shutdown: ") + pdruxal_error(handle_));
    shut_down = true;
    // The calls that stay valid after the stop still answer.
    pdruxal_info_record info;
    pdruxal_info(handle_, &info);
    if (info.running != 0) faults.Add("running after the shutdown");
    if (pdruxal_copy_machine_state_json(handle_, 0, buffer.data(), buffer.size()) <= 0) {
      faults.Add("no state document after the shutdown");
    }
    if (pdruxal_input(handle_, 0x41, 1) != 0) faults.Add("key refused after the shutdown");
  });
  // Bounded: a call that hangs fails the test instead of the run.
  const bool fed = Within([&] { return shut_down.load(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the puller goes on past the stop
  stop_pulling = true;
  if (!fed) {
    puller.detach();
    feeder.detach();
    handle_ = nullptr;
    FAIL() << "the host threads did not finish: " << faults.Text();
  }
  puller.join();
  feeder.join();
  EXPECT_EQ(faults.Text(), "");
  EXPECT_GT(frames_seen.load(), 1) << "the frames stopped at the first";
  EXPECT_GT(documents_read.load(), 0);
  pdruxal_destroy(handle_);
  handle_ = nullptr;
  EXPECT_EQ(PDRuxalTez::LiveSession(), nullptr);
}

// A host that reads everything from inside each log line it gets, on whichever engine thread
// gave it, while a real game runs: no call waits for the game there, so the game runs to its end.
struct ReadingHost {
  pdruxal_session *handle = nullptr;
  std::atomic<int> lines{0};
  std::atomic<int> documents{0};
  Faults *faults = nullptr;
  static void Callback(void *user, int32_t, const char *) {
    auto *host = static_cast<ReadingHost *>(user);
    if (host->handle == nullptr) return;
    host->lines.fetch_add(1);
    static thread_local std::vector<char> buffer(1 << 20);
    const int length = pdruxal_copy_machine_state_json(host->handle, 0, buffer.data(), buffer.size());
    if (length > 0 && nlohmann::json::accept(std::string(buffer.data(), static_cast<std::size_t>(length)))) {
      host->documents.fetch_add(1);
    } else {
      host->faults->Add("state document in a log line: " + std::to_string(length));
    }
    int width = 0, height = 0, stride = 0;
    std::uint64_t sequence = 0;
    pdruxal_frame(host->handle, &width, &height, &stride, &sequence);
    pdruxal_info_record info;
    pdruxal_info(host->handle, &info);
    auto diagnostics = std::make_unique<pdruxal_diagnostics_record>();
    pdruxal_diagnostics(host->handle, diagnostics.get());
    std::uint64_t layout = 0;
    if (pdruxal_copy_text_layout_json(host->handle, &layout, buffer.data(), buffer.size()) < 0) {
      host->faults->Add("layout copy in a log line failed");
    }
    if (pdruxal_start(host->handle) != -1) host->faults->Add("a start in a log line did not fail");
    pdruxal_error(host->handle);
  }
};

TEST(HostMisuseGame, EveryReadFromInsideTheLogLinesOfARunningGameAnswersAndTheGameEnds) {
  host_test::Roots roots;
  std::filesystem::copy(std::string(RUXAL_BUILT_GAMES) + "/sample", roots.game,
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  Faults faults;
  ReadingHost host;
  host.faults = &faults;
  pdruxal_config config = roots.Config();
  config.canvas_width = 320;
  config.canvas_height = 240;
  pdruxal_session *handle = pdruxal_create(&config, &ReadingHost::Callback, &host);
  ASSERT_NE(handle, nullptr) << pdruxal_error(nullptr);
  host.handle = handle;
  std::atomic<int> started{1}, stopped{1};
  std::atomic<bool> done{false};
  std::thread run([&] {
    started = pdruxal_start(handle);
    pdruxal_info_record info{};
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    do {
      pdruxal_info(handle, &info);
      std::this_thread::yield();
    } while (info.running != 0 && std::chrono::steady_clock::now() < limit);
    stopped = pdruxal_shutdown(handle, 5000);
    done = true;
  });
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(40);
  while (!done.load() && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (!done.load()) {
    run.detach();
    FAIL() << "the host's calls did not return (" << host.lines.load() << " log lines)";
  }
  run.join();
  EXPECT_EQ(started.load(), 0) << pdruxal_error(handle);
  EXPECT_EQ(stopped.load(), 0) << pdruxal_error(handle);
  EXPECT_EQ(faults.Text(), "");
  EXPECT_GT(host.lines.load(), 0);
  EXPECT_EQ(host.documents.load(), host.lines.load());
  pdruxal_info_record info;
  pdruxal_info(handle, &info);
  EXPECT_EQ(info.exitCode, 0);
  pdruxal_destroy(handle);
  EXPECT_EQ(PDRuxalTez::LiveSession(), nullptr);
}

// A host that goes on using a handle it destroyed: every entry answers as for a null handle, the
// error text says the handle is gone, and a second destroy does nothing.
TEST_F(HostMisuse, CallsWithADestroyedHandleAnswerAsForANullOne) {
  ASSERT_NO_FATAL_FAILURE(Create());
  ASSERT_EQ(pdruxal_start(handle_), 0);
  pdruxal_session *stale = handle_;
  pdruxal_destroy(handle_);
  handle_ = nullptr;
  ASSERT_EQ(PDRuxalTez::LiveSession(), nullptr);

  pdruxal_destroy(stale);
  EXPECT_STREQ(pdruxal_error(stale), "Not a live RuxalTez session: the handle was destroyed");
  EXPECT_EQ(pdruxal_start(stale), -1);
  EXPECT_EQ(pdruxal_shutdown(stale, 0), -1);
  EXPECT_EQ(pdruxal_set_custom_font(stale, "/f.ttf", 0, nullptr), -1);
  EXPECT_EQ(pdruxal_set_text_scale(stale, 1.5f), -1);
  EXPECT_EQ(pdruxal_input(stale, 0x41, 1), -1);
  EXPECT_EQ(pdruxal_command(stale, 0, 0), -1);
  pdruxal_pointer(stale, 1, 2);
  pdruxal_wheel(stale, 1);
  pdruxal_text(stale, "a");
  pdruxal_reset_input(stale);
  pdruxal_set_paused(stale, 1);
  int width = -1;
  std::uint64_t sequence = 9;
  EXPECT_EQ(pdruxal_frame(stale, &width, nullptr, nullptr, &sequence), nullptr);
  EXPECT_EQ(width, -1) << "out values untouched, as for a null handle";
  pdruxal_set_frame_rate_limit(stale, 30);
  pdruxal_frame_timing_stats timing;
  std::memset(&timing, 0x5a, sizeof timing);
  pdruxal_frame_timing(stale, &timing);
  EXPECT_EQ(timing.interval_count, 0u);
  std::int16_t audio[8];
  std::memset(audio, 0x5a, sizeof audio);
  pdruxal_mix_audio(stale, audio, 4);
  for (std::int16_t sample : audio) EXPECT_EQ(sample, 0);
  pdruxal_info_record info;
  std::memset(&info, 0x5a, sizeof info);
  pdruxal_info(stale, &info);
  EXPECT_EQ(info.running, 0x5a5a5a5a) << "a record is left as it was";
  auto diagnostics = std::make_unique<pdruxal_diagnostics_record>();
  pdruxal_diagnostics(stale, diagnostics.get());
  char buffer[4096];
  EXPECT_EQ(pdruxal_copy_machine_state_json(stale, 0, buffer, sizeof buffer), -1);
  EXPECT_EQ(pdruxal_flush(stale), -1);
  EXPECT_EQ(pdruxal_dialog_request(stale, buffer, sizeof buffer), 0);
  EXPECT_EQ(pdruxal_answer_dialog(stale, 1), -1);
  EXPECT_EQ(pdruxal_take_open_url(stale, buffer, sizeof buffer), 0);
  EXPECT_EQ(pdruxal_set_text_layout_tracking(stale, 1), -1);
  std::uint64_t layout = 7;
  EXPECT_EQ(pdruxal_copy_text_layout_json(stale, &layout, buffer, sizeof buffer), -1);

  // The process is free for the next game.
  ASSERT_NO_FATAL_FAILURE(Create());
  EXPECT_EQ(pdruxal_start(handle_), 0) << pdruxal_error(handle_);
}

// The same through the plug-in table: a destroyed instance is answered as a null one.
TEST_F(HostMisuse, SlotsWithADestroyedInstanceAnswerAsForANullOne) {
  const pd_android_engine_plugin *table = pd_android_engine_plugin_v1();
  const pd_plugin_create_params params = PluginParams();
  pd_plugin_instance *stale = table->create(&params, nullptr);
  ASSERT_NE(stale, nullptr);
  ASSERT_EQ(table->start(stale), 0) << table->last_error(stale);
  table->destroy(stale);
  ASSERT_EQ(PDRuxalTez::LiveSession(), nullptr);

  table->destroy(stale);
  EXPECT_STREQ(table->last_error(stale), "Not a live RuxalTez instance: the handle was destroyed");
  EXPECT_EQ(table->start(stale), -1);
  EXPECT_EQ(table->poll_host_requests(stale), -1);
  table->lifecycle_notice(stale, 2);
  EXPECT_EQ(table->flush(stale), -1);
  table->stop(stale);
  pd_plugin_frame frame;
  std::memset(&frame, 0x5a, sizeof frame);
  EXPECT_EQ(table->acquire_frame(stale, &frame), 0);
  EXPECT_EQ(frame.pixels, nullptr);
  std::int16_t audio[8];
  std::memset(audio, 0x5a, sizeof audio);
  table->mix_audio(stale, audio, nullptr, 4);
  for (std::int16_t sample : audio) EXPECT_EQ(sample, 0);
  const pd_plugin_input_record record{0, 0, 0, 1.0f, 2.0f, 0.0f};
  table->input_record(stale, &record);
  table->key_or_text(stale, "a");
  table->release_all_input(stale);
  EXPECT_EQ(table->command(stale, 0, 0), -1);
  EXPECT_EQ(table->display_settings(stale, 0, 0, 30, 1.0f), -1);
  EXPECT_EQ(table->answer_dialog(stale, nullptr, 1, nullptr), -1);
  std::uint64_t count = 5;
  char name[64], text[64], buffer[4096];
  EXPECT_EQ(table->diagnostics(stale, &count, name, sizeof name, text, sizeof text), 0);
  pd_plugin_frame_timing timing;
  table->frame_timing(stale, &timing);
  EXPECT_EQ(timing.running, 0);
  EXPECT_EQ(table->copy_summary_json(stale, buffer, sizeof buffer), -1);
  int width = 0, height = 0;
  EXPECT_EQ(table->copy_frame_pixels(stale, buffer, sizeof buffer, &width, &height), -1);
  EXPECT_EQ(table->set_option(stale, "mute_audio", "1"), -1);
  std::uint64_t sequence = 0;
  EXPECT_EQ(pd_android_copy_text_layout_v1(stale, &sequence, buffer, sizeof buffer), -1);

  pd_plugin_instance *next = table->create(&params, nullptr);
  ASSERT_NE(next, nullptr) << "the process is free for the next game";
  table->destroy(next);
}

// A host that destroys the session from a log line on a game thread, then again from its own
// thread while the game is still stopping: the second destroy is the first one, and the session
// goes once, when its game has ended.
TEST_F(HostMisuse, ASecondDestroyWhileTheFirstWaitsForTheGameAddsNothing) {
  struct Host {
    pdruxal_session *handle = nullptr;
    std::atomic<bool> destroyed{false};
    static void Log(void *user, int32_t, const char *text) {
      auto *host = static_cast<Host *>(user);
      if (host->destroyed.load() || std::strcmp(text, fake_engine::kHostLine) != 0) return;
      host->destroyed = true;
      pdruxal_destroy(host->handle);
    }
  } host;
  fake_engine::State &game = fake_engine::Get();
  game.quit_ends_game = false;
  game.ignore_stop = true;  // it ends only when the test says so
  ASSERT_NO_FATAL_FAILURE(Create(&Host::Log, &host));
  host.handle = handle_;
  handle_ = nullptr;  // the host's destroys own it
  ASSERT_EQ(pdruxal_start(host.handle), 0);
  // The line comes once the start has answered (a destroy during the start is the start's to
  // carry out); a thread inside the session's log callback counts as one of the game's.
  std::thread line([&] { session_->Log(0, fake_engine::kHostLine); });
  line.join();
  ASSERT_TRUE(host.destroyed.load());

  std::atomic<bool> returned{false};
  std::thread second([&] {
    pdruxal_destroy(host.handle);
    returned = true;
  });
  const bool at_once = Within([&] { return returned.load(); }, std::chrono::milliseconds(1000));
  game.end_game = true;
  second.join();
  EXPECT_TRUE(at_once) << "the second destroy waited for the game";
  EXPECT_TRUE(Within([] { return PDRuxalTez::LiveSession() == nullptr; })) << "the session outlived its game";
}

// Two host threads destroy a running session at once: one stops the game and frees the session,
// the other adds nothing, and both return.
TEST_F(HostMisuse, TwoThreadsDestroyingTheSessionAtOnceFreeItOnce) {
  fake_engine::State &game = fake_engine::Get();
  game.quit_ends_game = false;
  game.ignore_stop = true;
  ASSERT_NO_FATAL_FAILURE(Create());
  ASSERT_EQ(pdruxal_start(handle_), 0);
  ASSERT_TRUE(Within([&] { return game.runner_started.load(); }));
  pdruxal_session *handle = handle_;
  handle_ = nullptr;
  std::atomic<int> returned{0};
  std::thread first([&] {
    pdruxal_destroy(handle);
    returned.fetch_add(1);
  });
  std::thread second([&] {
    pdruxal_destroy(handle);
    returned.fetch_add(1);
  });
  ASSERT_TRUE(Within([&] { return session_->stop_requested.load() != 0; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // both destroys are in now
  game.end_game = true;
  first.join();
  second.join();
  EXPECT_EQ(returned.load(), 2);
  EXPECT_EQ(PDRuxalTez::LiveSession(), nullptr);
}

// The same two host threads through the plug-in table: frames and audio on one; input, polls
// and the summary and text-layout documents on the other; then the stop and the destroy.
TEST_F(HostMisuse, ConcurrentPluginFrameAudioAndInputSlotsThenStopAndDestroy) {
  const pd_android_engine_plugin *table = pd_android_engine_plugin_v1();
  const pd_plugin_create_params params = PluginParams();
  pd_plugin_instance *instance = table->create(&params, nullptr);
  ASSERT_NE(instance, nullptr);
  ASSERT_EQ(table->start(instance), 0) << table->last_error(instance);

  Faults faults;
  std::atomic<bool> stop_pulling{false}, stopped{false};
  std::atomic<int> frames_seen{0}, summaries{0};
  std::thread puller([&] {
    std::uint64_t last = 0;
    std::vector<std::int16_t> audio(2 * 256);
    std::vector<std::uint8_t> pixels(64 * 48 * 4);
    while (!stop_pulling.load()) {
      pd_plugin_frame frame;
      const int got = table->acquire_frame(instance, &frame);
      if (got != 0) {
        if (frame.width != 64 || frame.height != 48 || frame.stride != 256 || frame.format != 1) {
          faults.Add("frame record " + std::to_string(frame.width) + "x" + std::to_string(frame.height));
        }
        if (frame.sequence < last) faults.Add("frame sequence went back");
        if (frame.sequence > last) frames_seen.fetch_add(1);
        last = frame.sequence;
      }
      int width = 0, height = 0;
      const int copied = table->copy_frame_pixels(instance, pixels.data(), pixels.size(), &width, &height);
      if (copied > 0 && (width != 64 || height != 48)) faults.Add("copied frame size");
      table->mix_audio(instance, audio.data(), nullptr, 256);
      if (stopped.load() && std::any_of(audio.begin(), audio.end(), [](std::int16_t v) { return v != 0; })) {
        faults.Add("audio after the stop is not silence");
      }
      pd_plugin_frame_timing timing;
      table->frame_timing(instance, &timing);
      if (timing.size != 72) faults.Add("timing record size");
    }
  });
  std::thread feeder([&] {
    std::vector<char> buffer(1 << 20);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    for (int round = 0; std::chrono::steady_clock::now() < until; ++round) {
      const pd_plugin_input_record move{0, 0, 0, float(round % 64), float(round % 48), 0.0f};
      table->input_record(instance, &move);
      table->key_or_text(instance, "a");
      if (round % 50 == 0) table->release_all_input(instance);
      if (table->command(instance, round % 4, round & 1) != 0) faults.Add("command refused");
      if (table->poll_host_requests(instance) != 1) faults.Add("the game is not running before the stop");
      const int length = table->copy_summary_json(instance, buffer.data(), buffer.size());
      if (length <= 0 || !nlohmann::json::accept(std::string(buffer.data(), static_cast<std::size_t>(length)))) {
        faults.Add("summary: " + std::to_string(length));
      } else {
        summaries.fetch_add(1);
      }
      std::uint64_t sequence = 0;
      if (pd_android_copy_text_layout_v1(instance, &sequence, buffer.data(), buffer.size()) < 0) {
        faults.Add("layout copy failed");
      }
      std::uint64_t count = 0;
      char name[64], text[256];
      table->diagnostics(instance, &count, name, sizeof name, text, sizeof text);
    }
    table->stop(instance);
    stopped = true;
    if (table->poll_host_requests(instance) == 1) faults.Add("still running after the stop");
    if (table->copy_summary_json(instance, buffer.data(), buffer.size()) <= 0) faults.Add("no summary after the stop");
  });
  const bool fed = Within([&] { return stopped.load(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the puller goes on past the stop
  stop_pulling = true;
  if (!fed) {
    puller.detach();
    feeder.detach();
    FAIL() << "the host threads did not finish: " << faults.Text();
  }
  puller.join();
  feeder.join();
  EXPECT_EQ(faults.Text(), "");
  EXPECT_GT(frames_seen.load(), 1);
  EXPECT_GT(summaries.load(), 0);
  table->destroy(instance);
  EXPECT_EQ(PDRuxalTez::LiveSession(), nullptr);
}

// A plug-in host that calls the table again from inside the events a poll gives it: a poll
// within the poll, the frame and summary reads, a second start, and the stop. Every call
// answers, and the outer poll goes on with the stopped game.
TEST_F(HostMisuse, SlotsCalledFromInsideAPollsEventsAnswerAndTheStopHolds) {
  struct Host {
    const pd_android_engine_plugin *table = pd_android_engine_plugin_v1();
    pd_plugin_instance *instance = nullptr;
    std::vector<std::string> events;
    std::vector<std::string> faults;
    int depth = 0;
    static void Event(void *user, const char *name, const char *) {
      auto *host = static_cast<Host *>(user);
      host->events.emplace_back(name);
      if (host->depth != 0 || host->events.size() != 1) return;
      ++host->depth;
      const pd_android_engine_plugin *t = host->table;
      pd_plugin_frame frame;
      t->acquire_frame(host->instance, &frame);
      std::vector<char> buffer(1 << 20);
      if (t->copy_summary_json(host->instance, buffer.data(), buffer.size()) <= 0) host->faults.push_back("summary");
      if (t->poll_host_requests(host->instance) != 1) host->faults.push_back("inner poll");
      if (t->start(host->instance) != -1) host->faults.push_back("second start");
      if (std::string(t->last_error(host->instance)) != "The game already started") host->faults.push_back("start text");
      if (t->answer_dialog(host->instance, nullptr, 1, nullptr) != -1) host->faults.push_back("an answer nobody asked");
      t->stop(host->instance);
      --host->depth;
    }
  } host;
  const pd_plugin_create_params params = PluginParams();
  pd_plugin_host_callbacks callbacks{};
  callbacks.user = &host;
  callbacks.event = &Host::Event;
  host.instance = host.table->create(&params, &callbacks);
  ASSERT_NE(host.instance, nullptr);
  ASSERT_EQ(host.table->start(host.instance), 0) << host.table->last_error(host.instance);
  EXPECT_EQ(host.table->poll_host_requests(host.instance), 1) << "it read the game running before its events";
  EXPECT_EQ(host.faults, std::vector<std::string>{});
  EXPECT_NE(host.table->poll_host_requests(host.instance), 1) << "the stop from the event holds";
  const std::size_t seen = host.events.size();
  EXPECT_LE(seen, 6u) << "each state is told once";
  host.table->destroy(host.instance);
  EXPECT_EQ(PDRuxalTez::LiveSession(), nullptr);
}

// A plug-in host destroys an instance whose game does not stop (the instance is kept, silent,
// since the stuck game still logs through it), and then destroys it again: the instance stays,
// and the game's last line when it does end reaches nothing freed.
TEST_F(HostMisuse, ASecondDestroyOfAnInstanceWhoseGameDidNotStopKeepsItForTheGame) {
  struct Host {
    std::atomic<int> lines{0};
    static void Log(void *user, int32_t, const char *, const char *) { static_cast<Host *>(user)->lines.fetch_add(1); }
  } host;
  fake_engine::State &game = fake_engine::Get();
  game.quit_ends_game = false;
  game.ignore_stop = true;
  game.exit_code = 3;  // its end logs an error line
  const pd_android_engine_plugin *table = pd_android_engine_plugin_v1();
  const pd_plugin_create_params params = PluginParams();
  pd_plugin_host_callbacks callbacks{};
  callbacks.user = &host;
  callbacks.log = &Host::Log;
  pd_plugin_instance *instance = table->create(&params, &callbacks);
  ASSERT_NE(instance, nullptr);
  ASSERT_EQ(table->start(instance), 0) << table->last_error(instance);
  ASSERT_TRUE(Within([&] { return game.runner_started.load(); }));
  EngineSession *session = PDRuxalTez::LiveSession();
  table->destroy(instance);  // waits 5 s, then keeps both
  ASSERT_EQ(PDRuxalTez::LiveSession(), session);
  table->destroy(instance);
  EXPECT_EQ(PDRuxalTez::PluginInstance::From(instance)->session, nullptr) << "the instance is still there";
  const int lines = host.lines.load();
  game.end_game = true;
  ASSERT_TRUE(Within([&] {
    std::lock_guard<std::mutex> lock(session->mutex);
    return session->sdl_thread_finished;
  }));
  EXPECT_EQ(host.lines.load(), lines) << "the host heard from a destroyed instance";
  // Only a new process lifts the restart; this one frees what its game no longer uses.
  {
    std::lock_guard<std::mutex> lock(PDRuxalTez::CreationLock());
    PDRuxalTez::RestartRequiredSlot() = false;
  }
  pdruxal_destroy(session->Handle());
  delete PDRuxalTez::PluginInstance::From(instance);
}

// A host that destroys the session from a log line and reads the error text there keeps a text
// that outlives the session, which goes when the entry that gave the line returns.
TEST_F(HostMisuse, AnErrorTextReadAfterTheDestroyInACallbackOutlivesTheSession) {
  struct Host {
    pdruxal_session *handle = nullptr;
    const char *text = nullptr;
    static void Log(void *user, int32_t, const char *) {
      auto *host = static_cast<Host *>(user);
      if (host->text != nullptr) return;
      pdruxal_destroy(host->handle);
      host->text = pdruxal_error(host->handle);
    }
  } host;
  ASSERT_NO_FATAL_FAILURE(Create(&Host::Log, &host));
  host.handle = handle_;
  handle_ = nullptr;
  EXPECT_EQ(pdruxal_command(host.handle, 9, 0), -1);
  {
    std::lock_guard<std::mutex> lock(session_->mutex);
    session_->input_queue.resize(PDRuxalTez::kInputQueueLimit);
  }
  pdruxal_input(host.handle, 0x41, 1);  // the full queue's warning reaches the host
  ASSERT_EQ(PDRuxalTez::LiveSession(), nullptr);
  ASSERT_NE(host.text, nullptr);
  EXPECT_STREQ(host.text, "Unknown command 9");
}

// The same through the plug-in table: the text read in an event after the destroy outlives the
// instance, which goes when the poll returns.
TEST_F(HostMisuse, ALastErrorReadAfterTheDestroyInAnEventOutlivesTheInstance) {
  struct Host {
    const pd_android_engine_plugin *table = pd_android_engine_plugin_v1();
    pd_plugin_instance *instance = nullptr;
    const char *text = nullptr;
    static void Event(void *user, const char *, const char *) {
      auto *host = static_cast<Host *>(user);
      if (host->text != nullptr) return;
      host->table->destroy(host->instance);
      host->text = host->table->last_error(host->instance);
    }
  } host;
  const pd_plugin_create_params params = PluginParams();
  pd_plugin_host_callbacks callbacks{};
  callbacks.user = &host;
  callbacks.event = &Host::Event;
  host.instance = host.table->create(&params, &callbacks);
  ASSERT_NE(host.instance, nullptr);
  EXPECT_EQ(host.table->command(host.instance, 9, 0), -1);
  host.table->poll_host_requests(host.instance);
  ASSERT_EQ(PDRuxalTez::LiveSession(), nullptr);
  ASSERT_NE(host.text, nullptr);
  EXPECT_STREQ(host.text, "Unknown command 9");
}

}  // namespace
