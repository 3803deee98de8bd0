#include "sorvath/objects/object_sharing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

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
// thread coming to the lock meanwhile turns the sharing on and then waits for the hold to end;
// a count taken in the hold without a step of its own is not lost to the other thread's.
TEST(SorvathObjectSharing, ASecondThreadWaitsForTheHomeThreadsPlainHoldOfALock) {
  RUN_ALONE_IF(LObjectSharing::Sharing(), "an earlier case of this process shared objects");
  LObjPtr object = LObjPtr::Adopt(new LObject());
  object->AddRef();
  EXPECT_TRUE(object->ReleaseShared());
  RUN_ALONE_IF(LObjectSharing::Sharing(), "another thread of this process counted first");

  LSpinLock lock;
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
      object->AddRef();
    });
    while (!trying.load() || !LObjectSharing::Sharing()) std::this_thread::yield();
    // The other thread is turning the sharing on: it must not get in before the hold ends. A
    // thread let in would be in well within the time given here.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
    while (!entered.load() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    EXPECT_FALSE(entered.load());
    object->AddRefInStep();
  }
  other.join();
  EXPECT_TRUE(entered.load());
  EXPECT_EQ(object->GetRefCount(), 3);
  EXPECT_TRUE(object->ReleaseShared());
  EXPECT_TRUE(object->ReleaseShared());
  // Once shared, the home thread takes the word too.
  LSpinLocker after(lock);
  EXPECT_FALSE(after.Plain());
}

}  // namespace
