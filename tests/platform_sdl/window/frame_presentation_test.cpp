// The window's frame: pacing of presents on a fake clock, the paint hook, rendering requests
// posted from other threads, UpdateWindow's time-out and a close from inside a request.
#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>

#include "common/movenagl/window/frame_pacer.h"
#include "sdl3/internal/sdl_clock.h"
#include "sdl3/internal/sdl_main_thread.h"
#include "system/thread/s_sharable_mutex.h"
#include "system/thread/system_locks.h"
#include "tests/system/log_capture.h"
#include "window_rig.h"

namespace {

using MovenaGL::MGLGenericWindow;
using windowrig::Knobs;
using windowrig::RecordingProducer;

// A clock the test sets; each read may also step it forward.
std::atomic<uint64_t> g_frame_clock_ns{0};
std::atomic<uint64_t> g_frame_clock_step{0};
uint64_t FrameClockNow() { return g_frame_clock_ns.fetch_add(g_frame_clock_step.load()); }
void FrameClockDelay(uint64_t ns) { g_frame_clock_ns.fetch_add(ns); }
constexpr sdl3::ClockSource kFrameClock = {FrameClockNow, FrameClockDelay};

class FrameProcedure : public SSystem::SProcedure {
 public:
  explicit FrameProcedure(std::function<void()> body = [] {}) : body_(std::move(body)) {}
  void OnBegin() override { calls.push_back("begin"); }
  void Execute() override {
    calls.push_back("do");
    body_();
  }
  void OnEnd() override { calls.push_back("end"); }
  std::vector<std::string> calls;

 private:
  std::function<void()> body_;
};

class FramePresentationTest : public windowrig::SdlWindowTest {
 protected:
  void SetUp() override {
    g_frame_clock_ns = 0;
    g_frame_clock_step = 0;
    previousClock_ = sdl3::SetClockSourceForTesting(&kFrameClock);
    windowrig::SdlWindowTest::SetUp();
    window_ = std::make_unique<MGLGenericWindow>(producer_);
    ASSERT_EQ(window_->CreateWindow(L"frames", 320, 200, 0, nullptr), 0);
  }
  void TearDown() override {
    kestrin::platform::sdl::SetWindowPaintHook(nullptr);
    window_.reset();
    windowrig::SdlWindowTest::TearDown();
    sdl3::SetClockSourceForTesting(previousClock_);
  }

  RecordingProducer *producer_ = new RecordingProducer;
  std::unique_ptr<MGLGenericWindow> window_;
  const sdl3::ClockSource *previousClock_ = nullptr;
};

TEST_F(FramePresentationTest, PresentsKeepTheirCadence) {
  struct PassRow {
    uint64_t atMs;
    uint64_t nextPresent;
    int swaps;
  };
  const PassRow rows[] = {{0, 16666667, 1}, {10, 16666667, 1}, {17, 33333334, 2}, {60, 76666667, 3}};
  for (const PassRow &row : rows) {
    g_frame_clock_ns = row.atMs * 1000000;
    kestrin::platform::sdl::RenderWindows();
    EXPECT_EQ(StateOf(*window_)->nextPresent, row.nextPresent) << "pass at " << row.atMs << " ms";
    EXPECT_EQ(Knobs().swaps.load(), row.swaps) << "pass at " << row.atMs << " ms";
  }
  const auto calls = producer_->Calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "present frame"), calls.end());
}

bool FrameRefusingHook(MovenaGL::MGLGenericWindow *) { return false; }
bool FrameAcceptingHook(MovenaGL::MGLGenericWindow *) { return true; }

TEST_F(FramePresentationTest, PaintHookDecidesThePresent) {
  kestrin::platform::sdl::SetWindowPaintHook(FrameRefusingHook);
  window_->GetFramePaintedEvent().ResetSignal();
  kestrin::platform::sdl::RenderWindows();
  EXPECT_EQ(Knobs().swaps.load(), 0);
  EXPECT_EQ(window_->GetFramePaintedEvent().GetState(), 0) << "only the window's own paint signals";
  kestrin::platform::sdl::SetWindowPaintHook(FrameAcceptingHook);
  g_frame_clock_ns = 20000000;
  producer_->Clear();
  kestrin::platform::sdl::RenderWindows();
  EXPECT_EQ(Knobs().swaps.load(), 1);
  EXPECT_TRUE(producer_->Calls().empty()) << "the hook replaces the window's paint";
}

// A paint that takes 10 ms on the fake clock.
bool FrameTenMillisecondHook(MovenaGL::MGLGenericWindow *) {
  g_frame_clock_ns.fetch_add(10000000);
  return true;
}

