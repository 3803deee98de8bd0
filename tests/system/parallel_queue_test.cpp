#include <mutex>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

#include "system/platform/processor_count.h"
#include "system/thread/s_parallel_procedure.h"
#include "system/thread/s_procedure_queue.h"
#include "system/thread/s_signal_event.h"
#include "system/thread/s_thread.h"
#include "system/thread/system_locks.h"

using namespace SSystem;

namespace {

template <class Condition>
bool Eventually(Condition condition) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

class PoolFixture : public ::testing::Test {
 protected:
  void SetUp() override { ReferenceLock = new SCriticalSection; }
  void TearDown() override {
    // Busy stock threads are not stopped: wait until every one is idle so that none outlives
    // the test.
    EXPECT_TRUE(Eventually(
        [] { return SThread::GetIdleStockThreadCount() == SThread::GetStockThreadCount(); }));
    SThread::StopStockThreads();
    delete ReferenceLock;
    ReferenceLock = nullptr;
    SetLogicalProcessorCountForTesting(0);
  }
};

// Sums 1..units, recording which parts and threads did the work.
struct Sum : public SParallelProcedure {
  struct Part {
    int index;
    int unit = 0;
    int done = 0;
  };
  int next = 1;
  int units = 0;
  std::atomic<long> total{0};
  std::mutex threadsLock;
  std::set<std::thread::id> threads;

  bool FetchWork(void *data) override {
    if (next > units) return false;
    static_cast<Part *>(data)->unit = next++;
    return true;
  }
  void DoWork(void *data) override {
    auto *part = static_cast<Part *>(data);
    total += part->unit;
    ++part->done;
    std::lock_guard<std::mutex> hold(threadsLock);
    threads.insert(std::this_thread::get_id());
  }
};

}  // namespace

TEST_F(PoolFixture, OneProcessorRunsEverythingOnTheCaller) {
  SetLogicalProcessorCountForTesting(1);
  Sum sum;
  sum.units = 50;
  std::vector<Sum::Part> parts(8);
  std::vector<void *> records;
  for (int i = 0; i < 8; ++i) {
    parts[i].index = i;
    records.push_back(&parts[i]);
  }
  sum.ExecuteParallel(records.data(), 8);
  EXPECT_EQ(sum.total, 50 * 51 / 2);
  EXPECT_EQ(parts[0].done, 50);
  EXPECT_EQ(sum.threads, (std::set<std::thread::id>{std::this_thread::get_id()}));
  EXPECT_EQ(SThread::GetStockThreadCount(), 0);  // no thread was borrowed
  EXPECT_EQ(SParallelProcedure::GetFreeAssistingThreadCount(), 0);
}

TEST_F(PoolFixture, AtMostThirtyTwoPartsAndSlotsComeBack) {
  SetLogicalProcessorCountForTesting(4);
  // The slots are counted once per process, at the first parallel run (3 when it is this one).
  Sum warmUp;
  warmUp.ExecuteParallel(nullptr, 0);
  const int32_t slots = SParallelProcedure::GetFreeAssistingThreadCount();
  Sum sum;
  sum.units = 2000;
  std::vector<Sum::Part> parts(100);
  std::vector<void *> records;
  for (auto &p : parts) records.push_back(&p);
  sum.ExecuteParallel(records.data(), 100);
  EXPECT_EQ(sum.total, 2000L * 2001 / 2);
  for (int i = 32; i < 100; ++i) EXPECT_EQ(parts[i].done, 0) << i;
  EXPECT_LE(sum.threads.size(), 4u);
  EXPECT_TRUE(Eventually([&] { return SParallelProcedure::GetFreeAssistingThreadCount() == slots; }));
  // No work at all: DoWork is never called.
  Sum none;
  none.ExecuteParallel(records.data(), 4);
  EXPECT_TRUE(none.threads.empty());
}

