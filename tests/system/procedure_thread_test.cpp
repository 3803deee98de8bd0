/*
 * Checks who frees a synchronously posted procedure, how a thread object is started, waited for
 * and reused, and how the pool of stock threads grows and shrinks. The procedure tests count
 * begins, runs, ends and deletions in counters that outlive the objects, so a freed object never
 * has to be read. Gates hold threads at a known point, and polling waits for changes that no event
 * announces. Tests that borrow stock threads need the fixture, which supplies the reference lock;
 * the others run without it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "log_capture.h"
#include "system/platform/processor_count.h"
#include "system/thread/s_exception.h"
#include "system/thread/s_signal_event.h"
#include "system/thread/s_sync_procedure.h"
#include "system/thread/s_thread.h"
#include "system/thread/system_locks.h"

using namespace SSystem;

namespace {

// Spins (yielding, never sleeping) until the condition holds or 20 s have passed.
template <class Condition>
bool Eventually(Condition condition) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!condition()) {
    // The time limit turns a change that never comes into a failed expectation instead of a hang.
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

struct Counter : public SProcedure {
  std::atomic<int> begins{0}, runs{0}, ends{0};
  // Set only for a counter on the heap. Those on the stack leave it null, and their destructor
  // then counts nothing.
  int *deletes = nullptr;
  ~Counter() override {
    if (deletes) ++*deletes;
  }
  void OnBegin() override { ++begins; }
  void Execute() override { ++runs; }
  void OnEnd() override { ++ends; }
};

// Counts its own deletion.
class CountedSync : public SSyncProcedure {
 public:
  // The count lives with the test, because the object is already gone when the count is read.
  CountedSync(SProcedure *wrapped, std::atomic<int> *deletes)
      : SSyncProcedure(wrapped), deletes_(deletes) {}
  ~CountedSync() override { ++*deletes_; }

 private:
  std::atomic<int> *deletes_;
};

class ThreadFixture : public ::testing::Test {
 protected:
  void SetUp() override { ReferenceLock = new SCriticalSection; }
  void TearDown() override {
    // The threads are stopped before the lock is deleted, since a stock thread still at work could
    // otherwise use a freed lock.
    SThread::StopStockThreads();
    delete ReferenceLock;
    ReferenceLock = nullptr;
  }
};

}  // namespace

TEST(SSyncProcedureTest, PosterGaveUpSoTheExecutorFreesIt) {
  std::atomic<int> deletes{0};
  Counter work;
  auto *sync = new CountedSync(&work, &deletes);
  // Nothing has run yet, so a wait of zero times out at once and returns 4.
  EXPECT_EQ(sync->WaitForCompletion(0), 4);
  // The poster lets go first, and the object must survive this because the executor still has to
  // run it. Run then deletes it, so sync dangles once the thread is joined.
  sync->ReleaseByPoster();
  EXPECT_EQ(deletes, 0);
  std::thread([sync] { sync->Run(); }).join();
  EXPECT_EQ(deletes, 1);
  EXPECT_EQ(work.begins, 1);
  EXPECT_EQ(work.runs, 1);
  EXPECT_EQ(work.ends, 1);
}

TEST(SSyncProcedureTest, RanBeforeThePosterWaitedSoThePosterFreesIt) {
  std::atomic<int> deletes{0};
  Counter work;
  auto *sync = new CountedSync(&work, &deletes);
  std::thread([sync] { sync->Run(); }).join();
  // Finishing the run does not free the object while the poster still holds it. The poster can
  // therefore wait afterwards, gets 0 at once, and deletes it with its release.
  EXPECT_EQ(deletes, 0);
  EXPECT_EQ(sync->WaitForCompletion(-1), 0);
  sync->ReleaseByPoster();
  EXPECT_EQ(deletes, 1);
}

TEST(SSyncProcedureTest, TwoWaitersTheLastOneFreesItAndOwnedWorkGoesFirst) {
  std::atomic<int> deletes{0};
  int workDeletes = 0;
  auto *work = new Counter;
  work->deletes = &workDeletes;
  auto *sync = new CountedSync(work, &deletes);
  sync->SetOwnsWrapped(true);
  // With this set no poster calls ReleaseByPoster: the last waiter to leave deletes the object.
  sync->SetDeleteWhenDone(true);
  std::atomic<int> results{0};
  std::atomic<int> sawWorkDeleted{0};
  auto waiter = [&] {
    results += sync->WaitForCompletion(-1) == 0 ? 1 : 0;
    // By the time a waiter is released the owned work is gone.
    sawWorkDeleted += workDeletes == 1 ? 1 : 0;
  };
  std::thread a(waiter), b(waiter);
  // Both waiters must be counted before the run starts. Otherwise the first could leave as the
  // last one and free the object before the second had called it.
  ASSERT_TRUE(Eventually([&] { return sync->GetWaitingCount() == 2; }));
  std::thread executor([sync] { sync->Run(); });
  executor.join();
  a.join();
  b.join();
  EXPECT_EQ(results, 2);
  EXPECT_EQ(sawWorkDeleted, 2);
  EXPECT_EQ(workDeletes, 1);
  EXPECT_EQ(deletes, 1);
}

TEST(SSyncProcedureTest, RunTimeClass) {
  Counter work;
  SSyncProcedure sync(&work);
  EXPECT_STREQ(sync.GetClassName(), "SSyncProcedure");
  EXPECT_TRUE(sync.IsKindOf(&SProcedure::kClassRecord));
  // The cast yields the address of the requested base part, so the expected pointer is converted
  // to that base too.
  EXPECT_EQ(sync.DynamicCast(&SProcedure::kClassRecord), static_cast<SProcedure *>(&sync));
  EXPECT_EQ(sync.DynamicCast(&BSLObject::kClassRecord), static_cast<BSLObject *>(&sync));
  SException e(-1, L"Native custom dialog operation is not supported by the SDL backend");
  EXPECT_EQ(e.GetCode(), -1);
  EXPECT_EQ(e.GetMessage().Compare(L"Native custom dialog operation is not supported by the SDL backend"), 0);
  EXPECT_TRUE(SException(2, nullptr).GetMessage().IsNull());
  EXPECT_STREQ(e.GetClassName(), "SSystem::SException");
}

TEST(SThreadTest, BeginWaitEndAndBeginAgain) {
  SSignalEvent gate;
  struct Blocked : public SProcedure {
    SSignalEvent *gate;
    SThread *seen = nullptr;
    void Execute() override {
      seen = SThread::GetCurrentThread();
      gate->Wait(-1);
    }
  } work;
  work.gate = &gate;
  SThread thread;
  ASSERT_EQ(thread.BeginThread(&work), 0);
  // A second start is refused with 1 and leaves the running procedure alone, as the timed-out wait
  // on the next line shows.
  EXPECT_EQ(thread.BeginThread(&work), 1);  // still running
  EXPECT_EQ(thread.Wait(0), 4);
  EXPECT_TRUE(thread.IsRunning());
  // The gate has to open before the endless wait, because the procedure cannot return without it.
  gate.SetSignal();
  EXPECT_EQ(thread.Wait(-1), 0);
  EXPECT_GT(thread.GetEndFlag(), 0);
  EXPECT_FALSE(thread.IsRunning());
  EXPECT_EQ(work.seen, &thread);
  thread.EndThread();
  Counter again;
  ASSERT_EQ(thread.BeginThread(&again), 0);
  // EndThread returns only after the procedure has finished, so runs can be read right away.
  thread.EndThread();
  EXPECT_EQ(again.runs, 1);
  // The test's own thread was not started through SThread, so it has no current thread object.
  EXPECT_EQ(SThread::GetCurrentThread(), nullptr);
}

TEST(SThreadTest, LocalStorageIsPerThreadSortedAndExact) {
  int a = 1, b = 2, c = 3;
  // Setting returns the value it replaces, or null for a new name. Storing "alpha" again further
  // down therefore gives back &a.
  EXPECT_EQ(SThread::SetLocalStorage(L"beta", &b), nullptr);
  EXPECT_EQ(SThread::SetLocalStorage(L"alpha", &a), nullptr);
  EXPECT_EQ(SThread::SetLocalStorage(L"Alpha", &c), nullptr);  // case-sensitive
  EXPECT_EQ(SThread::SetLocalStorage(L"alpha", &c), &a);
  EXPECT_EQ(SThread::SetLocalStorage(nullptr, &b), nullptr);
  EXPECT_EQ(SThread::SetLocalStorage(L"", &a), &b);  // null is the empty name
  EXPECT_EQ(SThread::GetLocalStorage(L"beta"), &b);
  EXPECT_EQ(SThread::GetLocalStorage(L"bet"), nullptr);
  EXPECT_EQ(SThread::GetLocalStorage(L"Alpha"), &c);
  // A name beyond U+FFFF is stored as surrogate pairs and still finds its own entry, and
  // neither a prefix nor a longer name stands in for it.
  EXPECT_EQ(SThread::SetLocalStorage(L"key\U0001F600", &a), nullptr);
  EXPECT_EQ(SThread::SetLocalStorage(L"key\U0001F600", &b), &a);
  EXPECT_EQ(SThread::SetLocalStorage(L"key\U0001F600\U0001F600", &c), nullptr);
  EXPECT_EQ(SThread::GetLocalStorage(L"key\U0001F600"), &b);
  EXPECT_EQ(SThread::GetLocalStorage(L"key\U0001F600\U0001F600"), &c);
  EXPECT_EQ(SThread::GetLocalStorage(L"key"), nullptr);
  EXPECT_EQ(SThread::GetLocalStorage(L"key\U0001F601"), nullptr);
  // Starts out non-null, so the null seen after the join must come from the other thread's lookup.
  void *other = &a;
  std::thread([&] { other = SThread::GetLocalStorage(L"beta"); }).join();
  EXPECT_EQ(other, nullptr);
  // A thread started by SThread frees its table when its procedure returns.
  struct Setter : public SProcedure {
    // Starts as an address that is neither null nor the setter, so the check can tell a skipped
    // OnEnd from a lookup that failed. Finding the setter there shows that the table still exists
    // during OnEnd.
    void *after = &after;
    void Execute() override { SThread::SetLocalStorage(L"x", this); }
    void OnEnd() override { after = SThread::GetLocalStorage(L"x"); }
  } setter;
  SThread thread;
  thread.BeginThread(&setter);
  thread.EndThread();
  EXPECT_EQ(setter.after, &setter);
  SThread::ReleaseThreadLocalStorage();
  EXPECT_EQ(SThread::GetLocalStorage(L"beta"), nullptr);
}

namespace {
int CountLines(ruxal_test::LogCapture &log, const std::string &text) {
  int n = 0;
  for (const std::string &line : log.Texts()) n += line == text ? 1 : 0;
  return n;
}
}  // namespace

TEST_F(ThreadFixture, StockThreadsAreReused) {
  ruxal_test::LogCapture log;
  std::atomic<int> calls{0};
  auto task = [](void *data) { ++*static_cast<std::atomic<int> *>(data); };
  SThread *first = SThread::RunOnStockThread(task, &calls);
  ASSERT_NE(first, nullptr);
  // Without this wait the first thread might still be busy, and the second request would get a new
  // thread instead of the same one.
  ASSERT_TRUE(Eventually([] { return SThread::GetIdleStockThreadCount() == 1; }));
  SThread *second = SThread::RunOnStockThread(task, &calls);
  EXPECT_EQ(second, first);
  ASSERT_TRUE(Eventually([] { return SThread::GetIdleStockThreadCount() == 1; }));
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(SThread::GetStockThreadCount(), 1);
  EXPECT_EQ(CountLines(log, "new StockThread"), 1);
  // A null function stops the thread it takes.
  EXPECT_EQ(SThread::RunOnStockThread(nullptr, nullptr), nullptr);
  EXPECT_EQ(SThread::GetStockThreadCount(), 0);
  EXPECT_EQ(SThread::GetIdleStockThreadCount(), 0);
}

TEST_F(ThreadFixture, AtMostTwicePlusEightIdleStockThreads) {
  ruxal_test::LogCapture log;
  // Twice 2 plus 8 gives 12, so 8 of the 20 threads below are surplus.
  SetLogicalProcessorCountForTesting(2);  // at most 12 idle
  constexpr int kTasks = 20;
  struct Shared {
    std::atomic<int> started{0};
    SSignalEvent gate;
  } shared;
  auto task = [](void *data) {
    auto *s = static_cast<Shared *>(data);
    ++s->started;
    s->gate.Wait(-1);
  };
  for (int i = 0; i < kTasks; ++i) ASSERT_NE(SThread::RunOnStockThread(task, &shared), nullptr);
  // With the gate shut no thread can become idle and be reused, so 20 tasks need 20 threads. One
  // signal later releases them all.
  ASSERT_TRUE(Eventually([&] { return shared.started == kTasks; }));
  EXPECT_EQ(SThread::GetStockThreadCount(), kTasks);
  shared.gate.SetSignal();
  // The surplus hands itself to reapers; what is left stays idle.
  ASSERT_TRUE(Eventually([&] {
    return SThread::GetStockThreadCount() == 12 && SThread::GetIdleStockThreadCount() == 12 &&
           CountLines(log, "delete StockThread") == kTasks - 12;
  }));
  EXPECT_EQ(CountLines(log, "new StockThread"), kTasks);
  EXPECT_EQ(CountLines(log, "delete StockThread"), kTasks - 12);
  SThread::StopStockThreads();
  EXPECT_EQ(SThread::GetStockThreadCount(), 0);
  // This fixture does not reset the processor count in TearDown, so the test does it itself.
  SetLogicalProcessorCountForTesting(0);
}