// A frame that kept a thread waiting for the tree's lock leaves it four times the frame's time
// (40 ms here) for as long as it goes on taking the lock: the next frame comes once the lock
// went untaken by others for 8 ms, or when the 40 ms ran out.
TEST_F(FramePresentationTest, AFrameThatKeptTheLockFromAThreadYieldsWhileItGoesOn) {
  SSystem::SSharableMutex *lock = SSystem::SystemLock;
  ASSERT_NE(lock, nullptr);
  kestrin::platform::sdl::SetWindowPaintHook(FrameTenMillisecondHook);
  auto contendedFrameAt = [&](uint64_t ms) {
    g_frame_clock_ns = ms * 1000000;
    ASSERT_EQ(lock->Lock(-1), 0);
    std::thread waiter([&] {
      lock->Lock(-1);
      lock->Unlock();
    });
    while (!lock->HasWaiters()) std::this_thread::yield();
    kestrin::platform::sdl::RenderWindows();
    lock->Unlock();
    waiter.join();
  };
  struct PassRow {
    uint64_t atMs;
    bool otherTakesTheLock;  // before the pass
    int swaps;
  };
  auto pass = [&](const PassRow &row) {
    if (row.otherTakesTheLock) {
      std::thread([&] {
        lock->Lock(-1);
        lock->Unlock();
      }).join();
    }
    g_frame_clock_ns = row.atMs * 1000000;
    kestrin::platform::sdl::RenderWindows();
    EXPECT_EQ(Knobs().swaps.load(), row.swaps) << "pass at " << row.atMs << " ms";
  };

  ASSERT_NO_FATAL_FAILURE(contendedFrameAt(20));  // painted from 20 to 30 ms
  ASSERT_EQ(Knobs().swaps.load(), 1);
  // The waiter took the lock after the frame; then another thread takes it once more; then
  // nobody does: the frame due at 36.7 ms waits until 8 ms passed without one, before 70 ms.
  const PassRow quieting[] = {{50, false, 1}, {55, true, 1}, {60, false, 1}, {64, false, 2}};
  for (const PassRow &row : quieting) pass(row);

  ASSERT_NO_FATAL_FAILURE(contendedFrameAt(100));  // painted from 100 to 110 ms
  ASSERT_EQ(Knobs().swaps.load(), 3);
  // A thread that goes on taking the lock holds the next frame back until 150 ms only.
  const PassRow busy[] = {{120, true, 3}, {135, true, 3}, {149, true, 3}, {150, true, 4}};
  for (const PassRow &row : busy) pass(row);
}

TEST_F(FramePresentationTest, HiddenWindowsAreNeitherPaintedNorSwapped) {
  window_->SetOptionalFlags(0x4000);
  kestrin::platform::sdl::RenderWindows();
  EXPECT_EQ(Knobs().swaps.load(), 0);
}

TEST_F(FramePresentationTest, PostModesAndFailingProcedures) {
  FrameProcedure untouched;
  EXPECT_EQ(window_->PostRenderingThread(&untouched, 3), -1);
  EXPECT_EQ(window_->PostRenderingThread(nullptr, 0), 1);
  EXPECT_TRUE(untouched.calls.empty());
  // On the SDL thread a synchronous post runs at once.
  FrameProcedure inline_;
  EXPECT_EQ(window_->PostRenderingThread(&inline_, 0), 0);
  EXPECT_EQ(inline_.calls, (std::vector<std::string>{"begin", "do", "end"}));
  ruxal_test::LogCapture log;
  FrameProcedure throwing([] { throw std::runtime_error("broken"); });
  EXPECT_EQ(window_->PostRenderingThread(&throwing, 0), 1);
  EXPECT_EQ(throwing.calls, (std::vector<std::string>{"begin", "do", "end"}));
  const auto texts = log.Texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "SDL rendering task threw an exception"), texts.end());
}

TEST_F(FramePresentationTest, SynchronousPostFromAnotherThreadWaitsForTheFrame) {
  FrameProcedure procedure;
  std::atomic<int> result{-5};
  std::thread script([&] { result = window_->PostRenderingThread(&procedure, 0); });
  PumpUntil([&] { return StateOf(*window_)->renderingRequests.size() == 1; });
  EXPECT_EQ(result.load(), -5) << "queued, not yet run";
  EXPECT_TRUE(procedure.calls.empty());
  window_->RenderFrame();
  script.join();
  EXPECT_EQ(result.load(), 0);
  EXPECT_EQ(procedure.calls, (std::vector<std::string>{"begin", "do", "end"}));
}

TEST_F(FramePresentationTest, SessionStopAnswersQueuedRequests) {
  FrameProcedure procedure;
  std::atomic<int> result{-5};
  std::thread script([&] { result = window_->PostRenderingThread(&procedure, 0); });
  PumpUntil([&] { return StateOf(*window_)->renderingRequests.size() == 1; });
  kestrin::platform::sdl::CancelQueuedRenderingRequests();
  script.join();
  EXPECT_EQ(result.load(), 1);
  EXPECT_TRUE(procedure.calls.empty());
}

