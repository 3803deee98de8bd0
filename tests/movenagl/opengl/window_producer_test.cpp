// Where the window producer runs GL work: inline on a render thread, posted to the window's
// rendering thread (waited for or not by mode), paced background work, and the lock holds a
// waiting caller gives up.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "tools/gl_rig/gl_rig.h"
#include "recorded_sleeps.h"
#include "system/thread/system_locks.h"
#include "tests/system/fake_clock.h"

namespace {

using namespace MovenaGL;
using gltest::Lambda;

// The producer here has no window, so each mode from -1 to 7 is refused with 1, with or without a
// procedure. No Rig is built as in the tests below, so the system locks are set up by hand.
TEST(WindowProducerDispatch, NullProcedureAndUnboundProducer) {
  gltest::EnsureSystemLocks();
  MGLOpenGLWindowProducer producer;
  bool ran = false;
  Lambda work([&] { ran = true; });
  for (int mode = -1; mode <= 7; ++mode) {
    EXPECT_EQ(producer.Procedure(nullptr, mode), 1) << mode;
    EXPECT_EQ(producer.Procedure(&work, mode), 1) << mode;  // no window to post to
  }
  EXPECT_FALSE(ran);
  // Refused calls must leave nothing pending, so even a zero timeout reports idle.
  EXPECT_EQ(producer.WaitUntilAsyncAllProcedures(0), 0);
}

// On the render thread itself, modes up to 2 run before Procedure returns, while 3, 4 and 7 are
// queued behind the work that is running.
TEST(WindowProducerDispatch, ModesInsidePostedWork) {
  gltest::Rig rig;
  struct Row {
    int mode;
    bool inline_;
  };
  const Row rows[] = {{-1, true}, {0, true}, {1, true}, {2, true}, {3, false}, {4, false}, {7, false}};
  std::vector<bool> ranInline(std::size(rows));
  std::vector<std::atomic<bool>> ranAtAll(std::size(rows));
  std::vector<std::unique_ptr<Lambda>> works;
  // Each Lambda lives on the heap at a fixed address, because queued modes run it after Procedure
  // has returned. The unlimited wait below has to finish before this vector goes away.
  for (size_t i = 0; i < std::size(rows); ++i) works.push_back(std::make_unique<Lambda>([&, i] { ranAtAll[i] = true; }));
  rig.RunGL([&] {
    for (size_t i = 0; i < std::size(rows); ++i) {
      EXPECT_EQ(rig.producer->Procedure(works[i].get(), rows[i].mode), 0);
      // The sample is no race: this lambda occupies the render thread, so queued work cannot start
      // until it returns.
      ranInline[i] = ranAtAll[i];
    }
  });
  EXPECT_EQ(rig.producer->WaitUntilAsyncAllProcedures(-1), 0);
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(ranInline[i], rows[i].inline_) << "mode " << rows[i].mode;
    EXPECT_TRUE(ranAtAll[i]) << "mode " << rows[i].mode;
  }
}

// Sync work asked for on the render thread has to run at once, since posting it and waiting would
// make the thread wait for itself. The flags are plain bools because the outer sync call returns
// after both lambdas have run.
TEST(WindowProducerDispatch, NestedSyncRunsInlineAndPostedWorkIsOnTheRenderThread) {
  gltest::Rig rig;
  bool innerRan = false, innerOnRender = false, outerOnRender = false;
  Lambda inner([&] {
    innerRan = true;
    innerOnRender = rig.producer->IsOnRenderThread();
  });
  Lambda outer([&] {
    outerOnRender = rig.producer->IsOnRenderThread() && rig.window->IsRenderThread();
    rig.producer->Procedure(&inner, procedureSync);
  });
  EXPECT_FALSE(rig.producer->IsOnRenderThread());
  EXPECT_EQ(rig.producer->Procedure(&outer, procedureSync), 0);
  EXPECT_TRUE(outerOnRender);
  EXPECT_TRUE(innerRan);
  EXPECT_TRUE(innerOnRender);
}

