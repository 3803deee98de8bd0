// The abstract window's defaults, window list and lock, and the frame pacer.
#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "common/movenagl/window/frame_pacer.h"
#include "common/movenagl/window/mgl_abstract_window.h"
#include "recorded_sleeps.h"
#include "system/thread/system_locks.h"
#include "tests/system/fake_clock.h"

namespace {

using namespace MovenaGL;

class PlainWindow : public MGLAbstractWindow {
 public:
  int32_t ChangeDisplaySize(int32_t w, int32_t h, int32_t bits, int32_t frequency) override {
    seen = {w, h, bits, frequency};
    return 7;
  }
  int32_t CaptureMouse(int32_t) override { return 0; }
  int32_t ReleaseMouse(int32_t) override { return 0; }
  void *GetRenderContext(int32_t) override { return nullptr; }
  void ReleaseRenderContext(void *) override {}
  S3DRenderDevice *GetRenderDevice() override { return nullptr; }
  std::vector<int32_t> seen;
};

class SystemLocks : public ::testing::Test {
 protected:
  void SetUp() override {
    if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  }
};

TEST_F(SystemLocks, DefaultsListAndSetters) {
  PlainWindow window;
  EXPECT_EQ(window.CreateWindow(L"", 1, 1, 0, nullptr), 1);
  EXPECT_FALSE(window.IsWindowActive());
  EXPECT_EQ(window.PostRenderingThread(nullptr, 0), 1);
  WindowVector point{3, 4};
  window.ScreenPositionFromClient(&point);
  EXPECT_EQ(point.y, 4);
  EXPECT_EQ(window.ResizeDisplay(640, 480), 7);
  EXPECT_EQ(window.seen, (std::vector<int32_t>{640, 480, 0, 0}));

  PlainWindow second;
  MGLAbstractWindow::RegisterWindow(&window);
  MGLAbstractWindow::RegisterWindow(&second);
  MGLAbstractWindow::RegisterWindow(&window);  // twice: still one entry
  EXPECT_EQ(MGLAbstractWindow::GetFirstWindow(), &window);
  EXPECT_EQ(window.GetNextWindow(), &second);
  EXPECT_EQ(second.GetNextWindow(), nullptr);
  MGLAbstractWindow::UnregisterWindow(&window);
  MGLAbstractWindow::UnregisterWindow(&window);  // not in the list: nothing
  EXPECT_EQ(MGLAbstractWindow::GetFirstWindow(), &second);

  struct Paint : MGLPaintInterface {
    void OnPaint(MGLAbstractWindow *, void *) override {}
  } a, b;
  EXPECT_EQ(window.SetPaintInterface(&a), nullptr);
  EXPECT_EQ(window.SetPaintInterface(&b), &a);
  EXPECT_EQ(window.GetPaintInterface(), &b);
  MGLMouseInterface mouse;
  EXPECT_FALSE(mouse.OnMouseWheel(&window, 1, 0, 0, 0));
}

TEST_F(SystemLocks, ReleaseAllAndRestore) {
  PlainWindow window;
  EXPECT_EQ(window.ReleaseAllLocks(), 0);  // nobody holds the lock
  window.RestoreLocks(0);
  EXPECT_EQ(window.GetLockCount(), 0);
  ASSERT_EQ(window.Lock(-1), 0);
  ASSERT_EQ(window.Lock(-1), 0);
  ASSERT_EQ(window.Lock(-1), 0);
  EXPECT_EQ(window.GetLockCount(), 3);
  const int32_t held = window.ReleaseAllLocks();
  EXPECT_EQ(held, 3);
  EXPECT_EQ(window.GetLockCount(), 0);
  int32_t otherLock = -1;
  std::thread other([&] {
    otherLock = window.Lock(0);
    if (otherLock == 0) window.Unlock();
  });
  other.join();
  EXPECT_EQ(otherLock, 0);  // really released
  window.RestoreLocks(held);
  EXPECT_EQ(window.GetLockCount(), 3);  // the holder entry is back with its count
  // A second holder admitted to the lock: nothing is released.
  // The second holder keeps its hold until it is told to give it up on its own thread: a hold
  // left behind by a thread that ended would stay in the holder table for every later test.
  std::promise<void> admittedHolds;
  std::promise<void> releaseAdmitted;
  std::thread admitted([&, release = releaseAdmitted.get_future()] {
    SSystem::SystemLock->LockShared();
    admittedHolds.set_value();
    release.wait();
    SSystem::SystemLock->UnlockShared();
  });
  admittedHolds.get_future().wait();
  EXPECT_EQ(window.ReleaseAllLocks(), 0);
  releaseAdmitted.set_value();
  admitted.join();
  for (int i = 0; i < 3; ++i) window.Unlock();
  EXPECT_EQ(SSystem::SystemLock->GetHolderCount(), 0) << "no hold outlives the test";
}

TEST(FramePacer, Rows) {
  ruxal_test::FakeClock clock;
  ruxal_test::RecordedSleeps sleeps;
  struct Row {
    const char *name;
    uint64_t flags;
    uint32_t rate, divisor, elapsed;
    std::vector<long> sleeps;
    uint32_t step;
    int32_t lateness;
    uint32_t startStep = 1, lastWork = 0;
  };
  const Row rows[] = {
      // The recorded sleeps pass no time: lateness 5 - 17 = -12, smoothed to -10.
      {"5 ms, no sharing", 2, 60, 0, 5, {11}, 1, -10},
      {"5 ms, sharing, divisor 0", 3, 60, 0, 5, {6}, 1, -10},
      {"70 ms late", 2, 60, 0, 70, {}, 4, 47},
      {"pacing off", 0, 60, 0, 70, {}, 1, 0},
      {"rate 0", 2, 0, 0, 70, {}, 1, 0},
      // After hours asleep the frame is simply late: its products leave 32 bits.
      {"11 hours late", 2, 60, 0, 40000000, {}, 4, 66},
      // A gap past 2^31 ms is late as well, not a sleep of weeks.
      {"25 days late", 2, 60, 0, 0x80000005u, {}, 4, 66},
      // On time with a step above 1: the step comes down to what the work times need.
      {"step 4 shrinks to the work", 2, 60, 0, 5, {61}, 1, -54, 4, 10},
      {"rate 120 keeps a margin of 1 ms", 2, 120, 0, 5, {19}, 2, -17, 3, 15},
  };
  for (const Row &row : rows) {
    sleeps.Clear();
    FramePacer pacer;
    pacer.flags = row.flags;
    pacer.rate = row.rate;
    pacer.step = row.startStep;
    pacer.lastWork = row.lastWork;
    pacer.lastTick = static_cast<int64_t>(ruxal_test::FakeClock::NowMs());
    ruxal_test::FakeClock::AdvanceMs(row.elapsed);
    pacer.Pace(3, row.divisor);
    EXPECT_EQ(sleeps.Taken(), row.sleeps) << row.name;
    EXPECT_EQ(pacer.step, row.step) << row.name;
    EXPECT_EQ(pacer.lateness, row.lateness) << row.name;
    EXPECT_EQ(pacer.lastWork, 3u) << row.name;
  }
}

}  // namespace
