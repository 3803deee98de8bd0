// Values take the process-wide reference lock only once another native thread may reach them:
// a program on one thread runs without it; a second script thread, a queued call on an engine
// thread or a machine sharing another's classes turns it on before that thread can run, and it
// stays on. Each case runs in a process of its own (ctest), so each starts with it off.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "calmeth/interpreter/machine/cm_engine_call.h"
#include "calmeth/values/object/cm_value_lock.h"
#include "program_fixture.h"
#include "unshared_case.h"

namespace CalmethTest {
namespace {

using Calmeth::CMValueLock;

class ValueSharing : public ProgramTest {};

TEST_F(ValueSharing, OneThreadRunsWithoutTheLock) {
  CALMETH_RUN_UNSHARED();
  EXPECT_EQ(Run("var a = [1, 2]; a.add(3); var m = new HashMap(); m.put(\"k\", \"v\"); String s = \"x\"; s += a;"
                " return s + m.get(\"k\");"),
            "x[1,2,3]v");
  // An engine call made on the machine's own thread shares nothing either.
  EXPECT_TRUE(Calmeth::CMEngineCall(machine_));
  EXPECT_FALSE(CMValueLock::Sharing());
  EXPECT_EQ(CMValueLock::Section(), nullptr);
}

TEST_F(ValueSharing, ASecondScriptThreadTurnsTheLockOnBeforeItRunsAndForGood) {
  EXPECT_EQ(Run("class Box { var seen = 0; }\nvar box = new Box();\n"
                "class W extends Thread { function run() { box.seen = 1; } }\n"
                "var w = new W(); w.start(); w.join(); return box.seen;"),
            "1");
  EXPECT_TRUE(CMValueLock::Sharing());
  EXPECT_EQ(CMValueLock::Section(), SSystem::ReferenceLock);
  // The thread has ended; a later program still locks.
  EXPECT_EQ(Run("return 2;"), "2");
  EXPECT_TRUE(CMValueLock::Sharing());
}

TEST_F(ValueSharing, AnEngineCallOnAnotherThreadTurnsTheLockOn) {
  bool sharingInCall = false;
  std::thread engine([&] {
    Calmeth::CMEngineCall call(machine_);
    sharingInCall = call && CMValueLock::Sharing();
  });
  engine.join();
  EXPECT_TRUE(sharingInCall);
}

// The machine's own thread may be inside a section it began without the lock when an engine
// thread's first call turns the locking on: that call waits for the section to end before it
// reaches a value, and sections begun after it take the lock.
TEST_F(ValueSharing, AnEngineCallWaitsForAnUnlockedSectionToEnd) {
  CALMETH_RUN_UNSHARED();
  auto *section = new CMValueLock;  // unlocked: counted
  std::atomic<bool> entered{false};
  std::thread engine([&] {
    Calmeth::CMEngineCall call(machine_);
    entered = static_cast<bool>(call);
  });
  while (!CMValueLock::Sharing()) std::this_thread::yield();
  // The call has turned the locking on; it must not go on while the section lasts (watched
  // for a while: long past what the turning on itself takes).
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
  while (!entered && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  EXPECT_FALSE(entered);
  delete section;
  engine.join();
  EXPECT_TRUE(entered);
  SSystem::SCriticalSection *lock = CMValueLock::Enter();
  EXPECT_EQ(lock, SSystem::ReferenceLock);
  CMValueLock::Leave(lock);
}

TEST_F(ValueSharing, AMachineOnAnothersClassesTurnsTheLockOn) {
  Calmeth::CMVirtualMachine second;
  second.Initialize(0);
  second.InitializeShared(machine_);
  EXPECT_TRUE(CMValueLock::Sharing());
  second.TerminateThreads();
}

}  // namespace
}  // namespace CalmethTest
