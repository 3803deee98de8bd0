#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "fake_clock.h"
#include "system/thread/lock_order_check.h"
#include "system/thread/s_critical_section.h"
#include "system/thread/s_event_signal_notifier.h"
#include "system/thread/s_mutex.h"
#include "system/thread/s_sharable_mutex.h"
#include "system/thread/s_signal_event.h"
#include "system/thread/system_locks.h"
#include "system/thread/thread_number.h"

namespace {

using namespace SSystem;
using ruxal_test::FakeClock;

// Runs a body on another thread and waits for it.
template <typename F>
void OnOtherThread(F body) {
  std::thread(body).join();
}

TEST(ThreadNumberTest, IsPositiveStableAndDistinctPerThread) {
  const int32_t mine = ThreadNumber();
  EXPECT_GT(mine, 0);
  EXPECT_EQ(ThreadNumber(), mine);
  int32_t other = 0;
  OnOtherThread([&] { other = ThreadNumber(); });
  EXPECT_GT(other, 0);
  EXPECT_NE(other, mine);
}

TEST(CriticalSectionTest, SecondThreadGetsItOnlyAfterLastUnlock) {
  SCriticalSection section;
  section.Lock();
  section.Lock();
  section.Lock();
  std::atomic<bool> trying{false}, acquired{false};
  std::thread other([&] {
    trying = true;
    section.Lock();
    acquired = true;
    section.Unlock();
  });
  while (!trying) std::this_thread::yield();
  section.Unlock();
  section.Unlock();
  for (int i = 0; i < 2000; ++i) std::this_thread::yield();
  EXPECT_FALSE(acquired);
  section.Unlock();
  other.join();
  EXPECT_TRUE(acquired);
}

TEST(CriticalSectionTest, TryLockGivesUpOnTheClockAndPassesTheOwner) {
  SCriticalSection section;
  section.Lock();
  EXPECT_TRUE(section.TryLock(0));  // the owner again: one more level
  {
    FakeClock clock;  // frozen: a try-once lock must not need time to pass
    bool taken = true;
    OnOtherThread([&] { taken = section.TryLock(0); });
    EXPECT_FALSE(taken);
  }
  {
    FakeClock clock(1000000);  // each tick reading advances 1 ms
    const uint64_t start = FakeClock::NowMs();
    bool taken = true;
    OnOtherThread([&] { taken = section.TryLock(50); });
    const uint64_t elapsed = FakeClock::NowMs() - start;
    EXPECT_FALSE(taken);
    EXPECT_GE(elapsed, 50u);
    EXPECT_LT(elapsed, 60u);
  }
  section.Unlock();
  bool taken = true;
  OnOtherThread([&] { taken = section.TryLock(0); });
  EXPECT_FALSE(taken);  // one level is left
  section.Unlock();
  OnOtherThread([&] {
    taken = section.TryLock(0);
    section.Unlock();
  });
  EXPECT_TRUE(taken);
}

TEST(CriticalSectionTest, UnlockByNonOwnerIsIgnored) {
  SCriticalSection section;
  section.Lock();
  OnOtherThread([&] { section.Unlock(); });
  std::atomic<bool> acquired{false};
  std::thread other([&] {
    section.Lock();
    acquired = true;
    section.Unlock();
  });
  for (int i = 0; i < 2000; ++i) std::this_thread::yield();
  EXPECT_FALSE(acquired);
  section.Unlock();
  other.join();
  EXPECT_TRUE(acquired);
}

template <typename Lock, typename Unlock>
void ExpectMutualExclusion(Lock lock, Unlock unlock) {
  constexpr int kThreads = 4, kRounds = 20000;
  int counter = 0;  // plain on purpose: the lock must order every access
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        lock();
        lock();  // recursive
        ++counter;
        unlock();
        unlock();
      }
    });
  }
  for (auto &thread : threads) thread.join();
  EXPECT_EQ(counter, kThreads * kRounds);
}

TEST(CriticalSectionTest, ExcludesOtherThreads) {
  SCriticalSection section;
  ExpectMutualExclusion([&] { section.Lock(); }, [&] { section.Unlock(); });
}

