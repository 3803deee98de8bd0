// The GL window lease and the main-thread tasks the windows are built on.
#include <stdexcept>
#include <thread>

#include "platform/sdl/window/gl_window_lease.h"
#include "platform/sdl/window/sdl_main_thread_tasks.h"
#include "sdl3/internal/sdl_main_thread.h"
#include "system/thread/system_locks.h"
#include "tests/system/log_capture.h"
#include "window_rig.h"

namespace {

using kestrin::platform::sdl::AcquireGlWindowLease;
using kestrin::platform::sdl::RegisterGlWindow;
using MovenaGL::MGLGenericWindow;
using windowrig::Knobs;

class GlLeaseTest : public windowrig::SdlWindowTest {};

TEST_F(GlLeaseTest, RegistryAnswersLiveOwnersOnly) {
  SDL_Window *window = SDL_CreateWindow("lease", 64, 32, SDL_WINDOW_OPENGL);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(AcquireGlWindowLease(window), nullptr) << "never registered";
  SDL_GLContext context = SDL_GL_CreateContext(window);
  auto owner = RegisterGlWindow(window, context);
  EXPECT_EQ(AcquireGlWindowLease(window), owner);
  try {
    RegisterGlWindow(window, context);
    ADD_FAILURE() << "a second live owner was accepted";
  } catch (const std::runtime_error &e) {
    EXPECT_STREQ(e.what(), "SDL GL window is already registered");
  }
  EXPECT_THROW(RegisterGlWindow(nullptr, context), std::runtime_error);
  std::string offThread;
  std::thread([&] {
    try {
      AcquireGlWindowLease(window);
    } catch (const std::runtime_error &e) {
      offThread = e.what();
    }
  }).join();
  EXPECT_EQ(offThread, "Acquire GL window lease on the SDL main thread");
  owner.reset();
  EXPECT_EQ(Knobs().destroyedWindows.load(), 1);
  EXPECT_EQ(Knobs().destroyedContexts.load(), 1);
  EXPECT_EQ(AcquireGlWindowLease(window), nullptr);
}

TEST_F(GlLeaseTest, ClosedWindowLivesWhileAnotherLeaseDoes) {
  MGLGenericWindow window(new windowrig::RecordingProducer);
  ASSERT_EQ(window.CreateWindow(L"lease", 320, 200, 0, nullptr), 0);
  SDL_Window *sdlWindow = StateOf(window)->window;
  auto motionLease = AcquireGlWindowLease(sdlWindow);
  ASSERT_NE(motionLease, nullptr);
  EXPECT_FALSE(motionLease->detached);
  EXPECT_EQ(window.CloseWindow(), 0);
  EXPECT_EQ(Knobs().destroyedWindows.load(), 0) << "the other lease keeps the pair";
  auto again = AcquireGlWindowLease(sdlWindow);
  ASSERT_EQ(again, motionLease);
  EXPECT_TRUE(again->detached);
  again.reset();
  motionLease.reset();
  EXPECT_EQ(Knobs().destroyedWindows.load(), 1);
  EXPECT_EQ(Knobs().destroyedContexts.load(), 1);
}

TEST_F(GlLeaseTest, LastReleaseOffTheMainThreadLeavesThePair) {
  SDL_Window *window = SDL_CreateWindow("lease", 64, 32, SDL_WINDOW_OPENGL);
  auto owner = RegisterGlWindow(window, SDL_GL_CreateContext(window));
  ruxal_test::LogCapture log;
  std::thread([lease = std::move(owner)]() mutable { lease.reset(); }).join();
  bool reported = false;
  for (const auto &line : log.Lines()) {
    if (line.text == "GL window lease released outside the SDL main thread" && line.priority == SDL_LOG_PRIORITY_CRITICAL) {
      reported = true;
    }
  }
  EXPECT_TRUE(reported);
  EXPECT_EQ(Knobs().destroyedWindows.load(), 0);
  EXPECT_EQ(SDL_GetWindowID(window) != 0, true) << "the window is still alive";
}

TEST_F(GlLeaseTest, AContextThatWillNotGoIsReportedAndTheWindowStillGoes) {
  SDL_Window *window = SDL_CreateWindow("lease", 64, 32, SDL_WINDOW_OPENGL);
  auto owner = RegisterGlWindow(window, SDL_GL_CreateContext(window));
  Knobs().failDestroyContext = true;
  ruxal_test::LogCapture log;
  owner.reset();
  bool reported = false;
  for (const auto &line : log.Lines()) {
    if (line.text == "Destroy leased parent GL context: rig refuses to destroy the context" &&
        line.priority == SDL_LOG_PRIORITY_ERROR) {
      reported = true;
    }
  }
  EXPECT_TRUE(reported);
  EXPECT_EQ(Knobs().destroyedWindows.load(), 1);
  EXPECT_EQ(AcquireGlWindowLease(window), nullptr);
}

class MainThreadTaskTest : public windowrig::SdlWindowTest {};

TEST_F(MainThreadTaskTest, OnTheMainThreadTheBodyRunsInline) {
  const auto self = std::this_thread::get_id();
  EXPECT_EQ(kestrin::platform::sdl::RunWindowTask(SSystem::SystemLock, [&] { return std::this_thread::get_id(); }),
            self);
  EXPECT_EQ(sdl3::PendingMainThreadCallbacksForTesting(), 0);
  // Inline, the caller keeps its holds: another thread cannot take the lock meanwhile.
  SSystem::SystemLock->Wait(-1);
  const bool othersLockedOut = kestrin::platform::sdl::RunWindowTask(SSystem::SystemLock, [] {
    bool taken = false;
    std::thread([&] {
      taken = SSystem::SystemLock->Wait(0) == 0;
      if (taken) SSystem::SystemLock->Unlock();
    }).join();
    return !taken;
  });
  const MovenaGL::MGLError retried = kestrin::platform::sdl::WindowMainRetry(
      [](bool &, bool) -> MovenaGL::MGLError {
        bool taken = false;
        std::thread([&] {
          taken = SSystem::SystemLock->Wait(0) == 0;
          if (taken) SSystem::SystemLock->Unlock();
        }).join();
        return taken ? 1 : 0;
      },
      SSystem::SystemLock);
  SSystem::SystemLock->Unlock();
  EXPECT_TRUE(othersLockedOut);
  EXPECT_EQ(retried, 0) << "the retrying form keeps the holds too";
}

TEST_F(MainThreadTaskTest, WindowLockHeldElsewhereFailsAtOnceOnTheMainThread) {
  auto *producer = new windowrig::RecordingProducer;
  MGLGenericWindow window(producer);
  ASSERT_EQ(window.CreateWindow(L"busy", 320, 200, 0, nullptr), 0);
  MGLGenericWindow closed(new windowrig::RecordingProducer);
  std::atomic<bool> held{false};
  std::atomic<bool> release{false};
  std::thread holder([&] {
    SSystem::SystemLock->Wait(-1);
    held = true;
    while (!release) std::this_thread::yield();
    SSystem::SystemLock->Unlock();
  });
  while (!held) std::this_thread::yield();
  EXPECT_EQ(closed.CreateWindowSimply(L"second", 100, 100), 1);
  EXPECT_FALSE(closed.IsOpen());
  EXPECT_EQ(window.ChangeDisplaySize(640, 480, 0, 0), 1);
  EXPECT_EQ(window.GetViewSize().width, 320);
  EXPECT_EQ(window.CloseWindowSimply(), 1) << "the lock holder makes the window busy: it is retired";
  EXPECT_FALSE(window.IsOpen());
  release = true;
  holder.join();
}

TEST_F(MainThreadTaskTest, CallerHoldsComeBackAtTheSameDepth) {
  MGLGenericWindow window(new windowrig::RecordingProducer);
  ASSERT_EQ(window.CreateWindow(L"depth", 320, 200, 0, nullptr), 0);
  std::atomic<bool> done{false};
  std::atomic<bool> mainTookLock{false};
  int32_t depthAfter = -1;
  std::thread script([&] {
    window.Lock(-1);
    window.Lock(-1);
    window.Lock(-1);
    window.SetWindowCaption(L"with the lock released");  // waits for the main thread
    mainTookLock = kestrin::platform::sdl::RunWindowTask(SSystem::SystemLock, [&] {
      const bool taken = SSystem::SystemLock->Wait(0) == 0;
      if (taken) SSystem::SystemLock->Unlock();
      return taken;
    });
    depthAfter = window.GetLockCount();
    window.Unlock();
    window.Unlock();
    window.Unlock();
    done = true;
  });
  PumpUntil([&] { return done.load(); });
  script.join();
  EXPECT_TRUE(mainTookLock.load());
  EXPECT_EQ(depthAfter, 3);
  EXPECT_STREQ(SDL_GetWindowTitle(StateOf(window)->window), "with the lock released");
}

std::atomic<int> g_task_retry_sleeps{0};

TEST_F(MainThreadTaskTest, RetryingBodySleepsBetweenAttempts) {
  g_task_retry_sleeps = 0;
  auto previous = kestrin::platform::sdl::SetRetrySleepForTesting([] { ++g_task_retry_sleeps; });
  int attempts = 0;
  std::atomic<bool> done{false};
  MovenaGL::MGLError result = -5;
  std::thread caller([&] {
    result = kestrin::platform::sdl::WindowMainRetry(
        [&](bool &retry, bool callerIsMain) {
          EXPECT_FALSE(callerIsMain);
          EXPECT_TRUE(SDL_IsMainThread());
          ++attempts;
          retry = attempts < 3;
          return attempts < 3 ? 1 : 0;
        },
        SSystem::SystemLock);
    done = true;
  });
  PumpUntil([&] { return done.load(); });
  caller.join();
  kestrin::platform::sdl::SetRetrySleepForTesting(previous);
  EXPECT_EQ(attempts, 3);
  EXPECT_EQ(g_task_retry_sleeps.load(), 2);
  EXPECT_EQ(result, 0);
}

TEST_F(MainThreadTaskTest, CanceledQueueRefusesOtherThreads) {
  MGLGenericWindow window(new windowrig::RecordingProducer);
  ASSERT_EQ(window.CreateWindow(L"stop", 320, 200, 0, nullptr), 0);
  sdl3::CancelMainThreadCallbacks();
  std::string plainError;
  MovenaGL::MGLError retrying = -5;
  ruxal_test::LogCapture log;
  std::thread([&] {
    try {
      window.SetWindowCaption(L"late");
    } catch (const std::runtime_error &e) {
      plainError = e.what();
    }
    retrying = window.ChangeDisplaySize(640, 480, 0, 0);
  }).join();
  sdl3::AcceptMainThreadCallbacks();
  EXPECT_EQ(plainError, "Callback canceled");
  EXPECT_EQ(retrying, 1);
  bool traced = false;
  for (const auto &text : log.Texts()) traced = traced || text == "SDL display size: Callback canceled";
  EXPECT_TRUE(traced);
  EXPECT_STREQ(SDL_GetWindowTitle(StateOf(window)->window), "stop");
}

}  // namespace
