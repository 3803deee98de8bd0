// Script threads as a game's scripts meet them: "Thread" objects started, joined and slept on
// real native threads, with the layer's clock replaced wherever time decides the outcome.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "calmeth/corelib/thread/cm_thread.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/interpreter/cm_function_object.h"
#include "program_fixture.h"
#include "sdl3/internal/sdl_clock.h"
#include "system/memory/script_limits.h"
#include "system/thread/script_thread_census.h"
#include "tests/system/log_capture.h"

namespace CalmethTest {
namespace {

using Calmeth::CMObject;

// A clock that moves on by `step` at each reading and by the asked time at each delay; once it
// passes `stopAt`, it stops the context under test.
std::atomic<uint64_t> g_nowNs{0};
std::atomic<uint64_t> g_stepNs{0};
std::atomic<uint64_t> g_stopAtNs{UINT64_MAX};
std::atomic<Calmeth::CMContext *> g_stopped{nullptr};
void CheckStop() {
  Calmeth::CMContext *ctx = g_stopped.load();
  if (ctx != nullptr && g_nowNs.load() >= g_stopAtNs.load()) ctx->SetCompletionCode(1);
}
Uint64 FakeNow() {
  const uint64_t now = g_nowNs.fetch_add(g_stepNs.load()) + g_stepNs.load();
  CheckStop();
  return now;
}
void FakeDelay(Uint64 ns) {
  g_nowNs.fetch_add(ns);
  CheckStop();
}
const sdl3::ClockSource kFakeClock = {FakeNow, FakeDelay};

class ThreadClass : public ProgramTest {
 protected:
  ~ThreadClass() override {
    EndMachine();
    sdl3::SetClockSourceForTesting(nullptr);
    g_stopped = nullptr;
  }
  void UseFakeClock(uint64_t stepMs, uint64_t stopAtMs) {
    g_nowNs = 0;
    g_stepNs = stepMs * SDL_NS_PER_MS;
    g_stopAtNs = stopAtMs == UINT64_MAX ? UINT64_MAX : stopAtMs * SDL_NS_PER_MS;
    sdl3::SetClockSourceForTesting(&kFakeClock);
  }
  static uint64_t NowMs() { return g_nowNs.load() / SDL_NS_PER_MS; }

  // The program's returned value itself, with its reference.
  CMObject *RunForValue(const wchar_t *source) {
    Calmeth::CMContext *ctx = machine_->GetMainContext();
    EXPECT_NE(machine_->CompileScript(ctx, source, L"program.cm"), nullptr);
    EXPECT_EQ(ctx->GetPendingException(), nullptr);
    CMObject *value = ctx->TakeReturnValue();
    ctx->SetCompletionCode(0);
    return value;
  }
};

TEST_F(ThreadClass, StartRunsTheTargetOnceAndAnEndedThreadNeverRestarts) {
  EXPECT_EQ(Run("class Counter implements Runnable { int n = 0; function run() { n = n + 1; } }\n"
                "var c = new Counter();\n"
                "var t = new Thread(c);\n"
                "t.start(); t.start(); t.join();\n"
                "t.start(); t.join();\n"
                "return c.n;"),
            "1");
  // A subclass's "run" replaces the native one; a Thread with neither target nor "run" ends.
  EXPECT_EQ(Run("class Box { int n = 0; }\nvar box = new Box();\n"
                "class W extends Thread { function run() { box.n = box.n + 10; } }\n"
                "var w = new W(); w.start(); w.join();\n"
                "var e = new Thread(); e.start(); e.join();\n"
                "return box.n;"),
            "10");
  EXPECT_EQ(Run("var t = new Thread(); t.start(); t.join(); return 2;"), "2");
  EXPECT_EQ(machine_->GetRunningThreadCount(), 0u);
}

TEST_F(ThreadClass, AnExceptionEscapingRunGoesToTheLogAndTheThreadStillEnds) {
  ruxal_test::LogCapture log;
  EXPECT_EQ(Run("class W extends Thread { function run() { throw \"lost stream\"; } }\n"
                "var w = new W(); w.start(); w.join(); return 3;"),
            "3");
  EXPECT_EQ(machine_->GetRunningThreadCount(), 0u);
  const std::vector<std::string> lines = log.Texts();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string &line) {
    return line.rfind("parser error: ", 0) == 0 && line.find("lost stream") != std::string::npos;
  })) << "the thread's uncaught exception is logged";
}

