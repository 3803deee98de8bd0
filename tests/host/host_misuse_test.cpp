// A host that calls the C interface and the plug-in table out of order, from inside the
// callbacks it gets, and from two threads at once: every call answers as documented and the
// calls that remain valid still work.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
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

}  // namespace