// Asynchronous work the way the engine posts it: on the heap, freeing itself when it ends (its
// end step is also where a poster counts it out, as the GL producer's wrappers do).
class SelfOwnedProcedure : public SSystem::SProcedure {
 public:
  SelfOwnedProcedure(int &destroyed, int &ended) : destroyed_(destroyed), ended_(ended) {}
  ~SelfOwnedProcedure() override { ++destroyed_; }
  void OnBegin() override { began = true; }
  void Execute() override { ran = true; }
  void OnEnd() override {
    ++ended_;
    EXPECT_FALSE(began || ran) << "a dropped request neither begins nor runs";
    delete this;
  }
  bool began = false;
  bool ran = false;

 private:
  int &destroyed_;
  int &ended_;
};

TEST_F(FramePresentationTest, DroppedAsynchronousRequestsEndAndAreFreed) {
  int destroyed = 0, ended = 0;
  ASSERT_EQ(window_->PostRenderingThread(new SelfOwnedProcedure(destroyed, ended), 1), 0);
  ASSERT_EQ(window_->PostRenderingThread(new SelfOwnedProcedure(destroyed, ended), 2), 0);
  ASSERT_EQ(StateOf(*window_)->renderingRequests.size(), 2u);
  kestrin::platform::sdl::CancelQueuedRenderingRequests();
  EXPECT_EQ(ended, 2) << "a session stop ends what it drops";
  EXPECT_EQ(destroyed, 2) << "a session stop drops the queue";
  // A close from inside a request retires the window and drops what was queued behind it.
  FrameProcedure closing([&] { window_->CloseWindow(); });
  ASSERT_EQ(window_->PostRenderingThread(&closing, 1), 0);
  ASSERT_EQ(window_->PostRenderingThread(new SelfOwnedProcedure(destroyed, ended), 1), 0);
  window_->RenderFrame();
  EXPECT_EQ(ended, 3) << "a retiring close ends what it drops";
  EXPECT_EQ(destroyed, 3) << "a retiring close drops the queue";
  kestrin::platform::sdl::PurgeRetiredWindows();
}

// Queued work whose context cannot be made current never runs: it is dropped as a cancelled
// request is, so that it frees itself, and the failure is traced.
TEST_F(FramePresentationTest, AsynchronousRequestsThatCannotRunEndAndAreFreed) {
  int destroyed = 0, ended = 0;
  ASSERT_EQ(window_->PostRenderingThread(new SelfOwnedProcedure(destroyed, ended), 1), 0);
  ASSERT_TRUE(SDL_GL_MakeCurrent(nullptr, nullptr));
  windowrig::Knobs().failMakeCurrent = true;
  ruxal_test::LogCapture log;
  window_->RenderFrame();
  windowrig::Knobs().failMakeCurrent = false;
  EXPECT_TRUE(StateOf(*window_)->renderingRequests.empty());
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(destroyed, 1);
  const auto texts = log.Texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "SDL asynchronous rendering task failed"), texts.end());
}

TEST_F(FramePresentationTest, RequestsLeftInAClosedStateEnd) {
  int destroyed = 0, ended = 0;
  {
    // A state that goes with requests still queued (the window's own state was taken away).
    auto state = std::make_shared<kestrin::platform::sdl::SDLWindowState>();
    state->renderingRequests.push_back({new SelfOwnedProcedure(destroyed, ended), nullptr});
    auto completion = std::make_shared<std::promise<MovenaGL::MGLError>>();
    std::future<MovenaGL::MGLError> answer = completion->get_future();
    FrameProcedure waiting;
    state->renderingRequests.push_back({&waiting, completion});
    state.reset();
    EXPECT_EQ(answer.get(), 1);
    EXPECT_TRUE(waiting.calls.empty());
  }
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(destroyed, 1);
}

TEST_F(FramePresentationTest, UpdateWindowTimesOutWithoutAPaint) {
  g_frame_clock_step = 1000000;  // every clock read is a millisecond later
  std::atomic<int> result{-5};
  std::thread script([&] { result = window_->UpdateWindow(nullptr); });
  script.join();
  EXPECT_EQ(result.load(), 4);
  g_frame_clock_step = 0;
  EXPECT_EQ(window_->UpdateWindow(nullptr), 0) << "on the SDL thread the frame runs at once";
}