TEST(CriticalSectionTest, ScopedLockUnlocksUnlessHandedOn) {
  SCriticalSection section;
  { SCriticalSection::ScopedLock scoped(&section); }
  int32_t got = -1;
  OnOtherThread([&] {
    SCriticalSection::ScopedLock scoped(&section);
    got = 0;
  });
  EXPECT_EQ(got, 0);
  {
    SCriticalSection::ScopedLock scoped(&section);
    scoped.section_ = nullptr;  // handed on: still held after the scope
  }
  std::atomic<bool> acquired{false};
  std::thread other([&] {
    section.Lock();
    acquired = true;
    section.Unlock();
  });
  for (int i = 0; i < 2000; ++i) std::this_thread::yield();
  EXPECT_FALSE(acquired);
  section.Unlock();
  other.join();
}

TEST(MutexTest, ExcludesOtherThreads) {
  SMutex mutex;
  ExpectMutualExclusion([&] { mutex.Lock(-1); }, [&] { mutex.Unlock(); });
}

TEST(MutexTest, TimedLockOnHeldMutexTimesOutOnTheClock) {
  SMutex mutex;
  ASSERT_EQ(mutex.Lock(-1), 0);
  {
    FakeClock clock;  // frozen: a try-once lock must not need time to pass
    int32_t result = -1;
    OnOtherThread([&] { result = mutex.Lock(0); });
    EXPECT_EQ(result, 4);
  }
  {
    FakeClock clock(1000000);  // each tick reading advances 1 ms
    const uint64_t start = FakeClock::NowMs();
    int32_t result = -1;
    OnOtherThread([&] { result = mutex.Lock(50); });
    const uint64_t elapsed = FakeClock::NowMs() - start;
    EXPECT_EQ(result, 4);
    EXPECT_GE(elapsed, 50u);
    EXPECT_LT(elapsed, 60u);
  }
  mutex.Unlock();
  int32_t result = -1;
  OnOtherThread([&] {
    result = mutex.Lock(0);
    mutex.Unlock();
  });
  EXPECT_EQ(result, 0);
}

TEST(MutexTest, UnlockAllAndLockRestoreKeepTheDepth) {
  SMutex mutex;
  for (int i = 0; i < 5; ++i) ASSERT_EQ(mutex.Lock(-1), 0);
  EXPECT_EQ(mutex.GetLockCount(), 5);
  int32_t foreign = -1;
  int32_t foreignCount = -1;
  OnOtherThread([&] {
    foreignCount = mutex.GetLockCount();
    foreign = mutex.UnlockAll();
  });
  EXPECT_EQ(foreignCount, 0);  // the depth is the owner's alone
  EXPECT_EQ(foreign, 0);
  EXPECT_EQ(mutex.GetLockCount(), 5);

  EXPECT_EQ(mutex.UnlockAll(), 5);
  EXPECT_EQ(mutex.GetLockCount(), 0);
  int32_t taken = -1;
  OnOtherThread([&] {
    taken = mutex.Lock(0);
    mutex.Unlock();
  });
  EXPECT_EQ(taken, 0);

  mutex.LockRestore(5);
  EXPECT_EQ(mutex.GetLockCount(), 5);
  OnOtherThread([&] { taken = mutex.Lock(0); });
  EXPECT_EQ(taken, 4);
  mutex.LockRestore(0);
  mutex.LockRestore(-3);
  EXPECT_EQ(mutex.GetLockCount(), 5);
  for (int i = 0; i < 5; ++i) mutex.Unlock();
  EXPECT_EQ(mutex.GetLockCount(), 0);
}

// The handoff count tells a holder whether anybody else held the mutex since it last looked:
// its own relocks, nested or after a release, and a nested LockRestore leave it alone; another
// thread's lock, and the first lock after that thread's, move it once each. The sleep count
// moves only when a thread found it held.
TEST(MutexTest, HandoffAndSleepCountsMoveOnlyForAnotherThread) {
  SMutex mutex;
  ASSERT_EQ(mutex.Lock(-1), 0);
  const uint64_t first = mutex.GetHandoffCount();
  for (int i = 0; i < 3; ++i) ASSERT_EQ(mutex.Lock(-1), 0);
  const int32_t held = mutex.UnlockAll();
  mutex.LockRestore(held);
  for (int i = 0; i < 4; ++i) mutex.Unlock();
  ASSERT_EQ(mutex.Lock(0), 0);
  mutex.Unlock();
  EXPECT_EQ(mutex.GetHandoffCount(), first) << "the same thread relocking is no handoff";

  OnOtherThread([&] {
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(mutex.Lock(-1), 0);
      mutex.Unlock();
    }
  });
  EXPECT_EQ(mutex.GetHandoffCount(), first + 1) << "another thread's locks, one run of them";
  ASSERT_EQ(mutex.Lock(-1), 0);
  EXPECT_EQ(mutex.GetHandoffCount(), first + 2) << "taken back from the other thread";
  EXPECT_EQ(mutex.GetSleepCount(), 0u) << "nobody found it held";

  // Held here, a thread that locks it sleeps for it: the holder sees the sleep count move.
  std::thread sleeper([&] {
    mutex.Lock(-1);
    mutex.Unlock();
  });
  while (mutex.GetSleepCount() == 0) std::this_thread::yield();
  mutex.Unlock();
  sleeper.join();
  EXPECT_GE(mutex.GetSleepCount(), 1u);
}