TEST(WindowProducerDispatch, UnboundDelayableNeverRuns) {
  gltest::Rig rig;
  rig.window->RunOnRenderThread([&] { rig.producer->DetachWindow(rig.window); });
  bool ran = false;
  Lambda work([&] { ran = true; });
  EXPECT_EQ(rig.producer->Procedure(&work, procedureDelayable), 1);
  // Draining gives wrongly posted work its chance to run, so the check below does not pass merely
  // by looking too early.
  rig.window->Drain();
  EXPECT_FALSE(ran);
  EXPECT_EQ(rig.producer->WaitUntilAsyncAllProcedures(0), 0);
  rig.producer->AttachWindow(rig.window);  // the rig detaches once more at the end
}

TEST(WindowProducerDispatch, AsyncIdleEvent) {
  gltest::Rig rig;
  EXPECT_EQ(rig.producer->WaitUntilAsyncAllProcedures(0), 0);
  std::mutex gate;
  // The test holds the gate, so the posted work cannot finish and the zero-timeout wait has to
  // report 4, still busy. The gate must open before the unlimited wait, or that wait would never
  // end.
  gate.lock();
  Lambda blocked([&] { std::lock_guard<std::mutex> hold(gate); });
  EXPECT_EQ(rig.producer->Procedure(&blocked, procedureLater), 0);
  EXPECT_EQ(rig.producer->WaitUntilAsyncAllProcedures(0), 4);
  gate.unlock();
  EXPECT_EQ(rig.producer->WaitUntilAsyncAllProcedures(-1), 0);
  EXPECT_EQ(rig.producer->GetPendingAsyncCount(), 0);
}

// A post the window refuses must be taken off the pending count again. Otherwise the count would
// stay above zero and a later wait for idle would never end.
TEST(WindowProducerDispatch, RefusedPostIsCountedOutAndFreed) {
  gltest::Rig rig;
  rig.window->refusePosts = true;
  bool ran = false;
  Lambda work([&] { ran = true; });
  for (int mode : {procedureAsync, procedureDelayable, procedureLater, procedureNoRender}) {
    EXPECT_NE(rig.producer->Procedure(&work, mode), 0) << mode;
  }
  EXPECT_EQ(rig.producer->Procedure(&work, procedureSync), 1);
  EXPECT_FALSE(ran);
  EXPECT_EQ(rig.producer->GetPendingAsyncCount(), 0);
  EXPECT_EQ(rig.producer->WaitUntilAsyncAllProcedures(0), 0);
  rig.window->refusePosts = false;
}

// The caller holds the lock twice, and both holds have to go while it waits: with one left, the
// work's own unlimited wait would block and the test would hang. Afterwards the count is back at
// 2, which the two Unlock calls balance.
TEST(WindowProducerDispatch, SyncCallerDropsItsSystemLockHoldsAfterTheWait) {
  gltest::Rig rig;
  rig.window->mode0ReturnsAtOnce = true;
  ASSERT_EQ(rig.window->Lock(-1), 0);
  ASSERT_EQ(rig.window->Lock(-1), 0);
  EXPECT_EQ(rig.window->GetLockCount(), 2);
  bool tookLock = false;
  // The work needs the system lock: it gets it only once the caller has let go.
  Lambda work([&] {
    tookLock = SSystem::SystemLock->Wait(-1) == 0;
    SSystem::SystemLock->Unlock();
  });
  EXPECT_EQ(rig.producer->Procedure(&work, procedureSync), 0);
  EXPECT_TRUE(tookLock);
  EXPECT_EQ(rig.window->GetLockCount(), 2);
  rig.window->Unlock();
  rig.window->Unlock();
  EXPECT_EQ(rig.window->GetLockCount(), 0);
}

