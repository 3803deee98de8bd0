// The census of script threads that the runtime's end stops and waits for.
#include "system/thread/script_thread_census.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "system/memory/script_limits.h"
#include "tests/system/fake_clock.h"

namespace {

// A script thread standing in for any language's: it runs until asked to stop, then leaves.
struct Worker {
  std::atomic<bool> stopAsked{false};
  std::atomic<int> stopCalls{0};
  uint64_t place = 0;
  std::thread thread;
  Worker *begunWhenStopped = nullptr;  // started by this one's way out, as a body may

  static void Stop(void *data) {
    auto *self = static_cast<Worker *>(data);
    self->stopCalls.fetch_add(1);
    self->stopAsked.store(true);
  }
  void Start() {
    place = SSystem::EnterScriptThread(&Stop, this);
    thread = std::thread([this] {
      while (!stopAsked.load()) std::this_thread::yield();
      if (begunWhenStopped != nullptr) begunWhenStopped->Start();
      SSystem::LeaveScriptThread(place);
    });
  }
  ~Worker() {
    if (thread.joinable()) thread.join();
  }
};

TEST(ScriptThreadCensus, TheEndAsksEveryThreadAlsoOneBegunWhileStoppingAndWaitsForThemAll) {
  Worker late, first, second;
  first.begunWhenStopped = &late;
  first.Start();
  second.Start();
  EXPECT_EQ(SSystem::LiveScriptThreadCount(), 2u);

  EXPECT_TRUE(SSystem::StopAndAwaitScriptThreads(60000));
  EXPECT_EQ(SSystem::LiveScriptThreadCount(), 0u);
  EXPECT_GE(late.stopCalls.load(), 1);
  EXPECT_GE(second.stopCalls.load(), 1);
  // The stop it asked for is taken back once none is left.
  EXPECT_FALSE(SSystem::IsScriptStopRequested());
}

TEST(ScriptThreadCensus, AThreadThatDoesNotEndIsReportedAtTheLimitAndTheStopStays) {
  ruxal_test::FakeClock clock(1000000000);  // a second at every reading
  const uint64_t stuck = SSystem::EnterScriptThread(nullptr, nullptr);
  EXPECT_FALSE(SSystem::StopAndAwaitScriptThreads(5000));
  EXPECT_EQ(SSystem::LiveScriptThreadCount(), 1u);
  EXPECT_TRUE(SSystem::IsScriptStopRequested());
  SSystem::LeaveScriptThread(stuck);
  EXPECT_TRUE(SSystem::StopAndAwaitScriptThreads(5000));
  SSystem::ClearScriptStop();
}

}  // namespace
