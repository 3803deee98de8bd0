/*
 * Drives script event and mutex objects through their named member calls and checks the codes they
 * push. Call makes a member call on the test's own thread, and CallOnThread has the serving script
 * thread make it, so a test can change callers from one line to the next. The fixture keeps a fake
 * wait clock installed, so a finite time-out passes without real waiting. A test that starts the
 * script thread with BeginServing ends it itself, by EndServing or by Terminate.
 */
#include "lindrel/runtime/threads/bvs_thread_event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "base/e_memory_file.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/threads/bvs_thread.h"
#include "tests/lindrel/runtime/threads/thread_program.h"

namespace {

// Waits with a time-out end at once: the clock jumps to the deadline.
std::atomic<uint64_t> g_fakeNow{1000};
uint64_t FakeNow() { return g_fakeNow.load(); }
// The lock stays held and the condition variable is left alone, unlike in a real wait. The stored
// time alone tells the caller that its deadline has come.
void FakeWaitUntil(std::condition_variable &, std::unique_lock<std::mutex> &, uint64_t deadline) {
  g_fakeNow.store(deadline);
}
const BSLWaitClock kFakeClock = {FakeNow, FakeWaitUntil};

class ThreadEventTest : public ::testing::Test {
 protected:
  // The clock goes in after the members are built and comes out before they are destroyed, so the
  // thread member ends on the real clock.
  ThreadEventTest() { BSLSetWaitClockForTesting(&kFakeClock); }
  ~ThreadEventTest() override { BSLSetWaitClockForTesting(nullptr); }

  // A member call on the calling context c; the pushed Integer's value.
  int64_t Call(BVSObject &object, const wchar_t *name, BVSContextServices &c,
               BVSObject *argument = nullptr) {
    ObjectList arguments;
    // The object itself is argument 0; the call's own argument, if there is one, follows it.
    arguments.Add(&object);
    if (argument != nullptr) arguments.Add(argument);
    int32_t index = -1;
    EXPECT_EQ(object.ResolveMemberFunction(&c, &index, name), nullptr);
    EXPECT_EQ(object.InvokeMemberFunction(&c, index, arguments), nullptr);
    // The argument was allocated for this call and is deleted here, so a caller must not keep or
    // reuse it.
    delete argument;
    std::unique_ptr<BVSObject> result(static_cast<ContextDouble &>(c).Pop());
    // Stays in place when nothing was pushed, so a missing result fails a comparison with 0 and
    // does not pass for it.
    int64_t value = 0x7777;
    if (result != nullptr) result->ToInteger(&value);
    return value;
  }
  int64_t Call(BVSObject &object, const wchar_t *name, int64_t argument) {
    return Call(object, name, context, new BVSInteger(argument));
  }
  int64_t Call(BVSObject &object, const wchar_t *name) { return Call(object, name, context); }

  // A script thread that serves the test's tasks.
  void BeginServing() {
    uint32_t entry = 0;
    ASSERT_TRUE(context.FindFunctionEntry(L"serve", &entry));
    ObjectList none;
    ASSERT_TRUE(thread.Begin(entry, none).IsSuccess());
  }
  // A member call made by the script thread.
  int64_t CallOnThread(BVSObject &object, const wchar_t *name, int64_t argument) {
    int64_t result = 0;
    // Capturing locals by reference is sound because RunOnThread returns only after the task has
    // run. It has no time limit: without a serving thread this call would block for good.
    program.RunOnThread([&](ContextDouble &c) {
      result = Call(object, name, c, new BVSInteger(argument));
    });
    return result;
  }
  int64_t CallOnThread(BVSObject &object, const wchar_t *name) {
    int64_t result = 0;
    program.RunOnThread([&](ContextDouble &c) { result = Call(object, name, c); });
    return result;
  }
  // The object written and read back through the double's record writer and reader.
  std::unique_ptr<BVSObject> SaveAndLoad(BVSObject &object) {
    EMemoryFile file;
    file.SetBufferLength(256);
    EXPECT_EQ(context.WriteObject(&file, &object), nullptr);
    // Writing leaves the position behind the record, so reading has to start again from the front.
    file.Seek(0, 0);
    BVSObject *loaded = nullptr;
    EXPECT_EQ(context.ReadObject(&file, &loaded), nullptr);
    return std::unique_ptr<BVSObject>(loaded);
  }
  void EndServing() {
    // A serving thread with no work blocks in the program's own condition variable, which wakes
    // only for a task. The null task gets it out of there, so that the unlimited Terminate can
    // return.
    program.EndServing();
    EXPECT_EQ(thread.Terminate(-1), BVSThread::kDone);
  }

