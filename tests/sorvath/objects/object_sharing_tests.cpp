#include "sorvath/objects/object_sharing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "sorvath/objects/l_array_obj.h"
#include "sorvath/objects/l_obj_ptr.h"
#include "sorvath/objects/l_object.h"
#include "sorvath/objects/l_spin_lock.h"
#include "tests/support/case_alone.h"

namespace {

using Sorvath::LObject;
using Sorvath::LObjectSharing;
using Sorvath::LObjPtr;
using Sorvath::LSpinLock;
using Sorvath::LSpinLocker;

// The home thread counts with plain steps while a second thread begins counting the same
// object: that thread turns the sharing on and waits for the home thread's open step, so no
// count is lost on either side and the object ends exactly once.
TEST(SorvathObjectSharing, ASecondThreadsFirstCountTurnsTheSharingOnWithoutLosingACount) {
  RUN_ALONE_IF(LObjectSharing::Sharing(), "an earlier case of this process shared objects");
  LObjPtr object = LObjPtr::Adopt(new LObject());
  object->AddRef();
  object->AddRef();
  EXPECT_EQ(object->GetRefCount(), 3);
  RUN_ALONE_IF(LObjectSharing::Sharing(), "another thread of this process counted first");

  constexpr int kRounds = 200000;
  std::atomic<bool> started{false};
  std::thread other([&] {
    started.store(true);
    for (int i = 0; i < kRounds; ++i) {
      object->AddRef();
      LObject *raw = object.Get();
      LObject::ReleaseRef(&raw);
    }
  });
  // The home thread goes on counting while the other one starts and joins in.
  while (!started.load()) {
    object->AddRef();
    EXPECT_TRUE(object->ReleaseShared());
  }
  for (int i = 0; i < kRounds; ++i) {
    object->AddRef();
    EXPECT_TRUE(object->ReleaseShared());
  }
  other.join();
  EXPECT_TRUE(LObjectSharing::Sharing());
  EXPECT_EQ(object->GetRefCount(), 3);
  EXPECT_TRUE(object->ReleaseShared());
  EXPECT_TRUE(object->ReleaseShared());
  EXPECT_FALSE(object->ReleaseShared());  // the last one is left to ReleaseRef
  EXPECT_EQ(object->GetRefCount(), 1);
}

// The home thread reads an Array's elements unlocked, each read and its count one plain step,
// while a second thread begins storing into the same Array and reading it: the second thread's
// first lock turns the sharing on and waits for the open step, the home thread's reads lock from
// then on, and every element keeps its counts exactly.
TEST(SorvathObjectSharing, ElementReadsInPlainStepsKeepTheirCountsWhenASecondThreadArrives) {
  RUN_ALONE_IF(LObjectSharing::Sharing(), "an earlier case of this process shared objects");
  LObjPtr first = LObjPtr::Adopt(new LObject());
  LObjPtr second = LObjPtr::Adopt(new LObject());
  LObjPtr array = LObjPtr::Adopt(new Sorvath::LArrayObj(nullptr));
  auto *elements = static_cast<Sorvath::LArrayObj *>(array.Get());
  first->AddRef();
  EXPECT_EQ(elements->SetElementAt(0, first.Get()), nullptr);
  EXPECT_EQ(elements->GetElementCount(), 1u);
  RUN_ALONE_IF(LObjectSharing::Sharing(), "another thread of this process counted first");

  constexpr int kRounds = 100000;
  std::atomic<bool> started{false};
  std::thread other([&] {
    started.store(true);
    for (int i = 0; i < kRounds; ++i) {
      LObject *next = (i % 2 == 0 ? second : first).Get();
      next->AddRef();
      LObject *old = elements->SetElementAt(0, next);
      if (old != nullptr) LObject::ReleaseRef(&old);
      LObject *read = elements->GetElementAt(0);
      if (read != nullptr) LObject::ReleaseRef(&read);
    }
  });
  const auto readOnce = [&] {
    LObject *read = elements->GetElementAt(0);
    ASSERT_TRUE(read == first.Get() || read == second.Get());
    EXPECT_EQ(elements->PeekElementAt(1), nullptr);
    EXPECT_EQ(elements->GetElementCount(), 1u);
    EXPECT_TRUE(read->ReleaseShared());
  };
  while (!started.load()) readOnce();
  for (int i = 0; i < kRounds; ++i) readOnce();
  other.join();
  EXPECT_TRUE(LObjectSharing::Sharing());
  // The Array holds the first object (the last store), besides the test's own references.
  EXPECT_EQ(elements->PeekElementAt(0), first.Get());
  EXPECT_EQ(first->GetRefCount(), 2);
  EXPECT_EQ(second->GetRefCount(), 1);
}

// A thread started after StartSharing counts with locked steps from its first count on; the
// home thread's own counts and releases go on as before.
TEST(SorvathObjectSharing, StartSharingBeforeAThreadStartsKeepsTheCountsExact) {
  RUN_ALONE_IF(LObjectSharing::Sharing(), "an earlier case of this process shared objects");
  LObjPtr object = LObjPtr::Adopt(new LObject());
  EXPECT_TRUE(object->TryAddRef());
  EXPECT_EQ(object->GetRefCount(), 2);
  LObjectSharing::StartSharing();
  EXPECT_TRUE(LObjectSharing::Sharing());
  std::thread other([&] {
    for (int i = 0; i < 100000; ++i) object->AddRef();
  });
  for (int i = 0; i < 100000; ++i) object->AddRef();
  other.join();
  EXPECT_EQ(object->GetRefCount(), 200002);
  // Every count given back: the holder's release ends the object.
  for (int i = 0; i < 200001; ++i) EXPECT_TRUE(object->ReleaseShared()) << i;
  EXPECT_EQ(object->GetRefCount(), 1);
}

// A container lock held by the home thread while nothing is shared is held plainly. A second
// thread coming to that lock meanwhile turns the sharing on and then waits for the hold to end,
// and finds what the home thread wrote under it.
TEST(SorvathObjectSharing, ASecondThreadWaitsForTheHomeThreadsPlainHoldOfTheLockItTakes) {
  RUN_ALONE_IF(LObjectSharing::Sharing(), "an earlier case of this process shared objects");
  LObjPtr object = LObjPtr::Adopt(new LObject());
  object->AddRef();
  EXPECT_TRUE(object->ReleaseShared());
  RUN_ALONE_IF(LObjectSharing::Sharing(), "another thread of this process counted first");

  LSpinLock lock;
  int guarded = 0;
  int seen = -1;
  std::atomic<bool> trying{false};
  std::atomic<bool> entered{false};
  std::thread other;
  {
    LSpinLocker hold(lock);
    ASSERT_TRUE(hold.Plain());
    other = std::thread([&] {
      trying.store(true);
      LSpinLocker taken(lock);
      entered.store(true);
      seen = guarded;
      object->AddRef();
    });
    while (!trying.load() || !LObjectSharing::Sharing()) std::this_thread::yield();
    // The other thread is turning the sharing on: it must not get in before the hold ends. A
    // thread let in would be in well within the time given here.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
    while (!entered.load() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    EXPECT_FALSE(entered.load());
    guarded = 7;
    object->AddRef();
  }
  other.join();
  EXPECT_TRUE(entered.load());
  EXPECT_EQ(seen, 7);
  EXPECT_EQ(object->GetRefCount(), 3);
  EXPECT_TRUE(object->ReleaseShared());
  EXPECT_TRUE(object->ReleaseShared());
  // Once shared, the home thread takes the word too.
  LSpinLocker after(lock);
  EXPECT_FALSE(after.Plain());
}

// What a thread arriving while the home thread holds one lock plainly does first; none of it
// needs that lock.
struct ArrivalCase {
  const char *name;
  void (*arrive)(LSpinLock &otherLock, LObject *object);
};

class SorvathObjectSharingArrival : public testing::TestWithParam<ArrivalCase> {};

// The home thread keeps its plain hold open while it waits for the second thread, as a script
// does that joins a thread inside a synchronized block or a container's visit: the second one
// must get through without that hold ending, and no count is lost on either side.
TEST_P(SorvathObjectSharingArrival, GetsThroughWhileTheHomeThreadHoldsAnotherLockPlainly) {
  RUN_ALONE_IF(LObjectSharing::Sharing(), "an earlier case of this process shared objects");
  LObjPtr object = LObjPtr::Adopt(new LObject());
  object->AddRef();
  EXPECT_TRUE(object->ReleaseShared());
  RUN_ALONE_IF(LObjectSharing::Sharing(), "another thread of this process counted first");

  LSpinLock held;
  LSpinLock otherLock;
  std::atomic<bool> done{false};
  std::thread second;
  {
    LSpinLocker hold(held);
    ASSERT_TRUE(hold.Plain());
    second = std::thread([&] {
      GetParam().arrive(otherLock, object.Get());
      done.store(true);
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done.load() && std::chrono::steady_clock::now() < until) {
      object->AddRef();
      EXPECT_TRUE(object->ReleaseShared());
      std::this_thread::yield();
    }
    EXPECT_TRUE(done.load()) << "the second thread waited for a hold of a lock it does not take";
    // Still within the plain hold, now that objects are shared: the count is a locked one.
    object->AddRef();
  }
  second.join();
  EXPECT_TRUE(LObjectSharing::Sharing());
  EXPECT_EQ(object->GetRefCount(), 3);
  EXPECT_TRUE(object->ReleaseShared());
  EXPECT_TRUE(object->ReleaseShared());
  {
    LSpinLocker hold(held);
    EXPECT_FALSE(hold.Plain());
  }
}

INSTANTIATE_TEST_SUITE_P(
    FirstSteps, SorvathObjectSharingArrival,
    testing::Values(ArrivalCase{"ACount",
                                [](LSpinLock &, LObject *object) {
                                  for (int i = 0; i < 1000; ++i) {
                                    object->AddRef();
                                    EXPECT_TRUE(object->ReleaseShared());
                                  }
                                  object->AddRef();
                                }},
                    ArrivalCase{"AnotherLock",
                                [](LSpinLock &otherLock, LObject *object) {
                                  LSpinLocker taken(otherLock);
                                  EXPECT_FALSE(taken.Plain());
                                  object->AddRef();
                                }}),
    [](const testing::TestParamInfo<ArrivalCase> &info) { return std::string(info.param.name); });

}  // namespace
