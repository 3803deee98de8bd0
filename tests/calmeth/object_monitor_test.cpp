/*
 * Drives one object's monitor from several contexts and threads and checks who holds it, who waits
 * and what each call returns. Ownership is counted per context, so each thread brings its own.
 * Enter and wait answer 0 on success and 2 when their context was stopped; wait also answers 1
 * when refused with an exception and 4 when its time ran out. Tests with threads first wait for
 * the expected waiter list, then act, so the order of events is fixed without sleeping.
 */
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "calmeth_fixture.h"
#include "system/thread/system_locks.h"
#include "tests/system/fake_clock.h"

namespace {

using Calmeth::CMContext;
using Calmeth::CMMonitorOwner;
using Calmeth::CMObject;
using CalmethTest::ProbeLog;
using CalmethTest::ProbeValue;

class ObjectMonitor : public CalmethTest::CalmethTestBase {
 protected:
  ObjectMonitor() : clock_(5000000), object_(Calmeth::kKindOther, nullptr, &log_) {}
  // The process-wide locks the monitors take, made for these tests when nothing else made them
  // and given back once the last of them, and every machine it made, is gone.
  static void SetUpTestSuite() {
    // Locks that already exist belong to someone else, so they are neither made again here nor
    // destroyed at the end.
    if (SSystem::ReferenceLock != nullptr) return;
    SSystem::CreateSystemLocks();
    madeLocks_ = true;
  }
  static void TearDownTestSuite() {
    if (!madeLocks_) return;
    SSystem::DestroySystemLocks();
    madeLocks_ = false;
  }
  // Static because the suite's setup and teardown run without a fixture object.
  static inline bool madeLocks_ = false;

  // One character per waiting thread: 0 waits to enter the monitor, 1 waits to be notified.
  std::string Kinds() {
    SSystem::SString kinds = CMObject::MonitorWaiterKinds(&object_);
    SSystem::SByteArray bytes;
    const char *text = kinds.GetUTF8(bytes);
    return text != nullptr ? text : "";
  }
  // Bounded: the other threads reach the state in far less than the deadline.
  bool WaitForKinds(const std::string &expected) {
    // Real time, not clock_, which moves on with each read and would use up the deadline at once.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Kinds() != expected) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::yield();
    }
    return true;
  }
  // The caller deletes the context, after joining the thread that uses it.
  CMContext *NewContext() { return new CMContext(machine_, nullptr); }

  ruxal_test::FakeClock clock_;  // 5 ms per read: timed waits end without sleeping
  ProbeLog log_;
  // Declared after log_, whose address it takes, so it is built later and destroyed earlier.
  ProbeValue object_;
};

TEST_F(ObjectMonitor, ReenteringCountsAndOnlyTheLastExitReleases) {
  CMMonitorOwner record;
  ASSERT_EQ(CMObject::MonitorEnter(&object_, &record, ctx_), 0);
  ASSERT_EQ(CMObject::MonitorEnter(&object_, &record, ctx_), 0);
  // The context is what identifies the holder. Exiting with the record returns false and leaves
  // the count at 2, so the next exit brings it to 1.
  EXPECT_FALSE(CMObject::MonitorExit(&object_, &record));  // not the key
  EXPECT_FALSE(CMObject::MonitorExit(&object_, ctx_));
  EXPECT_EQ(CMObject::MonitorHoldCount(&object_, ctx_), 1);
  EXPECT_TRUE(CMObject::MonitorExit(&object_, ctx_));
  EXPECT_EQ(CMObject::MonitorHoldCount(&object_, ctx_), 0);
  EXPECT_FALSE(CMObject::MonitorExit(&object_, ctx_));
}

// Waiting gives up all three entries at once and must restore all three, or the caller's later
// exits would no longer match its enters.
TEST_F(ObjectMonitor, AnUnnotifiedWaitTimesOutHoldingTheSameCountAgain) {
  CMMonitorOwner record;
  for (int i = 0; i < 3; ++i) ASSERT_EQ(CMObject::MonitorEnter(&object_, &record, ctx_), 0);
  EXPECT_EQ(CMObject::MonitorWait(&object_, ctx_, 50), 4);
  EXPECT_EQ(CMObject::MonitorHoldCount(&object_, ctx_), 3);
  EXPECT_EQ(Kinds(), "");
  EXPECT_EQ(CMObject::MonitorWait(&object_, ctx_, 250), 4);  // sliced
  EXPECT_EQ(CMObject::MonitorHoldCount(&object_, ctx_), 3);
}

TEST_F(ObjectMonitor, WaitingNeedsTheMonitorAndATimeThatIsNotNegative) {
  EXPECT_EQ(CMObject::MonitorWait(&object_, ctx_, 0), 1);
  EXPECT_EQ(PendingMessage(), "オブジェクトモニタを所有していません");
  EXPECT_EQ(PendingClassName(), "IllegalMonitorStateException");
  // Cleared so that the second refusal is checked by its own message and class.
  ctx_->ClearPendingException();
  CMMonitorOwner record;
  ASSERT_EQ(CMObject::MonitorEnter(&object_, &record, ctx_), 0);
  EXPECT_EQ(CMObject::MonitorWait(&object_, ctx_, -1), 1);
  EXPECT_EQ(PendingMessage(), "タイムアウト時間が負数です");
  EXPECT_EQ(PendingClassName(), "IllegalArgumentException");
  EXPECT_EQ(CMObject::MonitorHoldCount(&object_, ctx_), 1);
}