// Recruiting in turn: the caller's part works while the others join one after another, and
// every part gets a thread while slots last.
TEST_F(PoolFixture, PartsRecruitedInTurnAllJoinWhileTheCallerWorks) {
  SetLogicalProcessorCountForTesting(4);
  Sum warmUp;
  warmUp.ExecuteParallel(nullptr, 0);
  const int32_t slots = SParallelProcedure::GetFreeAssistingThreadCount();
  // Every part's first unit waits until `expected` threads have worked (so that none takes all
  // the units before the last has joined): a chain that stops early never lets them go, and
  // the caller's part waiting there shows that it started before the last recruit.
  struct InTurn : Sum {
    size_t expected = 0;
    std::atomic<bool> stuck{false};
    InTurn() { SetRecruitingInTurn(true); }
    void DoWork(void *data) override {
      Sum::DoWork(data);
      if (static_cast<Part *>(data)->done != 1) return;
      const bool joined = Eventually([&] {
        std::lock_guard<std::mutex> hold(threadsLock);
        return threads.size() >= expected;
      });
      if (!joined) stuck = true;
    }
  };
  // The slots are counted at the process's first parallel run: 3 when it was this one (as
  // ctest runs it), none after OneProcessorRunsEverythingOnTheCaller in the same process.
  for (const int count : {4, slots + 5}) {  // the second: more parts than slots, the chain ends
    InTurn sum;
    sum.units = 4000;
    sum.expected = size_t(std::min(count, slots + 1));
    std::vector<Sum::Part> parts(count);
    std::vector<void *> records;
    for (int i = 0; i < count; ++i) {
      parts[i].index = i;
      records.push_back(&parts[i]);
    }
    sum.ExecuteParallel(records.data(), count);
    EXPECT_FALSE(sum.stuck) << count;
    EXPECT_EQ(sum.total, 4000L * 4001 / 2) << count;
    EXPECT_EQ(sum.threads.size(), sum.expected) << count;
    int done = 0;
    for (const auto &p : parts) done += p.done;
    EXPECT_EQ(done, 4000) << count;
    EXPECT_TRUE(Eventually([&] { return SParallelProcedure::GetFreeAssistingThreadCount() == slots; })) << count;
  }
}

// A caller that watches for the assistants to leave still returns only after the last unit
// is done, whether they leave within its watch or long after it has gone to sleep.
TEST_F(PoolFixture, CallerWatchingTheEndReturnsAfterTheLastUnit) {
  SetLogicalProcessorCountForTesting(4);
  Sum warmUp;
  warmUp.ExecuteParallel(nullptr, 0);
  // None after OneProcessorRunsEverythingOnTheCaller in the same process.
  const bool assisted = SParallelProcedure::GetFreeAssistingThreadCount() > 0;
  // The caller's units wait for an assistant to join; the assistants' units end only after the
  // caller has run out of work, and go on for a while after that: longer than a short watch,
  // shorter than a long one.
  struct Watching : Sum {
    bool assisted = false;
    void *callerPart = nullptr;
    std::atomic<bool> callerOut{false};
    std::atomic<int> finished{0};
    explicit Watching(uint32_t pauses) { SetFinishWatch(pauses); }
    bool FetchWork(void *data) override {
      const bool more = Sum::FetchWork(data);
      if (!more && data == callerPart) callerOut = true;
      return more;
    }
    void DoWork(void *data) override {
      Sum::DoWork(data);
      if (data == callerPart && assisted) {
        EXPECT_TRUE(Eventually([&] {
          std::lock_guard<std::mutex> hold(threadsLock);
          return threads.size() >= 2;
        }));
      } else if (data != callerPart) {
        EXPECT_TRUE(Eventually([&] { return callerOut.load(); }));
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(5);
        while (std::chrono::steady_clock::now() < until) std::this_thread::yield();
      }
      ++finished;
    }
  };
  for (const uint32_t pauses : {16u, 1u << 24}) {
    Watching sum(pauses);
    sum.assisted = assisted;
    sum.units = 40;
    std::vector<Sum::Part> parts(4);
    std::vector<void *> records;
    for (int i = 0; i < 4; ++i) {
      parts[i].index = i;
      records.push_back(&parts[i]);
    }
    sum.callerPart = records[0];
    sum.ExecuteParallel(records.data(), 4);
    EXPECT_EQ(sum.finished.load(), 40) << pauses;
    EXPECT_EQ(sum.total, 40 * 41 / 2) << pauses;
  }
}