TEST(MutexTest, LockRestoreWaitsForTheCurrentHolder) {
  SMutex mutex;
  ASSERT_EQ(mutex.Lock(-1), 0);
  std::atomic<bool> restored{false};
  std::thread other([&] {
    mutex.LockRestore(2);
    restored = true;
    EXPECT_EQ(mutex.GetLockCount(), 2);
    mutex.Unlock();
    mutex.Unlock();
  });
  for (int i = 0; i < 2000; ++i) std::this_thread::yield();
  EXPECT_FALSE(restored);
  mutex.Unlock();
  other.join();
  EXPECT_TRUE(restored);
}

TEST(SignalEventTest, WaitEndsOnSignalAndDoesNotConsumeIt) {
  SSignalEvent event;
  EXPECT_EQ(event.GetState(), 0);
  std::atomic<int32_t> result{-1};
  std::thread waiter([&] { result = event.Wait(-1); });
  event.SetSignal();
  waiter.join();
  EXPECT_EQ(result, 0);
  EXPECT_EQ(event.GetState(), 1);
  EXPECT_EQ(event.Wait(0), 0);  // manual reset: still signalled
  // Signalling again wakes nobody and reports the sleepers (none).
  EXPECT_EQ(event.SetSignal(), 0);
  EXPECT_EQ(event.ResetSignal(), 1);
  EXPECT_EQ(event.ResetSignal(), 0);
}

TEST(SignalEventTest, WaitTimesOutOnTheClock) {
  SSignalEvent event;
  FakeClock clock(1000000);
  const uint64_t start = FakeClock::NowMs();
  EXPECT_EQ(event.Wait(20), 4);
  EXPECT_GE(FakeClock::NowMs() - start, 20u);
  EXPECT_EQ(event.Wait(0), 4);
}

TEST(SignalEventTest, SignalReleasesEverySleeper) {
  SSignalEvent event;
  std::atomic<int> done{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 40; ++i) {  // more than one wake round of 32
    waiters.emplace_back([&] {
      if (event.Wait(-1) == 0) ++done;
    });
  }
  event.SetSignal();
  for (auto &waiter : waiters) waiter.join();
  EXPECT_EQ(done, 40);
}

class SharableMutexTest : public ::testing::Test {
 protected:
  void SetUp() override { CreateSystemLocks(); }
  void TearDown() override { DestroySystemLocks(); }
};

TEST_F(SharableMutexTest, SixtyFifthSharerIsRefused) {
  SSharableMutex mutex;
  ASSERT_EQ(mutex.LockShared(), 0);  // the owner, entry 0
  for (int i = 1; i < 64; ++i) {
    int32_t result = -1;
    OnOtherThread([&] { result = mutex.LockShared(); });
    ASSERT_EQ(result, 0) << "sharer " << i + 1;
  }
  EXPECT_EQ(mutex.GetHolderCount(), 64);
  int32_t result = -1;
  OnOtherThread([&] { result = mutex.LockShared(); });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(mutex.GetHolderCount(), 64);
  // The owner itself still passes.
  EXPECT_EQ(mutex.LockShared(), 0);
  EXPECT_EQ(mutex.GetLockCount(), 2);
}

