// Engine threads call into a machine (a sound's stream request, a sprite's timer): the
// machine's end stops such a call's script and waits for it before it empties its names, and
// takes no call after it.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "calmeth/interpreter/machine/cm_engine_call.h"
#include "program_fixture.h"
#include "system/thread/s_sharable_mutex.h"
#include "system/thread/script_system_lock.h"
#include "system/thread/system_locks.h"

namespace CalmethTest {
namespace {

class EngineCalls : public ProgramTest {};

TEST_F(EngineCalls, TheEndStopsARunningCallAndTakesNoneAfterIt) {
  std::atomic<bool> entered{false};
  std::atomic<bool> returned{false};
  std::thread engine([&] {
    Calmeth::CMEngineCall call(machine_);
    ASSERT_TRUE(call);
    entered = true;
    // Reads the machine's names at every turn, as a handler does.
    Calmeth::CMObject *value =
        call.Context().EvaluateText(L"(function () { long n = 0; while (true) { n = n + Math.abs(-1); } })()", nullptr);
    call.Context().ReleaseObject(value);
    call.Context().ClearPendingException();
    returned = true;
  });
  while (!entered) std::this_thread::yield();
  EXPECT_TRUE(machine_->TerminateThreads());
  // The call was over before the end went on to empty the machine.
  EXPECT_TRUE(returned);
  engine.join();
  EXPECT_FALSE(Calmeth::CMEngineCall(machine_));
  // A machine set up again takes calls again.
  machine_->Initialize(-1);
  EXPECT_TRUE(Calmeth::CMEngineCall(machine_));
}

// A level the script takes (as a window's lock takes it) inside a call of a context that is
// already in a call stays the script's until the context's outermost call ends, and goes back
// there; a level the engine took around the call stays the engine's.
TEST_F(EngineCalls, TheOutermostCallOfAContextGivesBackTheLocksItsScriptKept) {
  ASSERT_NE(SSystem::SystemLock, nullptr);
  int32_t afterInner = -1;
  int32_t afterOuter = -1;
  std::thread engine([&] {
    SSystem::SystemLock->Lock(-1);
    {
      Calmeth::CMEngineCall outer(machine_);
      ASSERT_TRUE(outer);
      {
        Calmeth::CMEngineCall inner(outer.Context());
        ASSERT_TRUE(inner);
        SSystem::SystemLock->Lock(-1);
        SSystem::CountScriptSystemLock();
      }
      afterInner = SSystem::SystemLock->GetLockCount();
    }
    afterOuter = SSystem::SystemLock->GetLockCount();
    while (SSystem::SystemLock->GetLockCount() > 0) SSystem::SystemLock->Unlock();
  });
  engine.join();
  EXPECT_EQ(afterInner, 2);
  EXPECT_EQ(afterOuter, 1);
}

}  // namespace
}  // namespace CalmethTest