// Leaving assistants behind: the caller's last unit waits until the work is done, and the run
// returns while an assistant whose unit is done is still held before it leaves; the next run
// starts only once that assistant has left, and so does the procedure's end. Which part fetches
// first is not promised (a fresh assistant may beat the caller), so each run's work is set
// before the run, and the assistant held over finds none when it goes on.
TEST_F(PoolFixture, LeavingAssistantsBehindReturnsBeforeTheyLeave) {
  SetLogicalProcessorCountForTesting(4);
  Sum warmUp;
  warmUp.ExecuteParallel(nullptr, 0);
  // None after OneProcessorRunsEverythingOnTheCaller in the same process (ctest runs each case
  // in its own).
  if (SParallelProcedure::GetFreeAssistingThreadCount() == 0) return;
  struct Behind : Sum {
    void *callerPart = nullptr;
    std::atomic<int> finished{0};
    std::atomic<bool> gateOpen{false}, heldOver{false}, left{false}, callerSawLeft{false}, newRun{false}, callerIn{false};
    Behind() { SetLeavingAssistantsBehind(true); }
    ~Behind() { WaitForAssistants(); }
    void Wait() { WaitForAssistants(); }
    bool FetchWork(void *data) override {
      if (data != callerPart && heldOver.exchange(false)) {
        // Its run is over: the work now set out is the next run's.
        left = true;
        return false;
      }
      if (data == callerPart && newRun.exchange(false)) {
        callerSawLeft = left.load();
        callerIn = true;
      }
      const bool more = Sum::FetchWork(data);
      if (!more && data != callerPart) left = true;
      return more;
    }
    void DoWork(void *data) override {
      Sum::DoWork(data);
      if (data == callerPart) {
        ++finished;
        EXPECT_TRUE(Eventually([&] { return finished.load() == units; }));
        return;
      }
      // Not the caller's unit too: it has one of them to wait on.
      EXPECT_TRUE(Eventually([&] { return callerIn.load(); }));
      ++finished;
      if (!gateOpen) {
        // Its unit is done; held before it leaves, as a thread the system does not run.
        while (!gateOpen) std::this_thread::yield();
        heldOver = true;
      }
    }
  };
  Behind sum;
  Sum::Part parts[2] = {{0}, {1}};
  void *records[2] = {&parts[0], &parts[1]};
  sum.callerPart = records[0];
  sum.units = 2;
  for (int run = 0; run < 2; ++run) {
    // The caller's unit waits for the other, so the assistant takes one unit of every run.
    sum.next = 1;
    sum.finished = 0;
    sum.callerIn = false;
    sum.newRun = true;
    // The second run's caller fetches its first unit only after the first run's assistant left.
    std::thread opener;
    if (run == 1) {
      opener = std::thread([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        sum.gateOpen = true;
      });
    }
    sum.ExecuteParallel(records, 2);
    if (opener.joinable()) opener.join();
    EXPECT_EQ(sum.finished.load(), 2) << run;
    EXPECT_EQ(parts[1].done, run + 1) << run;
    if (run == 0) {
      EXPECT_FALSE(sum.left.load());
    }
    if (run == 1) {
      EXPECT_TRUE(sum.callerSawLeft.load());
    }
  }
  sum.Wait();
  EXPECT_TRUE(sum.left.load());
  EXPECT_EQ(sum.total.load(), 2 * 3);
}

namespace {

struct Step : public SProcedure {
  std::vector<int> *order;
  std::mutex *orderLock;
  int id;
  SSignalEvent *entered = nullptr;
  SSignalEvent *gate = nullptr;
  std::atomic<uint32_t> stopCode{0};
  std::atomic<int> ends{0};
  Step(std::vector<int> *o, std::mutex *l, int i) : order(o), orderLock(l), id(i) {}
  void Execute() override {
    if (entered) entered->SetSignal();
    if (gate) gate->Wait(-1);
    std::lock_guard<std::mutex> hold(*orderLock);
    order->push_back(id);
  }
  void OnEnd() override { ++ends; }
  void OnStop(uint32_t code) override {
    stopCode = code;
    if (gate) gate->SetSignal();
  }
};

}  // namespace

TEST_F(PoolFixture, SequencePointHoldsTheNextNode) {
  std::vector<int> order;
  std::mutex orderLock;
  SSignalEvent entered, gate, doneA, doneS, doneB;
  Step a(&order, &orderLock, 1), s(&order, &orderLock, 2), b(&order, &orderLock, 3);
  s.entered = &entered;
  s.gate = &gate;
  SProcedureQueue queue;
  // Counted from the start: a worker that begins late is still waited for by Terminate.
  ASSERT_NE(queue.StartWorker(), nullptr);
  ASSERT_NE(queue.StartWorker(), nullptr);
  queue.PostProcedure(&a, &doneA);
  queue.PostProcedure(&s, &doneS, false, true);
  queue.PostProcedure(&b, &doneB);
  ASSERT_EQ(entered.Wait(-1), 0);
  // While the sequence point runs nothing more is handed out, to anyone.
  EXPECT_EQ(queue.ProcessPending(), 0u);
  EXPECT_EQ(doneB.Wait(0), 4);
  gate.SetSignal();
  ASSERT_EQ(doneB.Wait(-1), 0);
  EXPECT_EQ(doneA.Wait(-1), 0);
  // The node before the sequence point may run alongside it; the one after only once it ended.
  ASSERT_EQ(order.size(), 3u);
  EXPECT_LT(std::find(order.begin(), order.end(), 2), std::find(order.begin(), order.end(), 3));
  EXPECT_EQ(queue.GetDrainedEvent().Wait(-1), 0);
  queue.Terminate();
  EXPECT_EQ(queue.GetNoWorkersEvent().GetState(), 1);
}