TEST_F(SharableMutexTest, AdmittedThreadPassesThroughLocks) {
  SSharableMutex mutex;
  ASSERT_EQ(mutex.Lock(-1), 0);
  EXPECT_EQ(mutex.GetHolderCount(), 1);
  EXPECT_EQ(mutex.GetHolderThread(0), ThreadNumber());
  OnOtherThread([&] {
    EXPECT_EQ(mutex.Lock(0), 4);  // not admitted yet
    EXPECT_EQ(mutex.LockShared(), 0);
    EXPECT_EQ(mutex.LockShared(), 0);  // again: its count rises
    EXPECT_EQ(mutex.Lock(-1), 0);      // passes without blocking
    mutex.Unlock();
    EXPECT_EQ(mutex.UnlockShared(), 0);
    EXPECT_EQ(mutex.GetHolderCount(), 2);
    EXPECT_EQ(mutex.UnlockShared(), 0);
    EXPECT_EQ(mutex.GetHolderCount(), 1);
    EXPECT_EQ(mutex.UnlockShared(), 1);  // no longer shares it
  });
  mutex.Unlock();
  EXPECT_EQ(mutex.GetHolderCount(), 0);
  int32_t result = -1;
  OnOtherThread([&] {
    result = mutex.Lock(0);
    mutex.Unlock();
  });
  EXPECT_EQ(result, 0);
}

// A sharer admitted under an owner that has left keeps its entry, first in the table; a thread
// that takes the free mutex then must still give it back (scene workers share the system lock,
// and one that went on sharing after the pass's owner left let the next owner keep it).
TEST_F(SharableMutexTest, AnOwnerAfterALeftOwnersSharerGivesTheMutexBack) {
  SSharableMutex mutex;
  ASSERT_EQ(mutex.Lock(-1), 0);
  std::atomic<int> phase{0};
  std::thread sharer([&] {
    EXPECT_EQ(mutex.LockShared(), 0);
    phase = 1;
    while (phase != 2) std::this_thread::yield();
    EXPECT_EQ(mutex.UnlockShared(), 0);
  });
  while (phase != 1) std::this_thread::yield();
  mutex.Unlock();  // the sharer's entry is the only one now
  ASSERT_EQ(mutex.GetHolderCount(), 1);
  for (int round = 0; round < 2; ++round) {
    int32_t taken = -1;
    OnOtherThread([&] {
      taken = mutex.Lock(0);
      EXPECT_EQ(mutex.Lock(0), 0);  // and again, as owners nest
      mutex.Unlock();
      mutex.Unlock();
    });
    EXPECT_EQ(taken, 0) << "round " << round;
    int32_t after = -1;
    OnOtherThread([&] {
      after = mutex.Lock(0);
      if (after == 0) mutex.Unlock();
    });
    EXPECT_EQ(after, 0) << "the mutex was left owned, round " << round;
  }
  phase = 2;
  sharer.join();
  EXPECT_EQ(mutex.GetHolderCount(), 0);
  EXPECT_EQ(mutex.Lock(0), 0);
  mutex.Unlock();
}

// A sharer left first in the table by an owner that has left, and that then takes the mutex,
// owns it until its own unlock: giving back its share first must not free it for others.
TEST_F(SharableMutexTest, ASharerThatTakesTheMutexAfterItsOwnerLeftKeepsItPastItsShare) {
  SSharableMutex mutex;
  ASSERT_EQ(mutex.Lock(-1), 0);
  std::atomic<int> phase{0};
  std::thread sharer([&] {
    EXPECT_EQ(mutex.LockShared(), 0);
    phase = 1;
    while (phase != 2) std::this_thread::yield();
    EXPECT_EQ(mutex.Lock(0), 0);
    EXPECT_EQ(mutex.UnlockShared(), 0);
    phase = 3;
    while (phase != 4) std::this_thread::yield();
    mutex.Unlock();
    phase = 5;
  });
  while (phase != 1) std::this_thread::yield();
  mutex.Unlock();  // the sharer's entry is first now
  phase = 2;
  while (phase != 3) std::this_thread::yield();
  int32_t during = -1;
  OnOtherThread([&] {
    during = mutex.Lock(0);
    if (during == 0) mutex.Unlock();
  });
  EXPECT_NE(during, 0) << "the mutex was free while the sharer still owned it";
  phase = 4;
  while (phase != 5) std::this_thread::yield();
  sharer.join();
  EXPECT_EQ(mutex.GetHolderCount(), 0);
  int32_t after = -1;
  OnOtherThread([&] {
    after = mutex.Lock(0);
    if (after == 0) mutex.Unlock();
  });
  EXPECT_EQ(after, 0);
}

