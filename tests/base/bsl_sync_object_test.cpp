#include "base/bsl_sync_object.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace {

// A fake clock whose waits advance time to the deadline instead of sleeping.
std::atomic<std::uint64_t> g_fakeNow{1000};
// Keeps its value between tests, so a test that checks it sets it to zero first.
std::atomic<int> g_fakeWaits{0};
std::uint64_t FakeNow() { return g_fakeNow.load(); }
// Returns without a notification and with the lock still held, as an expired condition variable
// wait does. The next clock reading equals the deadline exactly.
void FakeWaitUntil(std::condition_variable&, std::unique_lock<std::mutex>&, std::uint64_t deadline) {
  g_fakeWaits++;
  g_fakeNow.store(deadline);
}
const BSLWaitClock kFakeClock = {FakeNow, FakeWaitUntil};

// The destructor also runs when a test returns early, so the fake clock cannot leak into the next
// one.
struct FakeClockScope {
  FakeClockScope() { BSLSetWaitClockForTesting(&kFakeClock); }
  ~FakeClockScope() { BSLSetWaitClockForTesting(nullptr); }
};

// An event with manual true stays signalled after a successful wait; with false the wait clears
// it.
BSLSyncObject Event(bool signalled, bool manual = true) {
  BSLSyncObject o;
  o.kind = 0;
  o.manualReset = manual ? 1 : 0;
  o.signalled = signalled ? 1 : 0;
  return o;
}

}  // namespace

TEST(BSLWait, BadArgumentsFail) {
  BSLSyncObject e = Event(true);
  BSLSyncObject* one[1] = {&e};
  BSLSyncObject* many[65];
  // Every slot is valid, so the call with 65 entries can fail only on its count; 64 is accepted.
  for (auto& p : many) p = &e;
  BSLSyncObject* withNull[2] = {&e, nullptr};
  BSLSyncObject* withMinus[2] = {&e, reinterpret_cast<BSLSyncObject*>(~std::uintptr_t{0})};
  EXPECT_EQ(BSLWaitForMultipleObjects(0, one, false, 0), 0xFFFFFFFFu);
  EXPECT_EQ(BSLWaitForMultipleObjects(65, many, false, 0), 0xFFFFFFFFu);
  EXPECT_EQ(BSLWaitForMultipleObjects(64, many, true, 0), 0u);
  EXPECT_EQ(BSLWaitForMultipleObjects(1, nullptr, false, 0), 0xFFFFFFFFu);
  EXPECT_EQ(BSLWaitForMultipleObjects(2, withNull, false, 0), 0xFFFFFFFFu);
  EXPECT_EQ(BSLWaitForMultipleObjects(2, withMinus, true, 0), 0xFFFFFFFFu);
  EXPECT_EQ(BSLSetEvent(nullptr), 0);
}

TEST(BSLWait, AnyTakesFirstAvailableAndClearsOnlyIt) {
  BSLSyncObject a = Event(false), b = Event(true, false), c = Event(true, false);
  BSLSyncObject* objs[3] = {&a, &b, &c};
  // The result is the index of the object taken: a is off, so b at index 1 wins although c is
  // ready too.
  EXPECT_EQ(BSLWaitForMultipleObjects(3, objs, false, 0), 1u);
  EXPECT_EQ(b.signalled, 0);
  EXPECT_EQ(c.signalled, 1);
}

TEST(BSLWait, ZeroTimeOutTestsOnly) {
  BSLSyncObject off = Event(false), on = Event(true, true);
  BSLSyncObject* o1[1] = {&off};
  BSLSyncObject* o2[1] = {&on};
  EXPECT_EQ(BSLWaitForMultipleObjects(1, o1, false, 0), 258u);
  EXPECT_EQ(BSLWaitForMultipleObjects(1, o2, false, 0), 0u);
  EXPECT_EQ(on.signalled, 1);
}

TEST(BSLWait, AllTimesOutOnFakeClockAndAcquiresNothing) {
  FakeClockScope clock;
  g_fakeWaits = 0;
  // The ready auto-reset event comes first, so a wait that took objects one by one would clear it
  // before finding b unset.
  BSLSyncObject a = Event(true, false), b = Event(false);
  BSLSyncObject* objs[2] = {&a, &b};
  const std::uint64_t start = g_fakeNow.load();
  EXPECT_EQ(BSLWaitForMultipleObjects(2, objs, true, 50), 258u);
  // The timeout is in milliseconds and the clock in nanoseconds: from 1000, a 50 ms wait ends at
  // 50,001,000.
  EXPECT_EQ(g_fakeNow.load(), start + 50'000'000ull);
  EXPECT_EQ(g_fakeWaits.load(), 1);
  EXPECT_EQ(a.signalled, 1);  // an auto-reset event stays set: nothing taken
}

