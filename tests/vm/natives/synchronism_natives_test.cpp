#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "sdl3/internal/sdl_clock.h"
#include "vm/natives/sync/synchronism_object.h"
#include "vm/threads/thread_object.h"
#include "system/file/s_smart_buffer.h"
#include "tests/vm/natives/native_call_fixture.h"

namespace {

using BVSMovena2::ThreadObject;

class SynchronismNativesTest : public vmtest::NativeCallTest {
 protected:
  void SetUp() override {
    NativeCallTest::SetUp();
    MarkRunning();
  }
  // A further machine thread whose context runs natives as if it were executing.
  ThreadObject *Thread() {
    auto *thread = new ThreadObject;
    machine_->AddObject(thread, 0);
    thread->AttachToMachine(machine_.get());
    thread->runState.store(BVSMovena2Processor::kRunning);
    return thread;
  }
  // The native on another context; the result register.
  static uint64_t CallOn(ThreadObject *context, BVSMovena2::SystemCallNative native,
                         std::initializer_list<uint64_t> slots) {
    std::vector<uint64_t> args(slots);
    args.resize(args.size() + 8, 0);
    EXPECT_EQ(native(context, args.data()), nullptr);
    return context->registers[0];
  }
  uint64_t Create(const wchar_t *native, std::initializer_list<uint64_t> slots = {}) {
    EXPECT_EQ(Call(native, slots), L"");
    return R0();
  }
  uint64_t WaitResult(uint64_t object, int64_t timeout) {
    EXPECT_EQ(Call(L"SSystem_Synchronism_Wait", {object, static_cast<uint64_t>(timeout)}), L"");
    return R0();
  }
};

TEST_F(SynchronismNativesTest, ValuesAndImmediateWaits) {
  const uint64_t reset = Create(L"SSystem_SignalEvent_Create", {0});
  const uint64_t signalled = Create(L"SSystem_SignalEvent_Create", {7});
  const uint64_t clamped = Create(L"SSystem_Semaphore_Create", {5, 3});
  const uint64_t empty = Create(L"SSystem_Semaphore_Create", {0, 2});
  struct Row {
    const char *name;
    uint64_t object;
    uint64_t value;
    uint64_t wait;
  } rows[] = {
      {"reset event", reset, 0, 4},
      {"signalled event", signalled, 1, 0},
      {"semaphore clamped to its maximum", clamped, 3, 0},
      {"empty semaphore", empty, 0, 4},
  };
  for (const Row &row : rows) {
    EXPECT_EQ(Call(L"SSystem_Synchronism_Value", {row.object}), L"") << row.name;
    EXPECT_EQ(R0(), row.value) << row.name;
    EXPECT_EQ(WaitResult(row.object, 0), row.wait) << row.name;
  }
  EXPECT_EQ(Call(L"SSystem_Synchronism_Value", {signalled}), L"");
  EXPECT_EQ(R0(), 1u);  // waits do not consume the signal
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Call(L"SSystem_Semaphore_Release", {clamped}), L"");
  EXPECT_EQ(Call(L"SSystem_Synchronism_Value", {clamped}), L"");
  EXPECT_EQ(R0(), 3u);  // 2 after the wait, then held at the maximum

  EXPECT_EQ(Call(L"SSystem_Semaphore_Release", {reset}), L"invalid this pointer at SSemaphore::Release");
  EXPECT_EQ(Call(L"SSystem_SignalEvent_SetSignal", {clamped}), L"invalid this pointer at SignalEvent::SetSignal");
  EXPECT_EQ(Call(L"SSystem_Synchronism_Wait", {0, 0}), L"invalid this pointer at Synchronism::Wait");
}

