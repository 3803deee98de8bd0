// WindowSprite values without a display: its records and constants, the receiver checks, the
// sprite lock it takes for a script, and the structure arguments it refuses.
#include <thread>

#include "bindings_fixture.h"
#include "calmeth/corelib/declaration/cm_native_wrapper.h"
#include "calmeth/values/native/cm_native_object.h"
#include "common/movenaglx/sprite/window/mglx_window_sprite.h"
#include "loaded_program_fixture.h"
#include "system/thread/system_locks.h"
#include "tests/bindings/sorvath/sprite/log_capture.h"
#include "tests/support/stop_margin.h"
#include "tests/support/system_lock_probe.h"

namespace CalmethBindingsTest {
namespace {

using WindowSprites = ProgramTest;

TEST_F(WindowSprites, RecordsConstantsAndStructureArguments) {
  const Row rows[] = {
      {"return \"\" + WindowSprite.flagLayeredWindow + WindowSprite.flagUseDblClick + \" \" + "
       "WindowSprite.layoutAlignBottom + \" \" + WindowSprite.postAsyncNoRender + \" [\" + "
       "WindowSprite.Stereo3D.MonoView + \"] \" + WindowSprite.Stereo3D.NVStereoBLT;",
       "11 32 2 [] NVStereoBLT"},
      {"WindowSprite.UpdateParameter u = new WindowSprite.UpdateParameter(); u.framesPerSec = 60; "
       "u.msecFrameError = -2; return \"\" + u.framesPerSec + \" \" + u.msecFrameError + \" \" + u.flagsUpdate;",
       "60 -2 0"},
      {"WindowSprite w = new WindowSprite(); Vector2D none = null; return \"\" + "
       "(w.screenPositionFromClient(none) == null) + \" \" + w.getInternalDisplayPosition(new Rect(), null) + \" \" "
       "+ w.getWindowClientRect(null) + \" \" + w.getCursorPosition(null) + \" \" + w.postUIThread(null);",
       "true false false false false"},
      // The Sprite methods work on it, and it stands for a Window.
      {"WindowSprite w = new WindowSprite(); w.setID(\"main\"); Window asWindow = w; Sprite c = new Sprite(); "
       "w.addChild(c); return c.getParent().getID() + \" \" + w.getChildCount();",
       "main 1"},
  };
  RunRows(rows, std::size(rows));
}

// A window sprite that keeps what the methods hand it.
class RecordingWindow : public MovenaGL::MGLWindowSprite {
 public:
  MovenaGL::MGLError ProcessUserInput(uint64_t timeout) override {
    log += "input " + std::to_string(timeout) + ";";
    return 0;
  }
  MovenaGL::MGLError GetNormalWindowPosition(MovenaGL::WindowPoint *, MovenaGL::WindowSize *size) override {
    log += std::string("position ") + (size != nullptr ? "size" : "none") + ";";
    return 0;
  }
  uint32_t GetMonitorFrequency() override { return 0xFFFFFFFF; }
  // Runs what it is handed at once, as a synchronous post does.
  MovenaGL::MGLError PostRenderingThread(SSystem::SProcedure *procedure, int32_t mode) override {
    log += "post " + std::to_string(mode) + ";";
    procedure->Execute();
    procedure->OnEnd();
    return 0;
  }
  void PostUpdate(const MovenaGL::MGLSpriteRect *rect) override {
    log += rect == nullptr ? std::string("whole;")
                           : "rect " + std::to_string(rect->left) + " " + std::to_string(rect->top) + " " +
                                 std::to_string(rect->right) + " " + std::to_string(rect->bottom) + ";";
  }
  std::string log;
};

using WindowSpriteCalls = LoadedProgramTest;

// What the engine window receives: the default time-out, a Point required and a Size optional,
// a rectangle's inclusive edges; a frequency read as a signed 32-bit number.
TEST_F(WindowSpriteCalls, TheEngineWindowGetsTheArgumentsAsTheMethodsDefineThem) {
  Load("WindowSprite w = new WindowSprite();");
  auto *wrapper = BSLCast<Calmeth::CMNativeObject>(Global(L"w"));
  ASSERT_NE(wrapper, nullptr);
  auto *window = new RecordingWindow;
  Calmeth::AttachOwnedObject(wrapper, static_cast<MovenaGL::MGLSprite *>(window));
  EXPECT_EQ(Run("w.processUserInput(); w.processUserInput(5); "
                "boolean none = w.getNormalWindowPosition(null); w.getNormalWindowPosition(new Point()); "
                "w.getNormalWindowPosition(new Point(), new Size()); w.postUpdate(); w.postUpdate(new Rect(10, 20, 0, 0)); "
                "return \"\" + none + \" \" + w.getMonitorFrequency();"),
            "false -1");
  EXPECT_EQ(window->log, "input 1;input 5;position none;position size;whole;rect 10 20 9 19;");
}

// The UI thread of a window is its rendering thread: a UI post runs there as a synchronous one.
TEST_F(WindowSpriteCalls, APostToTheUIThreadRunsTheRunnableOnTheRenderingThread) {
  Load("class Counter implements Runnable { int runs = 0; function run() { runs = runs + 1; } } "
       "WindowSprite w = new WindowSprite(); Counter c = new Counter();");
  auto *wrapper = BSLCast<Calmeth::CMNativeObject>(Global(L"w"));
  ASSERT_NE(wrapper, nullptr);
  auto *window = new RecordingWindow;
  Calmeth::AttachOwnedObject(wrapper, static_cast<MovenaGL::MGLSprite *>(window));
  EXPECT_EQ(Run("boolean ui = w.postUIThread(c); boolean late = w.postRenderingThread(c, 1); "
                "return \"\" + ui + \" \" + late + \" \" + c.runs;"),
            "true true 2");
  EXPECT_EQ(window->log, "post 0;post 1;");
}

// What a posted Runnable raises stays in its own context: the poster is not told and the log
// gets nothing.
TEST_F(WindowSpriteCalls, AnExceptionInAPostedRunnableIsDropped) {
  Load("class Thrower implements Runnable { int runs = 0; function run() { runs = runs + 1; "
       "throw new Exception(\"posted\"); } } "
       "WindowSprite w = new WindowSprite(); Thrower t = new Thrower();");
  auto *wrapper = BSLCast<Calmeth::CMNativeObject>(Global(L"w"));
  ASSERT_NE(wrapper, nullptr);
  Calmeth::AttachOwnedObject(wrapper, static_cast<MovenaGL::MGLSprite *>(new RecordingWindow));
  sorvath_sprite_test::LogCapture log;
  EXPECT_EQ(Run("boolean ok = w.postUIThread(t); return \"\" + ok + \" \" + t.runs;"), "true 1");
  EXPECT_EQ(log.All().find("posted"), std::string::npos) << log.All();
}

TEST_F(WindowSprites, LockUnlockAndTestLockedActOnlyForAWindowSprite) {
  EXPECT_EQ(Run("WindowSprite w = new WindowSprite(); w.lock(); w.lock(); long a = w.testLocked(); w.unlock(); "
                "w.unlock(); w.unlock(); return \"\" + a + \" \" + w.testLocked();"),
            "2 0");
  // A receiver that holds no window sprite raises and leaves the process-wide lock alone.
  EXPECT_EQ(Run("WindowSprite w = new WindowSprite(); w.dispose(); w.unlock(); return 1;"),
            "!this が WindowSprite ではありません");
  EXPECT_EQ(Run("WindowSprite w = new WindowSprite(); w.dispose(); w.lock(); return 1;"),
            "!this が WindowSprite ではありません");
  ASSERT_NE(SSystem::SystemLock, nullptr);
  int32_t taken = -1;
  std::thread other([&taken] {
    taken = SSystem::SystemLock->Lock(0);
    if (taken == 0) SSystem::SystemLock->Unlock();
  });
  other.join();
  EXPECT_EQ(taken, 0);  // not left held by the failed lock
}

// An engine call holding the lock around the script keeps its level through the script's
// unlock: the script gives back only what it took.
TEST_F(WindowSprites, AnUnlockLeavesTheEnginesOwnLevel) {
  ASSERT_NE(SSystem::SystemLock, nullptr);
  ASSERT_EQ(SSystem::SystemLock->Lock(-1), 0);
  const std::string out = Run("WindowSprite w = new WindowSprite(); w.lock(); w.unlock(); w.unlock(); "
                              "return w.testLocked();");
  const int32_t held = SSystem::SystemLock->GetLockCount();
  SSystem::SystemLock->Unlock();
  EXPECT_EQ(out, "1");
  EXPECT_EQ(held, 1);
  EXPECT_TRUE(RuxalTest::SystemLockFreeElsewhere());
}

using RuxalTest::SystemLockFreeElsewhere;


// The lock is counted per thread: a script thread that ends holding it gives it back there,
// where the unlock counts, so another thread and the main script take it after the join.
TEST_F(WindowSprites, AThreadThatEndsHoldingTheLockGivesItBackOnItsThread) {
  EXPECT_EQ(Run("var w = new WindowSprite(); class T extends Thread { function run() { w.lock(); w.lock(); } } "
                "var t = new T(); t.start(); t.join(); w.lock(); long held = w.testLocked(); w.unlock(); "
                "return \"\" + held;"),
            "1");
  EXPECT_TRUE(SystemLockFreeElsewhere());
}

// The main script holds the lock and joins a thread that waits for it: the machine's stop
// ends both waits, and the thread's never granted wait leaves nothing held.
TEST_F(WindowSprites, AWaitForAHeldLockEndsAtTheStop) {
  constexpr int64_t kTimeoutMs = 150;
  int64_t took = 0;
  std::string out;
  {
    RuxalTest::DeadlineStop deadline(kTimeoutMs, [this] { machine_->RequestStop(); });
    out = Run("var w = new WindowSprite(); w.lock(); class T extends Thread { function run() { w.lock(); } } "
              "var t = new T(); t.start(); t.join(); return \"late\";");
    took = deadline.Finish();
  }
  EXPECT_NE(out, "late");
  EXPECT_GE(took, kTimeoutMs);
  EXPECT_LT(took, kTimeoutMs + RuxalTest::kStarvedStopMarginMs);
  // The main script's own level is this thread's; the thread's run left none.
  while (SSystem::SystemLock->GetLockCount() > 0) SSystem::SystemLock->Unlock();
  machine_->TerminateThreads();
  EXPECT_TRUE(SystemLockFreeElsewhere());
}

}  // namespace
}  // namespace CalmethBindingsTest
