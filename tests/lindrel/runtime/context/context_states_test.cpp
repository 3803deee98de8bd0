// Execution states seen from other threads: a paused run loop, suspension and resumption,
// and waits on objects and the wait event. Threads meet through events, never sleeps.
#include <atomic>
#include <thread>

#include "context/context_fixture.h"

namespace context_test {
namespace {

// Opcode 0 spins on itself (signalling `g_spinning` the first time); the rest halt.
BSLSyncObject g_spinning;
const char *Spin(BVSContext &c) {
  BSLSetEvent(&g_spinning);
  c.ip -= 1;
  return nullptr;
}
const char *Halt(BVSContext &c) {
  c.SetExecutionState(BVSContext::kHalt);
  return nullptr;
}
const LegacyHandler kHandlers[BVSContext::kLegacyOpcodeCount] = {
    Spin, Halt, Halt, Halt, Halt, Halt, Halt, Halt, Halt, Halt, Halt, Halt, Halt, Halt, Halt,
    Halt, Halt, Halt, Halt, Halt, Halt, Halt, Halt, Halt, Halt, Halt, Halt, Halt, Halt, Halt};

bool WaitFor(BSLSyncObject *object) {
  return BSLWaitForMultipleObjects(1, &object, false, kBSLWaitInfinite) == 0;
}

// Time passes at once to whatever deadline a wait asks for.
std::atomic<uint64_t> g_fakeNow{0};
const BSLWaitClock kFakeClock = {
    [] { return g_fakeNow.load(); },
    [](std::condition_variable &, std::unique_lock<std::mutex> &, uint64_t deadline) {
      if (g_fakeNow.load() < deadline) g_fakeNow.store(deadline);
    }};

class ContextStates : public ContextTest {
 protected:
  void SetUp() override {
    g_spinning = BSLSyncObject{};
    Bind(LegacyAssembler().Op(0));
    context.UseLegacyHandlers(kHandlers);
  }
  // Starts the spinning run loop on its own thread and waits until it runs.
  void StartSpinning() {
    loop = std::thread([this] { result = context.Execute(BVSContext::kRun); });
    ASSERT_TRUE(WaitFor(&g_spinning));
  }
  void StopSpinning() {
    context.SetExecutionState(BVSContext::kHalt);
    loop.join();
  }

  std::thread loop;
  BVSRuntime::LegacyResult result;
};

TEST_F(ContextStates, PausedLoopSignalsIdleAndReturnsOnlyAfterAStateChange) {
  ASSERT_NE(context.GetEvent(BVSContextServices::ContextEvent::kIdle), nullptr);
  std::thread paused([this] { result = context.Execute(BVSContext::kPause); });
  // The loop announces that it is parked; then another thread ends the pause.
  ASSERT_TRUE(WaitFor(context.GetEvent(BVSContextServices::ContextEvent::kIdle)));
  EXPECT_EQ(context.GetExecutionState(), BVSContext::kPause);
  context.SetExecutionState(BVSContext::kHalt);
  paused.join();
  EXPECT_TRUE(result.IsSuccess());
  EXPECT_EQ(context.GetExecutionState(), BVSContext::kHalt);
}

TEST_F(ContextStates, HaltedContextIsNotSuspended) {
  EXPECT_EQ(context.Suspend(kBSLWaitInfinite), 1);
  EXPECT_EQ(context.suspendMutex->count, 0u);
  EXPECT_EQ(context.GetSuspendCount(), 0u);
}

TEST_F(ContextStates, SuspendTimeOutRestoresTheStateAndTheMutex) {
  const BSLWaitClock *previous = BSLSetWaitClockForTesting(&kFakeClock);
  context.SetExecutionState(BVSContext::kRun);  // running, but no loop parks
  EXPECT_EQ(context.Suspend(50), 4);
  EXPECT_EQ(context.GetExecutionState(), BVSContext::kRun);
  EXPECT_EQ(context.suspendMutex->count, 0u);
  EXPECT_EQ(context.GetSuspendCount(), 0u);
  BSLSetWaitClockForTesting(previous);
  context.SetExecutionState(BVSContext::kHalt);
}

TEST_F(ContextStates, NestedSuspendsNeedAsManyResumes) {
  StartSpinning();
  ASSERT_EQ(context.Suspend(kBSLWaitInfinite), 0);
  ASSERT_EQ(context.Suspend(kBSLWaitInfinite), 0);
  EXPECT_EQ(context.GetSuspendCount(), 2u);
  EXPECT_EQ(context.Resume(), 0);
  EXPECT_EQ(context.GetExecutionState(), BVSContext::kPause);
  BSLResetEvent(&g_spinning);
  EXPECT_EQ(context.Resume(), 0);
  EXPECT_EQ(context.GetExecutionState(), BVSContext::kRun);
  EXPECT_TRUE(WaitFor(&g_spinning));  // the loop runs again
  EXPECT_EQ(context.Resume(), 0);     // an extra resume changes nothing
  EXPECT_EQ(context.GetSuspendCount(), 0u);
  StopSpinning();
  EXPECT_TRUE(result.IsSuccess());
}

// Each suspension parks the loop, however it falls between the loop's steps; a suspension
// that ended the loop instead would leave the context halted.
TEST_F(ContextStates, RepeatedSuspensionsParkTheLoopAndNeverEndIt) {
  StartSpinning();
  for (int i = 0; i < 2000; ++i) {
    ASSERT_EQ(context.Suspend(kBSLWaitInfinite), 0);
    if (context.GetExecutionState() != BVSContext::kPause) {
      loop.join();
      FAIL() << "the run loop ended at suspension " << i;
    }
    BSLResetEvent(&g_spinning);
    ASSERT_EQ(context.Resume(), 0);
    ASSERT_TRUE(WaitFor(&g_spinning));  // running again
  }
  StopSpinning();
  EXPECT_TRUE(result.IsSuccess());
}

TEST_F(ContextStates, WaitForObjectAnswers) {
  const BSLWaitClock *previous = BSLSetWaitClockForTesting(&kFakeClock);
  BSLSyncObject set, unset;
  set.signalled = 1;
  BSLSyncObject *wait = context.GetEvent(BVSContextServices::ContextEvent::kWaitAbort);
  ASSERT_NE(wait, nullptr);
  struct Case {
    const char *name;
    BSLSyncObject *object;
    int32_t timeout;
    uint32_t flags;
    bool waitEventSet;
    int32_t expected;
  };
  const Case cases[] = {
      {"nothing to wait for", nullptr, 0, 0, false, 4},
      {"nothing, with a time-out", nullptr, 30, 0, false, 4},
      {"wait event set", nullptr, 30, 1, true, 2},
      {"wait event not asked for", nullptr, 30, 0, true, 4},
      {"object signalled", &set, 30, 0, false, 0},
      {"object signalled, wait event too", &set, 30, 1, true, 0},
      {"object times out", &unset, 30, 1, false, 4},
  };
  for (const Case &c : cases) {
    if (c.waitEventSet) {
      context.SetWaitEvent();
    } else {
      context.ResetWaitEvent();
    }
    EXPECT_EQ(context.WaitForObject(c.object, c.timeout, c.flags), c.expected) << c.name;
  }
  BSLSetWaitClockForTesting(previous);
}

}  // namespace
}  // namespace context_test