TEST_F(SynchronismNativesTest, OneSignalPassesEveryWaiter) {
  const uint64_t event = Create(L"SSystem_SignalEvent_Create", {0});
  BVSMovena2::SystemCallNative wait = machine_->FindSystemCall(L"SSystem_Synchronism_Wait");
  ThreadObject *first = Thread();
  ThreadObject *second = Thread();
  std::atomic<uint64_t> results[2] = {99, 99};
  std::thread a([&] { results[0] = CallOn(first, wait, {event, ~uint64_t{0}}); });
  std::thread b([&] { results[1] = CallOn(second, wait, {event, ~uint64_t{0}}); });
  EXPECT_EQ(Call(L"SSystem_SignalEvent_SetSignal", {event}), L"");
  a.join();
  b.join();
  EXPECT_EQ(results[0].load(), 0u);
  EXPECT_EQ(results[1].load(), 0u);
  EXPECT_EQ(Call(L"SSystem_Synchronism_Value", {event}), L"");
  EXPECT_EQ(R0(), 1u);
}

TEST_F(SynchronismNativesTest, AMutexLockedTwiceNeedsTwoReleases) {
  const uint64_t mutex = Create(L"SSystem_Mutex_Create");
  BVSMovena2::SystemCallNative wait = machine_->FindSystemCall(L"SSystem_Synchronism_Wait");
  BVSMovena2::SystemCallNative release = machine_->FindSystemCall(L"SSystem_Mutex_Release");
  ThreadObject *owner = Thread();
  ThreadObject *other = Thread();
  EXPECT_EQ(CallOn(owner, wait, {mutex, 0}), 0u);
  EXPECT_EQ(CallOn(owner, wait, {mutex, 0}), 0u);
  auto *object = ObjectAt<BVSMovena2::MutexObject>(mutex);
  EXPECT_EQ(object->GetOwner(), owner->GetSelector());
  EXPECT_EQ(object->GetRecursion(), 2u);
  CallOn(other, release, {mutex});  // not the owner: nothing changes
  EXPECT_EQ(object->GetRecursion(), 2u);
  CallOn(owner, release, {mutex});
  EXPECT_EQ(CallOn(other, wait, {mutex, 0}), 4u);
  CallOn(owner, release, {mutex});
  EXPECT_EQ(CallOn(other, wait, {mutex, 0}), 0u);
  EXPECT_EQ(object->GetOwner(), other->GetSelector());
}

TEST_F(SynchronismNativesTest, AStoppedThreadLeavesItsWait) {
  const uint64_t event = Create(L"SSystem_SignalEvent_Create", {0});
  BVSMovena2::SystemCallNative wait = machine_->FindSystemCall(L"SSystem_Synchronism_Wait");
  ThreadObject *waiter = Thread();
  std::atomic<bool> entered{false};
  std::atomic<uint64_t> result{99};
  std::thread t([&] {
    entered = true;
    result = CallOn(waiter, wait, {event, ~uint64_t{0}});
  });
  while (!entered.load()) std::this_thread::yield();
  waiter->runState.store(BVSMovena2Processor::kFinished);
  t.join();
  EXPECT_EQ(result.load(), 2u);
  // A thread that does not run does not wait at all.
  EXPECT_EQ(CallOn(waiter, wait, {event, 0}), 2u);
}

// A frozen clock whose reads on the waiting thread are counted: five of them put the waiter
// inside its sleep, past every look at its run state before the wake-up.
thread_local bool tCountsReads = false;
std::atomic<int> gWaiterReads{0};
Uint64 FrozenNow() {
  if (tCountsReads) gWaiterReads.fetch_add(1);
  return 0;
}
void NoDelay(Uint64) {}
const sdl3::ClockSource kFrozenClock = {FrozenNow, NoDelay};