TEST_F(FramePresentationTest, UpdateWindowPacesWithTheCallersLocksReleased) {
  MovenaGL::FramePacer pacer{};
  pacer.flags = MovenaGL::FramePacer::kPacingOn;
  pacer.rate = 4;  // a period of 250 ms: the pacer sleeps most of it after the paint
  pacer.step = 1;
  std::atomic<bool> returned{false};
  std::atomic<int> result{-5};
  std::thread script([&] {
    window_->Lock(-1);
    result = window_->UpdateWindow(&pacer);
    returned = true;
    window_->Unlock();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(10));  // the script waits for its paint
  const int swapsBefore = Knobs().swaps.load();
  while (Knobs().swaps.load() == swapsBefore && !returned) {
    g_frame_clock_ns += 17000000;
    kestrin::platform::sdl::RenderWindows();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the script is pacing now
  const bool pacing = !returned;
  const int taken = window_->Lock(0);
  if (taken == 0) window_->Unlock();
  script.join();
  EXPECT_EQ(result.load(), 0);
  ASSERT_TRUE(pacing) << "the pacer did not sleep";
  EXPECT_EQ(taken, 0) << "the window lock was held while the pacer slept";
}

TEST_F(FramePresentationTest, CloseInsideARenderingRequestRetiresTheWindow) {
  MovenaGL::MGLError closeResult = -5;
  bool openAfterClose = true;
  FrameProcedure closing([&] {
    closeResult = window_->CloseWindow();
    openAfterClose = window_->IsOpen();
  });
  ASSERT_EQ(window_->PostRenderingThread(&closing, 1), 0);
  FrameProcedure waiting;
  std::atomic<int> waitingResult{-5};
  std::thread script([&] { waitingResult = window_->PostRenderingThread(&waiting, 0); });
  PumpUntil([&] { return StateOf(*window_)->renderingRequests.size() == 2; });
  window_->RenderFrame();
  script.join();
  EXPECT_EQ(closeResult, 1);
  EXPECT_FALSE(openAfterClose);
  EXPECT_EQ(waitingResult.load(), 1);
  EXPECT_TRUE(waiting.calls.empty());
  EXPECT_EQ(kestrin::platform::sdl::RetiredWindows().size(), 1u);
  EXPECT_EQ(Knobs().destroyedWindows.load(), 0) << "the SDL window outlives the request";
  kestrin::platform::sdl::PurgeRetiredWindows();
  EXPECT_EQ(Knobs().destroyedWindows.load(), 1);
}

}  // namespace

namespace {

std::atomic<uint64_t> g_frame_generation{1};
uint64_t FrameGeneration() { return g_frame_generation.load(); }

// Answers the generation before the make-current, and a new one after it: the driver made a
// new context in between.
std::atomic<int> g_frame_generation_reads{0};
uint64_t FrameGenerationBumpedByMakeCurrent() {
  return g_frame_generation_reads.fetch_add(1) == 0 ? 1 : 2;
}

TEST_F(FramePresentationTest, NewContextGenerationRebindsTheProducer) {
  kestrin::platform::sdl::SetGlGenerationSource(FrameGeneration);
  kestrin::platform::sdl::RenderWindows();
  auto calls = producer_->Calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "detach"), 0);
  producer_->Clear();
  g_frame_generation_reads = 0;
  kestrin::platform::sdl::SetGlGenerationSource(FrameGenerationBumpedByMakeCurrent);
  g_frame_clock_ns = 20000000;
  kestrin::platform::sdl::RenderWindows();
  kestrin::platform::sdl::SetGlGenerationSource(nullptr);
  calls = producer_->Calls();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[0], "detach");
  EXPECT_EQ(calls[1], "attach");
}

bool g_snapshot_called = false;
bool FrameSnapshotCallback(SDL_Window *window, void *user) {
  g_snapshot_called = true;
  return window != nullptr && user == &g_snapshot_called;
}

TEST_F(FramePresentationTest, SnapshotDrawsWithoutPresenting) {
  EXPECT_FALSE(window_->DrawSDLSnapshot(nullptr, nullptr));
  g_snapshot_called = false;
  producer_->Clear();
  EXPECT_TRUE(window_->DrawSDLSnapshot(FrameSnapshotCallback, &g_snapshot_called));
  EXPECT_TRUE(g_snapshot_called);
  EXPECT_EQ(Knobs().swaps.load(), 0) << "nothing is swapped";
  const auto calls = producer_->Calls();
  EXPECT_EQ(calls.front(), "attach gl");
  EXPECT_EQ(calls.back(), "detach gl");
  SDL_Event background;
  SDL_zero(background);
  background.type = SDL_EVENT_DID_ENTER_BACKGROUND;
  kestrin::platform::sdl::DispatchWindowEvent(background);
  g_snapshot_called = false;
  EXPECT_FALSE(window_->DrawSDLSnapshot(FrameSnapshotCallback, &g_snapshot_called));
  EXPECT_FALSE(g_snapshot_called) << "a suspended window draws no snapshot";
}

}  // namespace
