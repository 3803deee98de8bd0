/*
 * Exercises the Futex call, where op 0 sleeps while the word still holds the given value and op 1
 * wakes up to the given number of sleepers. One table-driven test covers the failures, and the
 * others run real threads to check wake order, counts, timed waits and a long handshake between
 * two threads. FutexWaiterCount tells a test when a thread is really asleep, which must be known
 * before a wake can have a predictable result.
 */
#include "system/thread/futex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <thread>
#include <vector>

namespace {

using SSystem::Futex;
using SSystem::FutexWaiterCount;

// A started thread may not have reached its wait yet, and a wake sent too early would find nobody.
// The count must match exactly and there is no time limit, so a wrong expected count hangs the
// test.
void WaitForSleepers(const int32_t *word, int32_t count) {
  while (FutexWaiterCount(word) != count) {
    std::this_thread::yield();
  }
}

struct ErrorCase {
  const char *name;
  int32_t op;
  bool null_word;
  bool misaligned;
  int32_t value;
  bool has_timeout;
  timespec timeout;
  bool word2;
  int32_t value3;
  int expected_errno;
};

TEST(FutexTest, ReportsEachFailureWithItsErrno) {
  // The word under test holds 5, so a wait with value 5 gets past the word check and one with 4
  // stops there with EAGAIN. The second row has two errors at once and fixes their order: the op
  // is judged before the pointer. In the overflow row, 9223372036 seconds is within 0.86 s of the
  // largest signed 64-bit nanosecond count, so adding the current time passes it.
  const ErrorCase cases[] = {
      {"unknown op", 2, false, false, 0, false, {}, false, 0, ENOSYS},
      {"unknown op before null word", 2, true, false, 0, false, {}, false, 0, ENOSYS},
      {"null word", 0, true, false, 0, false, {}, false, 0, EFAULT},
      {"misaligned word", 1, false, true, 1, false, {}, false, 0, EINVAL},
      {"word2 set", 1, false, false, 1, false, {}, true, 0, EINVAL},
      {"value3 set", 0, false, false, 5, false, {}, false, 1, EINVAL},
      {"wake with time-out", 1, false, false, 1, true, {0, 0}, false, 0, EINVAL},
      {"wake negative count", 1, false, false, -1, false, {}, false, 0, EINVAL},
      {"nanoseconds too large", 0, false, false, 5, true, {0, 1000000000}, false, 0, EINVAL},
      {"negative seconds", 0, false, false, 5, true, {-1, 0}, false, 0, EINVAL},
      {"deadline overflow", 0, false, false, 5, true, {9223372036, 0}, false, 0, EOVERFLOW},
      // The largest nanosecond count passes validation and reaches the word check.
      {"largest nanoseconds", 0, false, false, 4, true, {0, 999999999}, false, 0, EAGAIN},
      {"word differs", 0, false, false, 4, false, {}, false, 0, EAGAIN},
      {"time-out", 0, false, false, 5, true, {0, 100000}, false, 0, ETIMEDOUT},
      {"zero time-out", 0, false, false, 5, true, {0, 0}, false, 0, ETIMEDOUT},
  };
  // Two elements, so the four bytes at offset 2 still lie inside the array while their address is
  // surely not a multiple of 4.
  alignas(8) int32_t words[2] = {5, 5};
  int dummy = 0;
  for (const ErrorCase &c : cases) {
    int32_t *word = c.null_word ? nullptr
                    : c.misaligned
                        ? reinterpret_cast<int32_t *>(reinterpret_cast<char *>(words) + 2)
                        : &words[0];
    // Without the reset, an errno left by the previous row could satisfy this one.
    errno = 0;
    const int32_t result = Futex(word, c.op, c.value, c.has_timeout ? &c.timeout : nullptr,
                                 c.word2 ? &dummy : nullptr, c.value3);
    EXPECT_EQ(result, -1) << c.name;
    EXPECT_EQ(errno, c.expected_errno) << c.name;
    // A failed call must leave no waiter behind, the timed-out waits included.
    EXPECT_EQ(FutexWaiterCount(&words[0]), 0) << c.name;
  }
}

TEST(FutexTest, WakeWithoutSleepersReturnsZero) {
  int32_t word = 0;
  EXPECT_EQ(Futex(&word, 1, 0, nullptr, nullptr, 0), 0);
  EXPECT_EQ(Futex(&word, 1, 10, nullptr, nullptr, 0), 0);
}

TEST(FutexTest, WakesOldestSleepersFirstAndCountsEachOnce) {
  int32_t word = 7;
  int32_t other = 7;
  // Futex returns 0 or -1 in these tests, so -2 marks a thread that has not come back yet.
  std::atomic<int> returned[3] = {-2, -2, -2};
  std::vector<std::thread> threads;
  for (int i = 0; i < 3; ++i) {
    // The index is captured by value because the loop changes it while the thread runs.
    threads.emplace_back([&, i] { returned[i] = Futex(&word, 0, 7, nullptr, nullptr, 0); });
    WaitForSleepers(&word, i + 1);  // fixes the order in which they started to wait
  }
  // A sleeper of another word is neither woken nor counted.
  std::thread bystander([&] { Futex(&other, 0, 7, nullptr, nullptr, 0); });
  WaitForSleepers(&other, 1);

  EXPECT_EQ(Futex(&word, 1, 2, nullptr, nullptr, 0), 2);
  threads[0].join();
  threads[1].join();
  EXPECT_EQ(returned[0], 0);
  EXPECT_EQ(returned[1], 0);
  EXPECT_EQ(returned[2], -2);
  EXPECT_EQ(FutexWaiterCount(&word), 1);

  // Two are asked for but one is left, so the answer is 1: sleepers woken earlier are not counted
  // again.
  EXPECT_EQ(Futex(&word, 1, 2, nullptr, nullptr, 0), 1);
  threads[2].join();
  EXPECT_EQ(returned[2], 0);

  // The answer 1 proves that the bystander slept through both wakes of the other word. It must be
  // woken before the join, which would otherwise block.
  EXPECT_EQ(Futex(&other, 1, 1, nullptr, nullptr, 0), 1);
  bystander.join();
}

TEST(FutexTest, WakeBeforeDeadlineEndsTimedWait) {
  int32_t word = 1;
  std::atomic<int32_t> result{-2};
  std::thread sleeper([&] {
    // Long enough that only the wake can end the wait within a normal test run.
    const timespec timeout{600, 0};
    result = Futex(&word, 0, 1, &timeout, nullptr, 0);
  });
  WaitForSleepers(&word, 1);
  EXPECT_EQ(Futex(&word, 1, 1, nullptr, nullptr, 0), 1);
  sleeper.join();
  EXPECT_EQ(result, 0);
}

TEST(FutexTest, ChangeThenWakeNeverLosesASleeper) {
  // The pattern every lock uses: change the word atomically, then wake.
  int32_t word = 0;
  constexpr int kRounds = 2000;
  std::thread sleeper([&] {
    for (int round = 0; round < kRounds; ++round) {
      // The word counts half rounds: in round 0 the main thread moves it from 0 to 1 and this one
      // from 1 to 2. If it changes between the load and the Futex call, Futex sees a different
      // value and does not sleep. The result is ignored because the loop reads the word again; a
      // lost wake would show as a hang.
      while (std::atomic_ref<int32_t>(word).load() == 2 * round) {
        Futex(&word, 0, 2 * round, nullptr, nullptr, 0);
      }
      std::atomic_ref<int32_t>(word).store(2 * round + 2);
      Futex(&word, 1, 1, nullptr, nullptr, 0);
    }
  });
  for (int round = 0; round < kRounds; ++round) {
    std::atomic_ref<int32_t>(word).store(2 * round + 1);
    Futex(&word, 1, 1, nullptr, nullptr, 0);
    while (std::atomic_ref<int32_t>(word).load() == 2 * round + 1) {
      Futex(&word, 0, 2 * round + 1, nullptr, nullptr, 0);
    }
  }
  sleeper.join();
  EXPECT_EQ(word, 2 * kRounds);
}

}  // namespace