TEST(BSLWait, InfiniteWaitWokenBySetEvent) {
  BSLSyncObject e = Event(false, false);
  BSLSyncObject* objs[1] = {&e};
  std::uint32_t result = 99;
  std::thread waiter([&] { result = BSLWaitForMultipleObjects(1, objs, false, kBSLWaitInfinite); });
  // May run before or after the waiter blocks; either order ends the wait, because the event stays
  // set until taken.
  EXPECT_EQ(BSLSetEvent(&e), 1);
  waiter.join();
  EXPECT_EQ(result, 0u);
  std::lock_guard<std::mutex> lock(BSLSyncWaitLock());
  EXPECT_EQ(e.signalled, 0);  // auto reset taken by the waiter
}

TEST(BSLWait, MutexIsRecursiveForItsOwnerOnly) {
  BSLSyncObject m;
  m.kind = 1;
  BSLSyncObject* objs[1] = {&m};
  EXPECT_EQ(BSLWaitForMultipleObjects(1, objs, true, 0), 0u);
  EXPECT_EQ(BSLWaitForMultipleObjects(1, objs, true, 0), 0u);
  EXPECT_EQ(m.count, 2u);
  EXPECT_EQ(BSLSetEvent(&m), 0);
  EXPECT_EQ(m.count, 2u);

  std::promise<std::uint32_t> other;
  // Ownership belongs to a thread, so contention needs a second one; the same call on this thread
  // would succeed.
  std::thread t([&] { other.set_value(BSLWaitForMultipleObjects(1, objs, false, 0)); });
  EXPECT_EQ(other.get_future().get(), 258u);
  t.join();

  // Two releases undo the two acquisitions above; the third fails because the mutex is no longer
  // owned.
  EXPECT_EQ(BSLReleaseMutex(&m), 1);
  EXPECT_EQ(BSLReleaseMutex(&m), 1);
  EXPECT_EQ(BSLReleaseMutex(&m), 0);
  std::promise<std::uint32_t> after;
  std::promise<void> done;
  std::thread t2([&] {
    after.set_value(BSLWaitForMultipleObjects(1, objs, false, 0));
    BSLReleaseMutex(&m);
    done.set_value();
  });
  EXPECT_EQ(after.get_future().get(), 0u);
  done.get_future().wait();
  t2.join();
}

namespace {
bool FailingQuery(BSLSystemMemoryInfo*) { return false; }
// Figures are in pages, with the page size last. The load follows as (1000 - 250) * 100 / 1000 =
// 75.
bool FixedQuery(BSLSystemMemoryInfo* info) {
  *info = {1000, 250, 40, 10, 4096};
  return true;
}
}  // namespace

TEST(BSLMemory, StatusFromSystemAndZeroOnFailure) {
  BSLMemoryStatus status;
  BSLGetMemoryStatus(&status);
  EXPECT_EQ(status.length, 56u);
  EXPECT_GT(status.totalPhysical, 0u);
  EXPECT_EQ(status.totalVirtual, status.totalPhysical);
  EXPECT_EQ(status.availableVirtual, status.availablePhysical);
  EXPECT_LE(status.memoryLoad, 100u);
  EXPECT_GT(BSLGetPhysicalMemoryMiB(), 0u);

  BSLSetMemoryInfoQueryForTesting(FixedQuery);
  BSLGetMemoryStatus(&status);
  EXPECT_EQ(status.totalPhysical, 1000u * 4096);
  EXPECT_EQ(status.availableSwap, 10u * 4096);
  EXPECT_EQ(status.memoryLoad, 75u);

  BSLSetMemoryInfoQueryForTesting(FailingQuery);
  BSLGetMemoryStatus(&status);
  // The struct still holds the fixed figures on entry, so these zeros show that a failed query
  // clears it, length included.
  EXPECT_EQ(status.length, 0u);
  EXPECT_EQ(status.totalPhysical, 0u);
  BSLSetMemoryInfoQueryForTesting(nullptr);
}