TEST_F(ThreadClass, WrongThisIsNamedExceptForRun) {
  // The class's function values called with a String as this.
  Calmeth::CMContext *ctx = machine_->GetMainContext();
  auto *cls = machine_->FindClass(L"Thread");
  ASSERT_NE(cls, nullptr);
  const struct {
    const wchar_t *method;
    uint32_t arguments;
    const char *message;
  } rows[] = {
      {L"start", 0, "Thread.start の this が Thread ではありません"},
      {L"join", 0, "Thread.join の this が Thread ではありません"},
      {L"<init>", 1, "Thread.<init> の this が Thread ではありません"},
      {L"run", 0, ""},
  };
  CMObject *text = ctx->NewString(L"x");
  CMObject *argument[] = {nullptr};
  for (const auto &row : rows) {
    Calmeth::CMFunctionObject *function = cls->FindMethodFunction(row.method);
    ASSERT_NE(function, nullptr) << row.message;
    ctx->ReleaseObject(ctx->CallFunctionObject(function, text, argument, row.arguments));
    auto *exception = BSLCast<Calmeth::CMExceptionValue>(ctx->GetPendingException());
    EXPECT_EQ(exception != nullptr ? Utf8(exception->GetMessage()) : "", row.message);
    ctx->ClearPendingException();
    ctx->ReleaseObject(function);
  }
  ctx->ReleaseObject(text);
}

TEST_F(ThreadClass, CurrentThreadIsTheRunningThreadOrTheMachinesMainThread) {
  EXPECT_EQ(Run("class Box { boolean same = false; }\nvar box = new Box();\n"
                "class W extends Thread { function run() { box.same = Thread.currentThread() == this; } }\n"
                "var w = new W(); w.start(); w.join(); return box.same;"),
            "true");
  FreshMachine();
  CMObject *current = RunForValue(L"return Thread.currentThread();");
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(current->Dereference(), machine_->GetMainThread());
  machine_->GetMainContext()->ReleaseObject(current);
}

TEST_F(ThreadClass, JoinWithoutAPositiveTimeWaitsUntilTheCallerIsStopped) {
  // The thread is never started: only the time-out or the stop ends the wait. The clock runs
  // 1 s per reading; the caller is stopped at one hour.
  const struct {
    const char *call;
    bool untilStopped;
  } rows[] = {
      {"t.join();", true}, {"t.join(0);", true}, {"t.join(-5);", true}, {"t.join(5000);", false},
      {"t.join(50);", false},
  };
  for (const auto &row : rows) {
    FreshMachine();
    used_ = false;  // this machine runs the row
    UseFakeClock(1000, 3600 * 1000);
    g_stopped = machine_->GetMainContext();
    Run(std::string("var t = new Thread();\n") + row.call + "\nreturn 1;");
    if (row.untilStopped) {
      EXPECT_GE(NowMs(), 3600u * 1000) << row.call;
    } else {
      EXPECT_LT(NowMs(), 60u * 1000) << row.call;
    }
    g_stopped = nullptr;
  }
}

TEST_F(ThreadClass, SleepPassesItsTimeOnTheClockAndEndsAtOnceOnAStop) {
  const struct {
    int64_t ms;
    uint64_t stopAtMs;
    uint64_t endsAtMs;
  } rows[] = {
      {250, UINT64_MAX, 250}, {-5, UINT64_MAX, 0}, {0, UINT64_MAX, 0}, {250, 30, 30},
  };
  for (const auto &row : rows) {
    FreshMachine();
    used_ = false;  // this machine runs the row
    UseFakeClock(0, row.stopAtMs);
    g_stopped = machine_->GetMainContext();
    Run("Thread.sleep(" + std::to_string(row.ms) + "); return 1;");
    EXPECT_EQ(NowMs(), row.endsAtMs) << row.ms;
    g_stopped = nullptr;
  }
}

