#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <vector>

#include "system/platform/processor_count.h"
#include "system/platform/sleep.h"
#include "system/platform/system_lock_word.h"

namespace {

using namespace SSystem;

std::vector<timespec> g_requests;
int g_interruptions = 0;

// Sleeps nothing; the first calls report an interruption with part of the time left.
int FakeNanosleep(const timespec *request, timespec *remaining) {
  // Copied before remaining is written, as a caller may pass one timespec for both.
  g_requests.push_back(*request);
  if (g_interruptions > 0) {
    --g_interruptions;
    *remaining = {request->tv_sec / 2, request->tv_nsec / 2};
    errno = EINTR;
    return -1;
  }
  return 0;
}

class SleepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_requests.clear();
    g_interruptions = 0;
    SetNanosleepForTesting(FakeNanosleep);
  }
  // Without this the fake would stay in place for whatever sleeps later.
  void TearDown() override { SetNanosleepForTesting(nullptr); }
};

TEST_F(SleepTest, SplitsMillisecondsIntoSecondsAndNanoseconds) {
  Sleep(1500);
  ASSERT_EQ(g_requests.size(), 1u);
  EXPECT_EQ(g_requests[0].tv_sec, 1);
  EXPECT_EQ(g_requests[0].tv_nsec, 500000000);
}

TEST_F(SleepTest, ResumesWithTheRemainingTimeAfterASignal) {
  g_interruptions = 2;
  Sleep(3000);
  // Three seconds are cut to {1, 0} and then {0, 0} by the integer halving; the third call is made
  // even with nothing left.
  ASSERT_EQ(g_requests.size(), 3u);
  EXPECT_EQ(g_requests[1].tv_sec, 1);
  EXPECT_EQ(g_requests[2].tv_sec, 0);
  EXPECT_EQ(g_requests[2].tv_nsec, 0);
}

TEST_F(SleepTest, NegativeValuesReturnAtOnce) {
  // Both arguments are negative as signed 32-bit numbers and never reach the fake, while zero
  // still makes one call.
  Sleep(0xFFFFFFFFu);
  Sleep(0x80000000u);
  EXPECT_TRUE(g_requests.empty());
  Sleep(0);
  EXPECT_EQ(g_requests.size(), 1u);
}

TEST(SystemLockWordTest, LockedCountersAreConsistentAcrossThreads) {
  int32_t counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 10000; ++i) {
        if (t % 2 == 0) {
          AtomicAdd(&counter, 3);
        } else {
          AtomicSub(&counter, 1);
        }
      }
    });
  }
  for (auto &thread : threads) thread.join();
  // 60000 added less 20000 taken gives 40000; a lost update would miss it. Both calls return the
  // new value.
  EXPECT_EQ(counter, 2 * 10000 * 3 - 2 * 10000);
  EXPECT_EQ(AtomicAdd(&counter, 5), 40005);
  EXPECT_EQ(AtomicSub(&counter, 40006), -1);
}

TEST(ProcessorCountTest, IsAtLeastOneAndReplaceable) {
  EXPECT_GE(GetLogicalProcessorCount(), 1);
  SetLogicalProcessorCountForTesting(1);
  EXPECT_EQ(GetLogicalProcessorCount(), 1);
  SetLogicalProcessorCountForTesting(0);
  EXPECT_GE(GetLogicalProcessorCount(), 1);
}

// The allowed count follows the affinity mask (narrowed here on a thread of its own, which the
// call reads as the process's), and never passes the logical count.
TEST(ProcessorCountTest, AllowedCountFollowsTheAffinityMask) {
  SetLogicalProcessorCountForTesting(8);
  int32_t narrowed = 0, capped = 0, whole = 0;
  std::thread([&] {
    cpu_set_t mask;
    ASSERT_EQ(sched_getaffinity(0, sizeof mask, &mask), 0);
    whole = CPU_COUNT(&mask);
    // Processor 0 need not be in the mask, so the first one allowed is looked up.
    int first = 0;
    while (!CPU_ISSET(first, &mask)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    narrowed = GetAllowedProcessorCount();
    SetLogicalProcessorCountForTesting(1);
    ASSERT_EQ(sched_setaffinity(0, sizeof mask, &mask), 0);
    capped = GetAllowedProcessorCount();
  }).join();
  SetLogicalProcessorCountForTesting(0);
  EXPECT_EQ(narrowed, 1);
  EXPECT_EQ(capped, 1);
  EXPECT_EQ(GetAllowedProcessorCount(), std::min(whole, GetLogicalProcessorCount()));
}

}  // namespace