TEST_F(PoolFixture, StopReachesTheRunningProcedureAndWorkersLeave) {
  std::vector<int> order;
  std::mutex orderLock;
  SSignalEvent entered, gate;
  Step running(&order, &orderLock, 1);
  running.entered = &entered;
  running.gate = &gate;
  Step mustRun(&order, &orderLock, 9);
  SProcedureQueue queue;
  queue.AddMustRun(&mustRun);
  ASSERT_NE(SThread::RunOnStockThread(&SProcedureQueue::WorkerMain, &queue), nullptr);
  ASSERT_EQ(queue.GetWorkerStartedEvent().Wait(-1), 0);
  queue.PostProcedure(&running);
  ASSERT_EQ(entered.Wait(-1), 0);
  queue.RequestStop(7);  // OnStop opens the gate
  EXPECT_EQ(queue.GetNoWorkersEvent().Wait(-1), 0);
  EXPECT_EQ(running.stopCode, 7u);
  EXPECT_EQ(running.ends, 1);
  EXPECT_EQ(order, (std::vector<int>{1, 9}));  // the stopping worker ran the must-run list
}

TEST_F(PoolFixture, CompletionEventsOwnedProceduresAndProcessPending) {
  std::vector<int> order;
  std::mutex orderLock;
  SProcedureQueue queue;
  SSignalEvent bare, owned;
  int deletes = 0;
  struct Owned : public Step {
    int *deletes;
    Owned(std::vector<int> *o, std::mutex *l, int *d) : Step(o, l, 5), deletes(d) {}
    ~Owned() override { ++*deletes; }
  };
  queue.PostProcedure(nullptr, &bare);  // no procedure: the event still fires
  queue.PostProcedure(new Owned(&order, &orderLock, &deletes), &owned, true);
  EXPECT_EQ(queue.GetDrainedEvent().GetState(), 0);
  EXPECT_EQ(queue.ProcessPending(), 2u);
  EXPECT_EQ(bare.GetState(), 1);
  EXPECT_EQ(owned.GetState(), 1);
  EXPECT_EQ(deletes, 1);
  EXPECT_EQ(queue.GetInFlightCount(), 0);
  EXPECT_EQ(queue.GetDrainedEvent().GetState(), 1);
  // Terminate deletes owned procedures that never ran.
  queue.PostProcedure(new Owned(&order, &orderLock, &deletes), nullptr, true);
  queue.Terminate();
  EXPECT_EQ(deletes, 2);
  EXPECT_EQ(order, (std::vector<int>{5}));
  EXPECT_FALSE(queue.IsStopping());
}

TEST_F(PoolFixture, CancelTakesAQueuedNodeOutWherever) {
  std::vector<int> order;
  std::mutex orderLock;
  SProcedureQueue queue;
  int deletes = 0;
  struct CancelOwned : public Step {
    int *deletes;
    CancelOwned(std::vector<int> *o, std::mutex *l, int i, int *d) : Step(o, l, i), deletes(d) {}
    ~CancelOwned() override { ++*deletes; }
  };
  Step first(&order, &orderLock, 1), middle(&order, &orderLock, 2), last(&order, &orderLock, 3);
  void *firstNode = queue.PostProcedure(&first);
  void *middleNode = queue.PostProcedure(&middle);
  void *lastNode = queue.PostProcedure(&last);
  void *ownedNode = queue.PostProcedure(new CancelOwned(&order, &orderLock, 4, &deletes), nullptr, true);
  EXPECT_TRUE(queue.CancelProcedure(middleNode));
  EXPECT_TRUE(queue.CancelProcedure(firstNode)) << "the oldest node";
  EXPECT_TRUE(queue.CancelProcedure(ownedNode)) << "the newest node";
  EXPECT_EQ(deletes, 1) << "an owned procedure is deleted with its node";
  EXPECT_FALSE(queue.CancelProcedure(middleNode)) << "no longer queued";
  EXPECT_FALSE(queue.CancelProcedure(nullptr));
  EXPECT_EQ(queue.GetDrainedEvent().GetState(), 0);
  EXPECT_EQ(queue.ProcessPending(), 1u);
  EXPECT_EQ(order, (std::vector<int>{3}));
  EXPECT_FALSE(queue.CancelProcedure(lastNode)) << "already taken";
  // Cancelling the only node leaves the queue drained.
  void *alone = queue.PostProcedure(&first);
  EXPECT_EQ(queue.GetDrainedEvent().GetState(), 0);
  EXPECT_TRUE(queue.CancelProcedure(alone));
  EXPECT_EQ(queue.GetDrainedEvent().GetState(), 1);
  EXPECT_EQ(queue.ProcessPending(), 0u);
}