TEST_F(SynchronismNativesTest, AStopArrivingWithTheWakeUpLeavesTheCountUntaken) {
  const uint64_t semaphore = Create(L"SSystem_Semaphore_Create", {0, 1});
  BVSMovena2::SystemCallNative wait = machine_->FindSystemCall(L"SSystem_Synchronism_Wait");
  ThreadObject *waiter = Thread();
  gWaiterReads = 0;
  const sdl3::ClockSource *previous = sdl3::SetClockSourceForTesting(&kFrozenClock);
  std::atomic<uint64_t> result{99};
  std::thread t([&] {
    tCountsReads = true;
    result = CallOn(waiter, wait, {semaphore, ~uint64_t{0}});
  });
  while (gWaiterReads.load() < 5) std::this_thread::yield();
  waiter->runState.store(BVSMovena2Processor::kFinished);
  EXPECT_EQ(Call(L"SSystem_Semaphore_Release", {semaphore}), L"");
  t.join();
  sdl3::SetClockSourceForTesting(previous);
  EXPECT_EQ(result.load(), 2u);
  EXPECT_EQ(Call(L"SSystem_Synchronism_Value", {semaphore}), L"");
  EXPECT_EQ(R0(), 1u) << "a stopping thread took the count";
}

TEST_F(SynchronismNativesTest, SavedObjectsComeBackInTheirState) {
  const uint64_t event = Create(L"SSystem_SignalEvent_Create", {1});
  const uint64_t semaphore = Create(L"SSystem_Semaphore_Create", {2, 9});
  const uint64_t mutex = Create(L"SSystem_Mutex_Create");
  ASSERT_EQ(WaitResult(mutex, 0), 0u);
  struct Row {
    const char *name;
    uint64_t object;
    const wchar_t *row;
    uint64_t size;
  } rows[] = {
      {"event", event, L"SSystem_SignalEvent", 8},
      {"semaphore", semaphore, L"SSystem_Semaphore", 16},
      {"mutex", mutex, L"SSystem_Mutex", 16},
  };
  for (const Row &row : rows) {
    SSystem::SSmartBuffer stream;
    ASSERT_EQ(ObjectAt<BVSMovena2::Object>(row.object)->SaveObject(&stream, machine_.get(), Context()), 0);
    EXPECT_EQ(stream.GetLength(), row.size) << row.name;
    stream.Seek(0, SSystem::SeekBegin);
    const uint64_t loaded = New(row.row);
    ASSERT_EQ(ObjectAt<BVSMovena2::Object>(loaded)->LoadObject(&stream, machine_.get(), Context()), 0);
    EXPECT_EQ(ObjectAt<BVSMovena2::SynchronismObject>(loaded)->Value(),
              ObjectAt<BVSMovena2::SynchronismObject>(row.object)->Value())
        << row.name;
    SSystem::SSmartBuffer cut;
    cut.Write("\1\0\0", 3);
    cut.Seek(0, SSystem::SeekBegin);
    EXPECT_EQ(ObjectAt<BVSMovena2::Object>(loaded)->LoadObject(&cut, machine_.get(), Context()), 1) << row.name;
  }
  const uint64_t loadedEvent = New(L"SSystem_SignalEvent");
  SSystem::SSmartBuffer signalled;
  const uint64_t one = 1;
  signalled.Write(&one, 8);
  signalled.Seek(0, SSystem::SeekBegin);
  ASSERT_EQ(ObjectAt<BVSMovena2::Object>(loadedEvent)->LoadObject(&signalled, machine_.get(), Context()), 0);
  EXPECT_EQ(WaitResult(loadedEvent, 0), 0u);
  // The mutex came back owned by the same thread.
  const uint64_t loadedMutex = New(L"SSystem_Mutex");
  SSystem::SSmartBuffer owned;
  ASSERT_EQ(ObjectAt<BVSMovena2::Object>(mutex)->SaveObject(&owned, machine_.get(), Context()), 0);
  owned.Seek(0, SSystem::SeekBegin);
  ASSERT_EQ(ObjectAt<BVSMovena2::Object>(loadedMutex)->LoadObject(&owned, machine_.get(), Context()), 0);
  EXPECT_EQ(ObjectAt<BVSMovena2::MutexObject>(loadedMutex)->GetOwner(), Context()->GetSelector());
}

}  // namespace