TEST_F(ThreadClass, AThreadHeldOnlyByItsOwnContextEndsAndIsReleased) {
  // Nothing but the thread's own context holds it once it runs.
  ASSERT_EQ(Run("class W extends Thread { function run() { } }\nnew W().start();\nreturn 1;"), "1");
  // Bounded: an empty thread ends at once.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (machine_->GetRetiredThreadCount() < 1 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  EXPECT_EQ(machine_->GetRetiredThreadCount(), 1u);
  EXPECT_EQ(machine_->GetRunningThreadCount(), 0u);
  EXPECT_TRUE(machine_->TerminateThreads());
  EXPECT_EQ(machine_->GetRetiredThreadCount(), 0u);
}

TEST_F(ThreadClass, TheRuntimesEndStopsAndWaitsForAThreadTheMachineWasNeverAskedToEnd) {
  ASSERT_EQ(Run("class W extends Thread { function run() { while (true) { } } }\n"
                "new W().start();\nreturn 1;"),
            "1");
  EXPECT_EQ(SSystem::LiveScriptThreadCount(), 1u);
  EXPECT_TRUE(SSystem::StopAndAwaitScriptThreads(10000));
  EXPECT_EQ(SSystem::LiveScriptThreadCount(), 0u);
  EXPECT_EQ(machine_->GetRunningThreadCount(), 0u);
  EXPECT_FALSE(SSystem::IsScriptStopRequested());
}

// A "run" stuck in a native wait that never looks at its context's stop.
std::mutex g_blockLock;
std::condition_variable g_blockChanged;
bool g_blockEntered = false;
bool g_blockReleased = false;

CMObject *BlockingRun(Calmeth::CMContext *, void *, CMObject *, CMObject **, uint32_t) {
  std::unique_lock<std::mutex> lock(g_blockLock);
  g_blockEntered = true;
  g_blockChanged.notify_all();
  g_blockChanged.wait(lock, [] { return g_blockReleased; });
  return nullptr;
}

class BlockingClass : public Calmeth::CMClass {
 public:
  using CMClass::CMClass;
  void DeclareMembers(Calmeth::CMContext *ctx) override {
    Calmeth::CMNativeDeclarer(ctx, this).Method(L"run", nullptr, L"", &BlockingRun);
  }
};

TEST_F(ThreadClass, TerminatingGivesUpOnAThreadStuckInANativeWaitAndReportsIt) {
  Calmeth::CMContext *ctx = machine_->GetMainContext();
  auto *cls = new BlockingClass(ctx->GetCachedClass(Calmeth::kCachedClass), L"Blocking");
  cls->Initialize(ctx);
  auto *thread = new Calmeth::CMThread(machine_, nullptr, cls);
  ASSERT_TRUE(thread->Start());
  {
    std::unique_lock<std::mutex> lock(g_blockLock);
    ASSERT_TRUE(g_blockChanged.wait_for(lock, std::chrono::seconds(10), [] { return g_blockEntered; }));
  }
  // Each reading of the clock passes 100 ms: the 10 s give-up comes after a hundred waits.
  UseFakeClock(100, UINT64_MAX);
  EXPECT_FALSE(machine_->TerminateThreads());
  EXPECT_GE(NowMs(), 10000u);
  EXPECT_FALSE(thread->HasEnded());
  EXPECT_NE(thread->GetContext(), nullptr);  // what it runs in is kept
  // Still counted: the runtime's end waits for it too, rather than freeing what it runs on.
  EXPECT_EQ(SSystem::LiveScriptThreadCount(), 1u);
  {
    std::lock_guard<std::mutex> lock(g_blockLock);
    g_blockReleased = true;
  }
  g_blockChanged.notify_all();
  // Once it has left its wait, the next call ends it and everything else; on the real clock,
  // since the thread needs real time to leave.
  sdl3::SetClockSourceForTesting(nullptr);
  EXPECT_TRUE(machine_->TerminateThreads());
  EXPECT_TRUE(thread->HasEnded());
  CMObject::ReleaseDirect(thread);
  cls->ReleaseMembers();
  CMObject::ReleaseDirect(cls);
}

}  // namespace
}  // namespace CalmethTest
