// A dump holds the context's running script threads still and lets them go afterwards.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "lindrel/runtime/context/natives/plugin_functions.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/setup/script_runtime.h"
#include "lindrel/runtime/threads/bvs_thread.h"
#include "system/thread/s_critical_section.h"
#include "tests/lindrel/runtime/context/context_fixture.h"

namespace {

using context_test::ContextTest;
using runtime_test::LegacyAssembler;

class ScriptThreadSuspension : public ContextTest {
 protected:
  void TearDown() override { BVSNatives::UnregisterPluginFunction("bvs_TakeListOnRequest"); }
};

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

std::atomic<bool> g_inNative{false};
std::atomic<int> g_listTaken{-1};

// A native that takes the thread list's lock (as the thread mutexes and the String natives
// do) once its thread has been asked to stand still, before its instruction ends.
const char *TakeListOnRequest(BVSContext *context, BVSArray *) {
  g_inNative = true;
  while (context->GetExecutionState() == BVSContextServices::kRunning) std::this_thread::yield();
  SSystem::SCriticalSection *list = BVSRuntime::ThreadListMutex();
  const bool taken = list->TryLock(2000);
  if (taken) list->Unlock();
  g_listTaken = taken ? 1 : 0;
  context->PushNewInteger(0);
  return nullptr;
}

// The dump waits for the threads to rest without the list's lock: a thread that needs it to
// finish its instruction would otherwise never rest, and the dump would wait for ever.
TEST_F(ScriptThreadSuspension, AThreadThatNeedsTheListOnItsWayToRestGetsIt) {
  ASSERT_TRUE(BVSNatives::RegisterPluginFunction("bvs_TakeListOnRequest",
                                                 reinterpret_cast<void *>(TakeListOnRequest)));
  LegacyAssembler code;
  code.Here("main").Return(1);
  code.Here("work").CallByName(0, 0, u"TakeListOnRequest").Op(BVSLegacy::kOpDiscard);
  code.Here("spin").Jump("spin");
  ASSERT_TRUE(LoadImage(code.Image({{u"main", "main", 0x10}, {u"work", "work", 0x10}})));
  ASSERT_EQ(context.InitializeContext(&image, false), nullptr);
  BVSThread worker(&context);
  ObjectList none;
  ASSERT_TRUE(worker.Begin(image.FindFunction(L"work")->entry.address, none).IsSuccess());
  while (!g_inNative) std::this_thread::yield();

  BVSContext::SuspendScriptThreads(&context);
  EXPECT_EQ(g_listTaken, 1) << "the list's lock was held while the thread was waited for";
  EXPECT_EQ(worker.GetSuspendCount(), 1);
  BVSContext::ResumeScriptThreads(&context);
  EXPECT_EQ(worker.GetSuspendCount(), 0);
  EXPECT_EQ(worker.Terminate(-1), BVSThread::kDone);
}

}  // namespace
