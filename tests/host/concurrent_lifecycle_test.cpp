// Lifecycle calls a host makes on two threads at once, through the C interface, with the
// engine-service doubles.
#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "fake_engine.h"
#include "host/engine_services.h"
#include "host/engine_session.h"
#include "host/session_registry.h"
#include "host_test_support.h"

namespace {

// Every thread the process joins while watched, so that a test sees a thread joined twice
// (undefined: it may wait on whichever thread took over the handle).
std::atomic<bool> g_watching_joins{false};
std::mutex g_watched_joins_mutex;
std::vector<pthread_t> g_watched_joins;

}  // namespace

extern "C" int pthread_join(pthread_t thread, void **result) {
  using Join = int (*)(pthread_t, void **);
  static const Join next = reinterpret_cast<Join>(dlsym(RTLD_NEXT, "pthread_join"));
  if (g_watching_joins.load()) {
    std::lock_guard<std::mutex> lock(g_watched_joins_mutex);
    g_watched_joins.push_back(thread);
  }
  return next(thread, result);
}

namespace {

// A state read that stops where the document copies the mounted archives, until released: a
// call that is under way for as long as a test needs.
std::atomic<int> g_archive_copy{0};  // 1: the next copy waits; 2: it waits; 3: released
std::vector<std::string> HeldArchiveCopy() {
  int expected = 1;
  if (g_archive_copy.compare_exchange_strong(expected, 2)) {
    while (g_archive_copy.load() != 3) std::this_thread::yield();
  }
  return {};
}

class ConcurrentLifecycle : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_engine::Install();
    std::lock_guard<std::mutex> lock(g_watched_joins_mutex);
    g_watched_joins.clear();
  }
  void TearDown() override {
    g_watching_joins = false;
    fake_engine::Get().end_game = true;
    if (handle_ != nullptr) pdruxal_destroy(handle_);
    fake_engine::Uninstall();
  }
  std::size_t JoinsOf(pthread_t thread) {
    std::lock_guard<std::mutex> lock(g_watched_joins_mutex);
    std::size_t count = 0;
    for (pthread_t joined : g_watched_joins) count += pthread_equal(joined, thread) != 0 ? 1 : 0;
    return count;
  }
  std::int32_t CallsUnderWay() {
    std::lock_guard<std::mutex> lock(session_->call_mutex);
    return session_->calls;
  }

  void StartAGameThatStopsOnlyWhenTold() {
    fake_engine::State &game = fake_engine::Get();
    game.quit_ends_game = false;
    game.ignore_stop = true;
    pdruxal_config config = roots_.Config();
    config.canvas_width = 64;
    config.canvas_height = 48;
    handle_ = pdruxal_create(&config, nullptr, nullptr);
    ASSERT_NE(handle_, nullptr);
    session_ = PDRuxalTez::EngineSession::FromHandle(handle_);
    ASSERT_EQ(pdruxal_start(handle_), 0);
    while (!game.runner_started.load()) std::this_thread::yield();
  }

  host_test::Roots roots_;
  pdruxal_session *handle_ = nullptr;
  PDRuxalTez::EngineSession *session_ = nullptr;
};

// Both calls wait for a game that does not stop at once; when it ends, one joins the SDL thread
// and the other waits for that join, and both report the stop.
TEST_F(ConcurrentLifecycle, TwoShutdownsOnTwoThreadsJoinTheSdlThreadOnce) {
  fake_engine::State &game = fake_engine::Get();
  ASSERT_NO_FATAL_FAILURE(StartAGameThatStopsOnlyWhenTold());
  const pthread_t sdl_thread = session_->sdl_thread;
  g_watching_joins = true;

  std::atomic<int> results[2] = {{1}, {1}};
  std::thread first([&] { results[0] = pdruxal_shutdown(handle_, 60000); });
  std::thread second([&] { results[1] = pdruxal_shutdown(handle_, 60000); });
  while (CallsUnderWay() < 2) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // both wait for the game now
  game.end_game = true;
  // A second join of the thread may never return: give up on the calls rather than hang.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while ((results[0].load() == 1 || results[1].load() == 1) && std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (results[0].load() == 1 || results[1].load() == 1) {
    first.detach();
    second.detach();
    handle_ = nullptr;  // still in use by the call that did not return
    FAIL() << "a shutdown did not return; the SDL thread was joined " << JoinsOf(sdl_thread) << " times";
  }
  first.join();
  second.join();
  g_watching_joins = false;

  EXPECT_EQ(results[0].load(), 0);
  EXPECT_EQ(results[1].load(), 0);
  EXPECT_EQ(JoinsOf(sdl_thread), 1u);
}

// A destroy waits for the game to stop; a call begun on another thread meanwhile is under way
// when the stop is done, so the session goes only when that call ends, and the destroy returns.
TEST_F(ConcurrentLifecycle, ADestroyWhileAnotherThreadsCallBegunDuringTheStopLeavesItToThatCall) {
  fake_engine::State &game = fake_engine::Get();
  ASSERT_NO_FATAL_FAILURE(StartAGameThatStopsOnlyWhenTold());
  static PDRuxalTez::EngineServices services;
  services = PDRuxalTez::Services();
  services.copy_mounted_archives = HeldArchiveCopy;
  PDRuxalTez::SetEngineServices(&services);

  std::atomic<bool> destroyed{false};
  std::thread destroyer([&] {
    pdruxal_destroy(handle_);
    destroyed = true;
  });
  while (session_->stop_requested.load() == 0) std::this_thread::yield();
  g_archive_copy = 1;
  std::atomic<int> copied{0};
  std::thread reader([&] {
    char buffer[65536];
    copied = pdruxal_copy_machine_state_json(handle_, 0, buffer, sizeof buffer);
  });
  while (g_archive_copy.load() != 2) std::this_thread::yield();
  game.end_game = true;
  destroyer.join();
  EXPECT_TRUE(destroyed.load());
  EXPECT_EQ(PDRuxalTez::LiveSession(), session_) << "the session went under a call still under way";
  g_archive_copy = 3;
  reader.join();
  EXPECT_GT(copied.load(), 0);
  EXPECT_EQ(PDRuxalTez::LiveSession(), nullptr) << "the call's end destroys the session";
  handle_ = nullptr;
  fake_engine::Install();  // the services again
}

}  // namespace