TEST_F(SharableMutexTest, UnlockAllSystemDropsOnlyASoleHolder) {
  SSharableMutex &lock = *SystemLock;
  EXPECT_EQ(UnlockAllSystem(), 0);  // nobody holds it
  for (int i = 0; i < 3; ++i) ASSERT_EQ(lock.Lock(-1), 0);

  // With a second thread admitted nothing is released.
  std::atomic<int> phase{0};
  std::thread admitted([&] {
    EXPECT_EQ(lock.LockShared(), 0);
    phase = 1;
    while (phase != 2) std::this_thread::yield();
    EXPECT_EQ(lock.UnlockShared(), 0);
  });
  while (phase != 1) std::this_thread::yield();
  EXPECT_EQ(UnlockAllSystem(), 0);
  EXPECT_EQ(lock.GetLockCount(), 3);
  phase = 2;
  admitted.join();
  // A thread that does not hold it releases nothing and leaves the holder's entry in place.
  int32_t foreign = -1;
  OnOtherThread([&] { foreign = UnlockAllSystem(); });
  EXPECT_EQ(foreign, 0);
  EXPECT_EQ(lock.GetHolderCount(), 1);
  EXPECT_EQ(lock.GetLockCount(), 3);

  const int32_t depth = UnlockAllSystem();
  EXPECT_EQ(depth, 3);
  EXPECT_EQ(lock.GetHolderCount(), 0);
  int32_t result = -1;
  OnOtherThread([&] {
    result = lock.Lock(0);
    lock.Unlock();
  });
  EXPECT_EQ(result, 0);

  lock.LockRestore(depth);
  EXPECT_EQ(lock.GetLockCount(), 3);
  EXPECT_EQ(lock.GetHolderCount(), 1);
  EXPECT_EQ(lock.GetHolderThread(0), ThreadNumber());
  for (int i = 0; i < 3; ++i) lock.Unlock();
  EXPECT_EQ(lock.GetHolderCount(), 0);
  EXPECT_EQ(lock.GetLockCount(), 0);
}

TEST_F(SharableMutexTest, ExcludesOtherThreads) {
  SSharableMutex mutex;
  ExpectMutualExclusion([&] { mutex.Lock(-1); }, [&] { mutex.Unlock(); });
  EXPECT_EQ(mutex.GetHolderCount(), 0);
}

// Every sharable-mutex operation made under ReferenceLock is an inversion against the
// guard word -> ReferenceLock nesting of OnAcquired, whether or not it would block today.
TEST_F(SharableMutexTest, LockOrderCheckStopsEveryOperationUnderReferenceLock) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct OrderRow {
    const char *name;
    bool holdSystemFirst;  // the caller holds the system lock before it takes ReferenceLock
    void (*operation)();
  };
  const OrderRow rows[] = {
      {"Wait", false, [] { SystemLock->Lock(-1); }},
      {"Unlock", true, [] { SystemLock->Unlock(); }},
      {"LockShared", false, [] { SystemLock->LockShared(); }},
      {"UnlockShared", false, [] { SystemLock->UnlockShared(); }},
      {"UnlockAllSystem", true, [] { UnlockAllSystem(); }},
      {"LockRestore", false, [] { SystemLock->LockRestore(1); }},
  };
  for (const OrderRow &row : rows) {
    EXPECT_DEATH(
        {
          SetLockOrderChecks(true);
          if (row.holdSystemFirst) SystemLock->Lock(-1);
          SCriticalSection::ScopedLock scoped(ReferenceLock);
          row.operation();
        },
        "lock order")
        << row.name;
  }
}

TEST_F(SharableMutexTest, LockOrderCheckAllowsTheDocumentedNesting) {
  SetLockOrderChecks(true);
  // Dropping a system lock that nobody holds touches no guard word.
  {
    SCriticalSection::ScopedLock scoped(ReferenceLock);
    EXPECT_EQ(UnlockAllSystem(), 0);
  }
  // Inside the system lock, ReferenceLock may be taken and given back any number of times.
  ASSERT_EQ(SystemLock->Lock(-1), 0);
  {
    SCriticalSection::ScopedLock outer(ReferenceLock);
    SCriticalSection::ScopedLock inner(ReferenceLock);
    EXPECT_EQ(ReferenceLockDepth(), 2);
  }
  EXPECT_EQ(ReferenceLockDepth(), 0);
  const int32_t depth = UnlockAllSystem();
  EXPECT_EQ(depth, 1);
  SystemLock->LockRestore(depth);
  SystemLock->Unlock();
  // A non-owner's Unlock of ReferenceLock gives back no level of the caller.
  OnOtherThread([] {
    ReferenceLock->Unlock();
    EXPECT_EQ(ReferenceLockDepth(), 0);
  });
}