namespace {

struct Count : public SProcedure {
  std::atomic<int> *runs;
  explicit Count(std::atomic<int> *r) : runs(r) {}
  void Execute() override { ++*runs; }
};

// Loops a body until it ran `rounds` times or about a second passed.
template <class Body>
int RepeatForAboutASecond(int rounds, Body body) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  int done = 0;
  while (done < rounds && std::chrono::steady_clock::now() < until) {
    body();
    ++done;
  }
  return done;
}

}  // namespace

// The queue lives on the heap so that a worker touching it after it was freed is caught by
// the address sanitizer; in a plain build such a worker corrupts the heap or hangs.
TEST_F(PoolFixture, QueueFreedRightAfterItsWorkersStartOrLeave) {
  std::atomic<int> runs{0};
  int rounds = RepeatForAboutASecond(400, [&] {
    auto *queue = new SProcedureQueue;
    ASSERT_NE(queue->StartWorker(), nullptr);
    delete queue;  // the worker may not have begun yet
  });
  EXPECT_GT(rounds, 0);
  rounds = RepeatForAboutASecond(400, [&] {
    auto *queue = new SProcedureQueue;
    ASSERT_NE(queue->StartWorker(), nullptr);
    ASSERT_NE(queue->StartWorker(), nullptr);
    Count count(&runs);
    auto *done = new SSignalEvent;
    queue->PostProcedure(&count, done);
    ASSERT_EQ(done->Wait(-1), 0);
    delete done;  // freed while the worker may still be returning from SetSignal
    queue->Terminate();
    EXPECT_EQ(queue->GetNoWorkersEvent().GetState(), 1);
    delete queue;  // freed while the last worker may still be inside the lock's Unlock
  });
  EXPECT_EQ(runs, rounds);
}

// System end deletes the reference lock while stock threads may still be on their way back
// from a task that has just signalled its owner; they must not touch that lock.
TEST_F(PoolFixture, StockThreadsReturnSafelyAfterTheReferenceLockIsGone) {
  const int rounds = RepeatForAboutASecond(400, [&] {
    SSignalEvent done;
    ASSERT_NE(SThread::RunOnStockThread([](void *d) { static_cast<SSignalEvent *>(d)->SetSignal(); }, &done),
              nullptr);
    ASSERT_EQ(done.Wait(-1), 0);
    delete ReferenceLock;  // as system end does, right after the owner was told
    ReferenceLock = new SCriticalSection;
  });
  EXPECT_GT(rounds, 0);
  EXPECT_TRUE(Eventually([] { return SThread::GetIdleStockThreadCount() == SThread::GetStockThreadCount(); }));
  EXPECT_GE(SThread::GetIdleStockThreadCount(), 1);
}

TEST_F(PoolFixture, WorkersJoiningAnIdleQueueKeepItDrained) {
  SProcedureQueue queue;
  std::atomic<int> runs{0};
  Count count(&runs);
  ASSERT_NE(queue.StartWorker(), nullptr);
  queue.PostProcedure(&count);
  ASSERT_EQ(queue.GetDrainedEvent().Wait(-1), 0);
  // A worker joining after the drain, and the owner serving with nothing to run, leave the
  // queue drained: nothing would ever signal it again.
  queue.GetWorkerStartedEvent().ResetSignal();
  ASSERT_NE(queue.StartWorker(), nullptr);
  ASSERT_EQ(queue.GetWorkerStartedEvent().Wait(-1), 0);
  EXPECT_EQ(queue.GetDrainedEvent().GetState(), 1);
  EXPECT_EQ(queue.ProcessPending(), 0u);
  EXPECT_EQ(queue.GetDrainedEvent().GetState(), 1);
  EXPECT_EQ(runs, 1);
  queue.Terminate();
  EXPECT_EQ(queue.GetNoWorkersEvent().GetState(), 1);
}