TEST(WindowProducerAttachment, CountsPerThread) {
  gltest::Rig rig;
  EXPECT_EQ(rig.producer->AttachGLCurrent(nullptr), 0);
  EXPECT_EQ(rig.producer->AttachGLCurrent(nullptr), 0);
  EXPECT_EQ(rig.producer->GetAttachmentCount(), 2);
  EXPECT_TRUE(rig.producer->IsOnRenderThread());
  // Starting at -1 tells a call that never ran from the results 0 and 1.
  int otherAttach = -1, otherDetach = -1;
  // The first thread still holds two attachments here, so the other thread can neither attach nor
  // detach and gets 1 for both. The holder then needs one detach per attach, and a third is
  // refused.
  std::thread other([&] {
    otherAttach = rig.producer->AttachGLCurrent(nullptr);
    otherDetach = rig.producer->DetachGLCurrent(nullptr);
  });
  other.join();
  EXPECT_EQ(otherAttach, 1);
  EXPECT_EQ(otherDetach, 1);
  EXPECT_EQ(rig.producer->DetachGLCurrent(nullptr), 0);
  EXPECT_EQ(rig.producer->DetachGLCurrent(nullptr), 0);
  EXPECT_EQ(rig.producer->DetachGLCurrent(nullptr), 1);
  EXPECT_FALSE(rig.producer->IsOnRenderThread());
}

TEST(WindowProducerNoRender, PacesAroundTheWork) {
  gltest::Rig rig;
  ruxal_test::FakeClock clock;
  ruxal_test::RecordedSleeps sleeps;
  struct Row {
    bool inFrame;
    int64_t sinceFrame;
    std::vector<long> sleeps;
  };
  // Work of 12 ms: 3 ms before it during a frame, then min(12, 5), then 3 in a frame, or 1
  // when the last frame began more than 15 ms ago.
  const Row rows[] = {{true, 4, {3, 5, 3}}, {false, 20, {5, 1}}, {false, 10, {5}}};
  for (const Row &row : rows) {
    rig.window->frameInProgress = row.inFrame;
    rig.window->sinceFrameStart = row.sinceFrame;
    // The recorded sleeps are static and outlive a row, so they are emptied before each one.
    sleeps.Clear();
    bool noRender = false;
    Lambda work([&] {
      noRender = rig.producer->IsInNoRenderProcedure() && rig.producer->IsOnRenderThread();
      // Only this step moves the fake clock, which makes the work last exactly 12 ms however slow
      // the machine is.
      ruxal_test::FakeClock::AdvanceMs(12);
    });
    EXPECT_EQ(rig.producer->Procedure(&work, procedureNoRender), 0);
    // The comparison relies on this wait ending after the sleeps that follow the work, not just
    // after the work.
    EXPECT_EQ(rig.producer->WaitUntilAsyncAllProcedures(-1), 0);
    EXPECT_TRUE(noRender);
    EXPECT_EQ(sleeps.Taken(), row.sleeps) << "in frame " << row.inFrame << ", since " << row.sinceFrame;
  }
}

// The job is started from the render thread and posts sync work back to it. That thread therefore
// has to serve posts while it waits for the job, or the two would block each other.
TEST(ContextWorker, JobPostsRunOnTheServingRenderThread) {
  gltest::Rig rig;
  struct Job {
    MGLOpenGLWindowProducer *producer;
    gltest::TestWindow *window;
    std::vector<bool> onRender;
  } job{rig.producer, rig.window, {}};
  long result = -1;
  rig.RunGL([&] {
    result = rig.producer->RunOnWorkerThread(
        [](void *argument) -> long {
          auto *j = static_cast<Job *>(argument);
          for (int i = 0; i < 3; ++i) {
            // Each sync post finishes before the next is made, so the vector needs no lock.
            Lambda work([j] { j->onRender.push_back(j->window->IsRenderThread()); });
            j->producer->Procedure(&work, procedureSync);
          }
          return 7;
        },
        &job);
  });
  EXPECT_EQ(job.onRender, (std::vector<bool>{true, true, true}));
  EXPECT_GE(result, 0);
  // Off the render thread the job runs directly.
  EXPECT_EQ(rig.producer->RunOnWorkerThread([](void *) -> long { return 5; }, nullptr), 5);
}

}  // namespace
