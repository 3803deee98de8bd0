// A host that calls the C interface and the plug-in table out of order, from inside the
// callbacks it gets, and from two threads at once: every call answers as documented and the
// calls that remain valid still work.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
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
  // Waits, at most ten seconds, for the condition; false when it never came.
  static bool Within(const std::function<bool()> &ready) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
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
  pd_plugin_create_params params{};
  params.game_root = roots_.game.c_str();
  params.save_root = roots_.save.c_str();
  params.cache_root = roots_.cache.c_str();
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

}  // namespace