  // The order matters: the program writes its functions and step into the context, and the thread,
  // declared last, is destroyed first, while both are still there.
  ContextDouble context;
  ThreadProgram program{context};
  BVSThread thread{&context};
};

// Value tells three states apart: -1 without a handle, 0 unsignalled and 1 signalled. Delete leads
// back to -1.
TEST_F(ThreadEventTest, ValueFollowsCreateSetResetDelete) {
  BVSThreadEvent event;
  EXPECT_EQ(Call(event, L"Value"), -1);
  EXPECT_EQ(Call(event, L"Create"), 0);
  EXPECT_EQ(Call(event, L"Value"), 0);
  EXPECT_EQ(Call(event, L"Create", 1), 1);  // a handle exists already
  EXPECT_EQ(Call(event, L"Set"), 0);
  EXPECT_EQ(Call(event, L"Value"), 1);
  EXPECT_EQ(Call(event, L"Reset"), 0);
  EXPECT_EQ(Call(event, L"Value"), 0);
  EXPECT_EQ(Call(event, L"Delete"), 0);
  EXPECT_EQ(Call(event, L"Value"), -1);
}

// Code 4 is the time-out and 0 a wait that succeeded. Two waits succeed after one Set and the
// value is still 1, so a wait does not use the signal up. The wait without an argument comes only
// once the event is set, since nothing here would end it otherwise.
TEST_F(ThreadEventTest, WaitTimesOutUnsignalledAndLeavesASignalSet) {
  BVSThreadEvent event;
  event.Create(false);
  EXPECT_EQ(Call(event, L"Wait", 0), 4);
  EXPECT_EQ(Call(event, L"Wait", 100), 4);
  event.Set();
  EXPECT_EQ(Call(event, L"Wait", 0), 0);
  EXPECT_EQ(Call(event, L"Wait"), 0);
  EXPECT_EQ(event.GetValue(), 1);
}

TEST_F(ThreadEventTest, AssignSignalsFromIntegersOnly) {
  BVSThreadEvent event;
  event.Create(false);
  EXPECT_EQ(event.Assign(&context, new BVSInteger(1)), nullptr);  // the source goes to the pool
  EXPECT_EQ(event.GetValue(), 1);
  EXPECT_EQ(event.Assign(&context, new BVSInteger(0)), nullptr);
  EXPECT_EQ(event.GetValue(), 0);
  // A stack object will do here, because a refused source stays with the test.
  BVSString text(L"1");
  EXPECT_STREQ(event.Assign(&context, &text), "定義されていない ThreadEvent への代入です");
  BVSThreadMutex mutex;
  EXPECT_STREQ(mutex.Assign(&context, &text), "定義されていない ThreadMutex への代入です");
  // The type test goes one way: a mutex also answers to the event's name, but an event does not
  // answer to the mutex's.
  EXPECT_NE(mutex.IsTypeOf(L"ThreadEvent"), nullptr);
  EXPECT_EQ(event.IsTypeOf(L"ThreadMutex"), nullptr);
}

TEST_F(ThreadEventTest, TerminateEndsAScriptThreadsWaitWithTwo) {
  BVSThreadEvent event;
  event.Create(false);
  BeginServing();
  // No wait code asserted in these tests is -5, so a task that did not finish shows up in the
  // result.
  std::atomic<int64_t> result{-5};
  BSLSyncObject waiting{};
  // Post does not wait, so the event, the result and the sync object must outlive the task; the
  // Terminate below sees to that. The task signals just before it calls Wait, so Terminate may
  // come before the wait has begun, and 2 is expected either way.
  program.Post([&](ContextDouble &c) {
    BSLSetEvent(&waiting);
    result = Call(event, L"Wait", c);
  });
  ThreadProgram::WaitFor(waiting);
  EXPECT_EQ(thread.Terminate(-1), BVSThread::kDone);
  EXPECT_EQ(result.load(), 2);
  EXPECT_FALSE(thread.IsRunning());
}

TEST_F(ThreadEventTest, MainThreadHoldsAFreeMutexAgainstScriptThreads) {
  BVSThreadMutex mutex;
  EXPECT_EQ(Call(mutex, L"Create", 0), 0);
  BeginServing();
  EXPECT_EQ(Call(mutex, L"Wait", 0), 0);
  EXPECT_EQ(Call(mutex, L"Value"), 1);
  // The owner is a script thread object, so a hold by the main thread shows as value 1 with a null
  // owner.
  EXPECT_EQ(mutex.GetOwner(), nullptr);
  EXPECT_EQ(CallOnThread(mutex, L"Wait", 100), 4);
  EXPECT_EQ(CallOnThread(mutex, L"Reset"), 0);  // not the holder: nothing changes
  EXPECT_EQ(Call(mutex, L"Value"), 1);
  EXPECT_EQ(Call(mutex, L"Reset"), 0);
  EXPECT_EQ(Call(mutex, L"Value"), 0);
  EXPECT_EQ(CallOnThread(mutex, L"Wait", 0), 0);
  EXPECT_EQ(mutex.GetOwner(), &thread);
  EndServing();
}

// The value counts the levels held: Create with 1 takes the first and Wait the second, then Set 0
// goes back to 1 and Reset to 0. The main thread times out with 4 at levels 2 and 1, and gets the
// mutex only at 0.
TEST_F(ThreadEventTest, ScriptThreadHoldsRecursivelyAgainstTheMainThread) {
  BVSThreadMutex mutex;
  BeginServing();
  EXPECT_EQ(CallOnThread(mutex, L"Create", 1), 0);
  EXPECT_EQ(mutex.GetOwner(), &thread);
  EXPECT_EQ(CallOnThread(mutex, L"Wait", 0), 0);
  EXPECT_EQ(Call(mutex, L"Value"), 2);
  EXPECT_EQ(Call(mutex, L"Wait", 100), 4);
  EXPECT_EQ(Call(mutex, L"Reset"), 0);  // not the holder
  EXPECT_EQ(Call(mutex, L"Value"), 2);
  EXPECT_EQ(CallOnThread(mutex, L"Set", 0), 0);  // Set 0 releases one level
  EXPECT_EQ(Call(mutex, L"Wait", 0), 4);
  EXPECT_EQ(CallOnThread(mutex, L"Reset"), 0);
  EXPECT_EQ(Call(mutex, L"Wait", 0), 0);
  EXPECT_EQ(Call(mutex, L"Value"), 1);
  EXPECT_EQ(mutex.GetOwner(), nullptr);
  EndServing();
}

// Without Create there is no handle: Wait gives 1 at once, which is neither success (0) nor
// time-out (4).
TEST_F(ThreadEventTest, WaitWithoutHandleFails) {
  BVSThreadMutex mutex;
  EXPECT_EQ(Call(mutex, L"Wait", 0), 1);
  EXPECT_EQ(Call(mutex, L"Value"), -1);
}

TEST_F(ThreadEventTest, SavedStatesComeBack) {
  struct Row {
    const char *name;
    bool mutex;
    int created;  // -1 no handle, else Create's flag
    int32_t value;
  };
  const Row rows[] = {{"event without handle", false, -1, -1},
                      {"event set", false, 1, 1},
                      {"event reset", false, 0, 0},
                      {"free mutex", true, 0, 0}};
  for (const Row &row : rows) {
    std::unique_ptr<BVSThreadEvent> saved(row.mutex ? new BVSThreadMutex() : new BVSThreadEvent());
    if (row.created >= 0) saved->Create(row.created != 0);
    std::unique_ptr<BVSObject> loaded = SaveAndLoad(*saved);
    ASSERT_NE(loaded, nullptr) << row.name;
    auto *event = static_cast<BVSThreadEvent *>(loaded.get());
    EXPECT_EQ(event->GetValue(), row.value) << row.name;
    // The condition groups as (mutex or value) ? 0 : 4. A free mutex has value 0 and can still be
    // taken, a set event lets the wait through, and the reset event times out. The row without a
    // handle is not waited on.
    if (row.created >= 0) { EXPECT_EQ(Call(*event, L"Wait", 0), row.mutex || row.value ? 0 : 4); }
  }
}

// The mutex must come back free for others too, not held by the thread that loaded it.
TEST_F(ThreadEventTest, AScriptThreadTakesALoadedFreeMutex) {
  BVSThreadMutex saved;
  saved.Create(false);
  std::unique_ptr<BVSObject> loaded = SaveAndLoad(saved);
  ASSERT_NE(loaded, nullptr);
  BeginServing();
  EXPECT_EQ(CallOnThread(*loaded, L"Wait", 0), 0);
  EXPECT_EQ(CallOnThread(*loaded, L"Reset"), 0);
  EndServing();
}

}  // namespace