// Each object is freed the moment its waiter may proceed: the thread that signalled or
// unlocked must not touch it afterwards (the sanitizer build reports any such access).
TEST(LockLifetimeTest, ObjectsFreedAsSoonAsTheWaiterProceeds) {
  std::atomic<SSignalEvent *> toSignal{nullptr};
  std::atomic<SCriticalSection *> toCycleSection{nullptr};
  std::atomic<SMutex *> toCycleMutex{nullptr};
  std::atomic<bool> held{false}, quit{false};
  std::thread helper([&] {
    while (!quit) {
      if (SSignalEvent *event = toSignal.exchange(nullptr)) event->SetSignal();
      if (SCriticalSection *section = toCycleSection.exchange(nullptr)) {
        section->Lock();
        held = true;
        section->Unlock();
      }
      if (SMutex *mutex = toCycleMutex.exchange(nullptr)) {
        mutex->Lock();
        held = true;
        mutex->Unlock();
      }
      std::this_thread::yield();
    }
  });
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  int rounds = 0;
  for (; rounds < 3000 && std::chrono::steady_clock::now() < until; ++rounds) {
    auto *event = new SSignalEvent;
    toSignal = event;
    EXPECT_EQ(event->Wait(-1), 0);
    delete event;

    auto *section = new SCriticalSection;
    held = false;
    toCycleSection = section;
    while (!held) std::this_thread::yield();
    section->Lock();  // gets it only once the helper has unlocked
    section->Unlock();
    delete section;

    auto *mutex = new SMutex;
    held = false;
    toCycleMutex = mutex;
    while (!held) std::this_thread::yield();
    EXPECT_EQ(mutex->Lock(-1), 0);
    mutex->Unlock();
    delete mutex;
  }
  quit = true;
  helper.join();
  EXPECT_GT(rounds, 0);
}

TEST(EventSignalNotifierTest, SignalsEveryListedEventOnce) {
  SEventSignalNotifier notifier;
  notifier.AddEvent(nullptr);
  EXPECT_EQ(notifier.GetCount(), 0u);
  std::vector<std::unique_ptr<SSignalEvent>> events;
  for (int i = 0; i < 9; ++i) {
    events.push_back(std::make_unique<SSignalEvent>());
    notifier.AddEvent(events.back().get());
    if (i == 0) {
      EXPECT_EQ(notifier.GetCapacity(), 8u);
    }
  }
  EXPECT_EQ(notifier.GetCount(), 9u);
  EXPECT_EQ(notifier.GetCapacity(), 16u);
  notifier.SignalAndClear();
  EXPECT_EQ(notifier.GetCount(), 0u);
  for (auto &event : events) EXPECT_EQ(event->GetState(), 1);
}

}  // namespace

namespace {

TEST(LockClassesTest, ReportTheirRunTimeClasses) {
  using namespace SSystem;
  SSharableMutex sharable;
  EXPECT_STREQ(sharable.GetClassName(), "SSystem::SSharableMutex");
  for (const BSLClassRecord *record :
       {BSL_RUNTIME_CLASS(SSharableMutex), BSL_RUNTIME_CLASS(SMutex),
        BSL_RUNTIME_CLASS(SSynchronism), BSL_RUNTIME_CLASS(SSynchronismInterface),
        BSL_RUNTIME_CLASS(BSLObject)}) {
    EXPECT_TRUE(sharable.IsKindOf(record)) << record->name;
  }
  EXPECT_FALSE(sharable.IsKindOf(BSL_RUNTIME_CLASS(SSignalEvent)));
  SSignalEvent event;
  EXPECT_STREQ(event.GetClassName(), "SSystem::SSignalEvent");
  EXPECT_EQ(event.DynamicCast(BSL_RUNTIME_CLASS(SMutex)), nullptr);
  SCriticalSection section;
  EXPECT_STREQ(section.GetClassName(), "SSystem::SCriticalSection");
  SEventSignalNotifier notifier;
  EXPECT_STREQ(notifier.GetClassName(), "SSystem::SEventSignalNotifier");
  SMutex mutex;
  EXPECT_STREQ(mutex.GetClassName(), "SSystem::SMutex");
  EXPECT_STREQ(static_cast<SSynchronism &>(mutex).SSynchronism::GetClassName(),
               "SSystem::SSynchronism");
}

}  // namespace
