// Engine threads call into a machine (a sound's stream request, a sprite's timer): the
// machine's end stops such a call's script and waits for it before it empties its names, and
// takes no call after it.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "calmeth/interpreter/machine/cm_engine_call.h"
#include "program_fixture.h"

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

}  // namespace
}  // namespace CalmethTest