TEST_F(ObjectMonitor, NotifyWakesOnlyTheNewestWaiter) {
  CMContext *older = NewContext();
  CMContext *newer = NewContext();
  CMContext *entering = NewContext();
  // -1 means the call has not returned yet.
  std::atomic<int> olderResult{-1}, newerResult{-1}, enteredResult{-1};
  auto waiter = [this](CMContext *ctx, std::atomic<int> *result) {
    CMMonitorOwner record;
    if (CMObject::MonitorEnter(&object_, &record, ctx) != 0) return;
    // Time 0 sets no limit; the wait ends by a notification or a stop.
    result->store(CMObject::MonitorWait(&object_, ctx, 0));
    CMObject::MonitorExit(&object_, ctx);
  };
  std::thread first(waiter, older, &olderResult);
  // The second thread starts only once the first is seen waiting, which settles which one is
  // newer.
  ASSERT_TRUE(WaitForKinds("1"));
  std::thread second(waiter, newer, &newerResult);
  ASSERT_TRUE(WaitForKinds("11"));

  CMMonitorOwner record;
  // Succeeds at once although both threads entered before, because waiting released the monitor.
  ASSERT_EQ(CMObject::MonitorEnter(&object_, &record, ctx_), 0);
  std::thread third([&] {
    CMMonitorOwner own;
    enteredResult.store(CMObject::MonitorEnter(&object_, &own, entering));
    CMObject::MonitorExit(&object_, entering);
  });
  ASSERT_TRUE(WaitForKinds("011"));

  CMObject::MonitorNotify(&object_);
  // The newer waiter now waits to take the monitor back; the older one still waits.
  ASSERT_TRUE(WaitForKinds("001"));
  // A notified waiter cannot return while this thread still holds the monitor; it has only moved
  // from waiting for a notification to waiting to enter.
  EXPECT_EQ(newerResult.load(), -1);
  EXPECT_EQ(enteredResult.load(), -1);

  EXPECT_TRUE(CMObject::MonitorExit(&object_, ctx_));
  second.join();
  third.join();
  EXPECT_EQ(newerResult.load(), 0);
  EXPECT_EQ(enteredResult.load(), 0);
  EXPECT_EQ(olderResult.load(), -1);
  EXPECT_EQ(Kinds(), "1");

  // Called without holding the monitor, which notifying does not require.
  CMObject::MonitorNotifyAll(&object_);
  first.join();
  EXPECT_EQ(olderResult.load(), 0);
  EXPECT_EQ(Kinds(), "");
  for (CMContext *ctx : {older, newer, entering}) delete ctx;
}

TEST_F(ObjectMonitor, AStoppedContextGivesUpWaitingToEnter) {
  CMContext *stopped = NewContext();
  CMMonitorOwner record;
  ASSERT_EQ(CMObject::MonitorEnter(&object_, &record, ctx_), 0);
  std::atomic<int> result{-1};
  std::thread entering([&] {
    CMMonitorOwner own;
    result.store(CMObject::MonitorEnter(&object_, &own, stopped));
  });
  // The stop must arrive while the thread is already blocked, so its place in the list is awaited
  // first.
  ASSERT_TRUE(WaitForKinds("0"));
  stopped->SetCompletionCode(1);
  entering.join();
  EXPECT_EQ(result.load(), 2);
  // Giving up also removes the thread from the waiter list, and the holder's count stays
  // untouched.
  EXPECT_EQ(Kinds(), "");
  EXPECT_EQ(CMObject::MonitorHoldCount(&object_, ctx_), 1);
  delete stopped;
}

// Unlike a stopped enter, a stopped wait returns 2 with the monitor held again, so the caller must
// still exit it.
TEST_F(ObjectMonitor, AStoppedWaiterTakesTheMonitorBackBeforeItReturns) {
  CMContext *stopped = NewContext();
  std::atomic<int> result{-1};
  std::atomic<int> heldAfter{0};
  std::thread waiting([&] {
    CMMonitorOwner own;
    if (CMObject::MonitorEnter(&object_, &own, stopped) != 0) return;
    result.store(CMObject::MonitorWait(&object_, stopped, 0));
    heldAfter.store(CMObject::MonitorHoldCount(&object_, stopped));
    CMObject::MonitorExit(&object_, stopped);
  });
  ASSERT_TRUE(WaitForKinds("1"));
  stopped->SetCompletionCode(1);
  waiting.join();
  EXPECT_EQ(result.load(), 2);
  EXPECT_EQ(heldAfter.load(), 1);
  delete stopped;
}

}  // namespace
