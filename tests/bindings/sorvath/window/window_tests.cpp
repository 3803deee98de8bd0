// RuxalTez4.Window from whole programs on a window without a display: what the natives hand
// the engine and back, and the system lock as a script holds it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "fake_window.h"
#include "sorvath/objects/sorvath_clock.h"
#include "system/thread/s_sharable_mutex.h"
#include "system/thread/system_locks.h"
#include "tests/support/system_lock_probe.h"

namespace sorvath_window_test {
namespace {

using RuxalTest::SystemLockFreeElsewhere;


// The scripts here lock through the process-wide system lock, so it has to exist before the first
// program runs.
class SorvathWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  }
};

TEST_F(SorvathWindow, QueriesAndRequestsReachTheEngineWindow) {
  const auto ran = RunWithWindow(
      "RuxalTez4Test.FakeWindow w = new RuxalTez4Test.FakeWindow();"
      "Console.print(\"\" + w.getCooperationLevel() + \" \" + w.getMonitorFrequency() + \" \");"
      "int* size = new int[2]; Console.print(\"\" + w.getDisplaySize(size) + \" \" + size[0] + \"x\" + size[1] + \" \");"
      "Console.print(\"\" + w.setWindowCaption(\"題名\") + w.postUpdate() + \" \");"
      "int* rect = new int[4]; rect[0] = 1; rect[1] = 2; rect[2] = 3; rect[3] = 4;"
      "Console.print(\"\" + w.postUpdate(rect) + \" \" + (w.getRenderDevice() == null) + \" \");"
      // What the base window does not do answers false.
      "Console.print(\"\" + w.closeDisplay() + w.isWindowActive() + \" \");"
      "try { w.getDisplaySize(null); } catch (Exception e) { Console.print(e.getClass().toString() + \" \"); }"
      "try { w.getDisplaySize(new int[1]); } catch (Exception e) { Console.print(e.toString() + \" \"); }"
      "try { w.postUIThread(\"text\"); } catch (Exception e) { Console.print(e.getClass().toString() + \" \"); }"
      "w.dispose(); try { w.getCooperationLevel(); } catch (Exception e) { Console.print(e.getClass().toString()); }");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // The fake's -1 arrives unsigned and its -60 signed. closeDisplay and isWindowActive answer
  // "00". An array of one int is too short for a size and is refused like null, here printed by
  // its message, and a string is no task for postUIThread. After dispose the wrapper throws.
  EXPECT_EQ(ran.out,
            "4294967295 -60 1 640x480 11 1 1 00 NullPointerException "
            "null ポインタを参照しています NullPointerException NullPointerException");
  EXPECT_EQ(FakeWindow::s_caption, L"題名");
  // Two updates were posted, first without a rectangle and then with one; the flag tells of the
  // last.
  EXPECT_FALSE(FakeWindow::s_wholeUpdate);
  EXPECT_EQ(FakeWindow::s_updated.x, 1);
  EXPECT_EQ(FakeWindow::s_updated.height, 4);
  // dispose destroyed the engine window, and no other reference kept it alive.
  EXPECT_EQ(FakeWindow::s_alive, 0);
}

TEST_F(SorvathWindow, LocksNestPerContextAndOnlyTheHolderUnlocks) {
  const auto ran = RunWithWindow(
      "RuxalTez4Test.FakeWindow w = new RuxalTez4Test.FakeWindow();"
      "Console.print(\"\" + w.lock(0) + w.lock(0) + \" \");"
      // Another context (a thread of the script) neither unlocks nor passes through the hold.
      "Thread<String> other = Thread<String> [w] { return \"\" + w.unlock() + w.lock(0); }; other.join();"
      "Console.print(other.getReturned() + \" \");"
      "Console.print(\"\" + w.unlock() + w.unlock() + w.unlock());");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // Two nested locks succeed: "11". The other thread can neither unlock nor lock: "00". Two
  // unlocks then match the two locks, and the third finds nothing held: "110".
  EXPECT_EQ(ran.out, "11 00 110");
  // Asks from outside the script's context, where a hold left behind by uneven counting would
  // show.
  EXPECT_TRUE(SystemLockFreeElsewhere());
}

TEST_F(SorvathWindow, AScriptThatEndsHoldingTheLockGivesItBack) {
  // The two locks nest and are deliberately left without an unlock, so the end of the run has to
  // undo both levels.
  const auto ran = RunWithWindow(
      "RuxalTez4Test.FakeWindow w = new RuxalTez4Test.FakeWindow(); Console.print(\"\" + w.lock(-1) + w.lock(10));");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "11");
  EXPECT_TRUE(SystemLockFreeElsewhere());
}

// In microseconds. Atomic, since the clock may be read from more than one thread.
std::atomic<int64_t> g_fakeMicros{0};
// Each reading moves the clock on by a millisecond: waits end by the clock, not by sleeping.
int64_t SteppingClock() { return g_fakeMicros.fetch_add(1000) + 1000; }

TEST_F(SorvathWindow, ABusyLockAnswersFalseOnceTheTimeOutHasPassed) {
  std::mutex m;
  std::condition_variable cv;
  bool held = false, done = false;
  std::thread holder([&] {
    // Taken before held is announced, so the script cannot start while the lock is still free.
    SSystem::SystemLock->Wait(-1);
    std::unique_lock<std::mutex> lock(m);
    held = true;
    cv.notify_all();
    // Waiting gives up m but not the system lock, which stays held until the script has finished.
    // The unlock follows on this same thread, the one that took it.
    cv.wait(lock, [&] { return done; });
    SSystem::SystemLock->Unlock();
  });
  {
    std::unique_lock<std::mutex> lock(m);
    // The predicate covers both a holder that has announced itself already and a spurious wake-up.
    cv.wait(lock, [&] { return held; });
  }
  Sorvath::SetSorvathClock(&SteppingClock);
  const auto ran = RunWithWindow(
      "RuxalTez4Test.FakeWindow w = new RuxalTez4Test.FakeWindow();"
      "Console.print(\"\" + w.lock(0) + \" \");"
      "boolean got = w.lock(50);"
      "Console.print(\"\" + got + \" \" + w.unlock());",
      -1);
  // The stepping clock is taken out again so that later tests do not run on it.
  Sorvath::SetSorvathClock(nullptr);
  {
    std::lock_guard<std::mutex> lock(m);
    done = true;
  }
  cv.notify_all();
  holder.join();
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // lock(0) fails at once, lock(50) after its time-out, and unlock answers false because the
  // script holds nothing.
  EXPECT_EQ(ran.out, "0 0 0");
  // 50 ms are 50000 microseconds, or fifty readings at 1000 each, so lock(50) did not give up
  // early.
  EXPECT_GE(g_fakeMicros.load(), 50000);
}

}  // namespace
}  // namespace sorvath_window_test
