// The runtime's end against script threads still running: it stops and waits for them, and
// keeps everything in place while one of them does not end.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>

#include "lindrel/runtime/setup/script_runtime.h"
#include "lindrel/runtime/threads/bvs_thread.h"
#include "sdl3/internal/sdl_clock.h"
#include "system/memory/script_limits.h"
#include "system/platform/system_start.h"
#include "system/thread/script_thread_census.h"
#include "tests/lindrel/runtime/threads/thread_program.h"
#include "vm/core/runtime.h"

namespace {

// A clock that moves on a second at each reading: the end's limit passes in a few rounds.
std::atomic<Uint64> g_nowNs{0};
Uint64 FakeNow() { return g_nowNs.fetch_add(SDL_NS_PER_SECOND) + SDL_NS_PER_SECOND; }
void FakeDelay(Uint64 ns) { g_nowNs.fetch_add(ns); }
const sdl3::ClockSource kFastClock = {FakeNow, FakeDelay};

class RuntimeEnd : public ::testing::Test {
 protected:
  ~RuntimeEnd() override {
    sdl3::SetClockSourceForTesting(nullptr);
    SSystem::ClearScriptStop();
    RestoreRuntime();
  }
  // Ends every set-up (the thread contexts hold their own), the last one included.
  void EndRuntime() {
    taken_ = std::max(taken_, BVSRuntime::ScriptRuntimeSetUpCount());
    while (BVSRuntime::ScriptRuntimeSetUpCount() > 1) BVSRuntime::FinalizeScriptRuntime();
    BVSRuntime::FinalizeScriptRuntime();
  }
  // The doubles' own ends pair the set-ups that the test took down, once: the fixture's end
  // restores only what a test stopped before restoring. A start after the last end starts the
  // system again, which only an engine's end would pair: ended here, or every later double
  // would find the runtime up and keep this test's folders and file roots.
  void RestoreRuntime() {
    const bool restarts = BVSMovena2::Runtime().startCount.load() == 0;
    while (BVSRuntime::ScriptRuntimeSetUpCount() < taken_) BVSRuntime::InitializeScriptRuntime(nullptr, nullptr);
    if (restarts && taken_ > 0) SSystem::Finalize();
    taken_ = 0;
  }
  void Begin(BVSThread &thread, const wchar_t *function) {
    ObjectList none;
    uint32_t entry = 0;
    ASSERT_TRUE(context.FindFunctionEntry(function, &entry));
    ASSERT_TRUE(thread.Begin(entry, none).IsSuccess());
  }

  ContextDouble context;
  ThreadProgram program{context};
  int32_t taken_ = 0;
};

TEST_F(RuntimeEnd, StopsAndWaitsForAThreadWhoseOwnerWentWithoutEndingIt) {
  auto thread = std::make_unique<BVSThread>(&context);
  program.target = 3;
  Begin(*thread, L"count");
  ThreadProgram::WaitFor(program.reached);
  // The owner goes; the thread runs on, and only its object could still end it.
  BVSThread::ForgetContext(&context);

  EndRuntime();
  EXPECT_FALSE(thread->IsRunning());
  EXPECT_EQ(SSystem::LiveScriptThreadCount(), 0u);
  EXPECT_EQ(BVSRuntime::ScriptRuntimeSetUpCount(), 0);
  EXPECT_EQ(BVSRuntime::ThreadListMutex(), nullptr);
  // The stop it asked for is taken back: the next game begins threads again.
  EXPECT_FALSE(SSystem::IsScriptStopRequested());
  RestoreRuntime();
  thread.reset();
}

TEST_F(RuntimeEnd, AThreadStuckInOneCallKeepsTheRuntimeUntilItEnds) {
  auto thread = std::make_unique<BVSThread>(&context);
  Begin(*thread, L"gate");
  ThreadProgram::WaitFor(program.entered);
  sdl3::SetClockSourceForTesting(&kFastClock);

  EndRuntime();
  // Nothing it may still use has gone: its end below takes the thread-list mutex.
  EXPECT_TRUE(thread->IsRunning());
  EXPECT_EQ(BVSRuntime::ScriptRuntimeSetUpCount(), 1);
  EXPECT_NE(BVSRuntime::ThreadListMutex(), nullptr);
  EXPECT_EQ(SSystem::LiveScriptThreadCount(), 1u);

  BSLSetEvent(&program.gate);
  EXPECT_EQ(thread->Terminate(-1), BVSThread::kDone);
  // The stop stays asked: the thread ended before its next instruction.
  EXPECT_EQ(static_cast<ContextDouble *>(thread->GetThreadContext())->processor.registers[1], 0u);
  BVSRuntime::FinalizeScriptRuntime();
  EXPECT_EQ(BVSRuntime::ScriptRuntimeSetUpCount(), 0);
  SSystem::ClearScriptStop();
  RestoreRuntime();
  thread.reset();
}

}  // namespace
