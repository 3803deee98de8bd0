// The system lock as script threads hold it (Window.lock, VirtualInput.lock): a thread that
// ends holding it gives it back on its own thread, so that joining it and locking again go
// on; and a wait for a lock another context holds ends at the runner's deadline.
#include <gtest/gtest.h>

#include <string>

#include "fake_window.h"
#include "system/thread/s_sharable_mutex.h"
#include "system/thread/system_locks.h"
#include "tests/support/stop_margin.h"
#include "tests/support/system_lock_probe.h"

namespace sorvath_window_test {
namespace {

using RuxalTest::SystemLockFreeElsewhere;


struct Holder {
  const char *name;
  const char *make;  // declares `w`, the object whose lock the script takes
};

const Holder kHolders[] = {
    {"window", "RuxalTez4Test.FakeWindow w = new RuxalTez4Test.FakeWindow();"},
    {"virtual input", "RuxalTez4.VirtualInput w = new RuxalTez4.VirtualInput();"},
};

class SorvathThreadLocks : public ::testing::Test {
 protected:
  void SetUp() override {
    if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  }
};

TEST_F(SorvathThreadLocks, AThreadThatEndsHoldingTheLockGivesItBackOnItsThread) {
  for (const Holder &holder : kHolders) {
    SCOPED_TRACE(holder.name);
    const auto ran = RunWithWindow(std::string(holder.make) +
                                       "Thread<String> t = Thread<String> [w] { return \"\" + w.lock(0) + w.lock(0); };"
                                       "t.join(); Thread<String> other = Thread<String> [w] { return \"\" + w.lock(0); };"
                                       "other.join(); Console.print(t.getReturned() + \" \" + other.getReturned() + \" \");"
                                       "Console.print(\"\" + w.lock(0)); w.unlock();",
                                   3000);
    EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
    EXPECT_EQ(ran.out, "11 1 1");
    EXPECT_TRUE(SystemLockFreeElsewhere());
  }
}

TEST_F(SorvathThreadLocks, AWaitForAHeldLockEndsAtTheDeadline) {
  constexpr int64_t kTimeoutMs = 150;
  struct Row {
    const char *name;
    const char *program;
  } rows[] = {
      // The main script holds the lock and joins a thread that waits for it.
      {"thread waits", "w.lock(0); Thread<String> t = Thread<String> [w] { return \"\" + w.lock(-1); }; t.join();"},
      // A thread holds it and spins; the main script waits for it.
      {"main waits",
       "Thread<String> t = Thread<String> [w] { w.lock(0); while (true) {} return \"\"; };"
       "while (!t.isFinished() && w.lock(0)) { w.unlock(); } w.lock(-1);"},
  };
  for (const Holder &holder : kHolders) {
    // The same run without a wait: what set-up and teardown take.
    const int64_t plain = RuxalTest::ElapsedMs([&] { RunWithWindow(holder.make, 20000); });
    for (const Row &row : rows) {
      SCOPED_TRACE(std::string(holder.name) + ", " + row.name);
      SorvathTest::ScriptRun ran;
      const int64_t took = RuxalTest::ElapsedMs([&] {
        ran = RunWithWindow(std::string(holder.make) + row.program + "Console.print(\"late\");", kTimeoutMs);
      });
      EXPECT_EQ(ran.exitCode, 124) << ran.AllErrors();  // timed out
      EXPECT_EQ(ran.out, "");
      EXPECT_GE(took, kTimeoutMs);
      EXPECT_LT(took, kTimeoutMs + plain + RuxalTest::kStarvedStopMarginMs);
      EXPECT_TRUE(SystemLockFreeElsewhere());
    }
  }
}

}  // namespace
}  // namespace sorvath_window_test
