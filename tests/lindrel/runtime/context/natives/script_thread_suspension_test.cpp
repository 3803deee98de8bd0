// A dump holds the context's running script threads still and lets them go afterwards.
#include <gtest/gtest.h>

#include "lindrel/runtime/threads/bvs_thread.h"
#include "tests/lindrel/runtime/context/context_fixture.h"

namespace {

using context_test::ContextTest;
using runtime_test::LegacyAssembler;

class ScriptThreadSuspension : public ContextTest {};

TEST_F(ScriptThreadSuspension, RunningThreadsAreSuspendedUntilResumed) {
  LegacyAssembler code;
  code.Here("main").Return(1).Here("spin").Jump("spin");
  ASSERT_TRUE(LoadImage(code.Image({{u"main", "main", 0x10}, {u"spin", "spin", 0x10}})));
  ASSERT_EQ(context.InitializeContext(&image, false), nullptr);
  BVSThread running(&context);
  BVSThread idle(&context);  // never begun: left alone
  ObjectList none;
  ASSERT_TRUE(running.Begin(image.FindFunction(L"spin")->entry.address, none).IsSuccess());

  BVSContext::SuspendScriptThreads(&context);
  EXPECT_EQ(running.GetSuspendCount(), 1);
  EXPECT_EQ(idle.GetSuspendCount(), 0);
  EXPECT_TRUE(running.IsRunning());
  BVSContext::ResumeScriptThreads(&context);
  EXPECT_EQ(running.GetSuspendCount(), 0);
  EXPECT_EQ(running.Terminate(-1), BVSThread::kDone);
}

}  // namespace
