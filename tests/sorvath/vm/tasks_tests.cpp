// Tasks stepped by proceed and threads that run their own slices, through the Task and Thread
// natives a script calls.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "sorvath/classes/builtin_operators.h"
#include "sorvath/objects/l_pointer_obj.h"
#include "sorvath/objects/l_task_obj.h"
#include "sorvath/vm/l_array_buf_storage.h"
#include "system/thread/script_thread_census.h"
#include "word_assembler.h"

namespace {

using namespace sorvath_test;
using namespace Sorvath;

// Plain flags are enough here: the tasks that wait on them are stepped on the test's own thread.
// Calls that run on a thread of their own wait on the atomic g_gate instead.
bool g_open[2];
// A native is a bare function pointer and cannot carry a value along, so the flag it waits for is
// chosen by the template argument.
template <int N>
void WaitOpen(LContext &context) {
  context.BeginWaiting([](int64_t) { return g_open[N]; });
}
void SeventyOne(LContext &context) { context.SetResultInteger(71); }

class Tasks : public ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    g_open[0] = g_open[1] = false;
  }
  void TearDown() override {
    // The tasks go first, while the machine whose classes made them still stands.
    m_tasks.clear();
    ScriptFixture::TearDown();
  }
  template <typename T>
  T *New(LClass *cls) {
    // m_tasks owns the object and the returned pointer is borrowed: it is good until m_tasks is
    // cleared, which some tests do on purpose.
    m_tasks.push_back(LObjPtr::Adopt(cls->CreateInstance()));
    auto *task = dynamic_cast<T *>(m_tasks.back().Get());
    EXPECT_NE(task, nullptr);
    return task;
  }
  // Calls a native on the test's context with these argument words.
  LValue &CallNative(void (*native)(LContext &), std::vector<uint64_t> words) {
    LStackBuffer &stack = *m_context->m_spStack;
    for (size_t i = 0; i < words.size(); ++i) stack.m_pWords[i] = words[i];
    stack.m_iArgBase = 0;
    stack.m_nTop = words.size();
    // Blanked first, so a native that sets no result is not credited with the previous one's.
    m_context->m_valResult = LValue();
    // The context is current just for the length of the call; afterwards the thread has none.
    LContext::t_pCurrent = m_context.get();
    native(*m_context);
    LContext::t_pCurrent = nullptr;
    stack.m_nTop = 0;
    return m_context->m_valResult;
  }
  // True means that the task has already finished inside begin, as happens for a function without
  // code; false means it still has to be proceeded.
  bool Begin(LTaskObj *task, LFunctionObj *f) {
    return CallNative(&LTaskObj::method_begin, {static_cast<uint64_t>(Ptr(task)),
                                                 static_cast<uint64_t>(Ptr(f))})
               .m_value != 0;
  }
  // Wraps a body in a frame and ends it by returning value as a long. captures has to equal the
  // number of entries in the function's m_vecCaptures, since Ret is told how many there are.
  static std::vector<Word> Returning(std::vector<Word> body, int64_t value, int32_t captures = 0) {
    std::vector<Word> words = {Enter()};
    words.insert(words.end(), body.begin(), body.end());
    words.insert(words.end(), {Imm(value), ResultLong(), Leave(), Ret(captures)});
    return words;
  }

  std::vector<LObjPtr> m_tasks;
};

TEST_F(Tasks, ANativeTaskRunsInBeginAndFinishesAtTheFirstProceed) {
  LTaskObj *task = New<LTaskObj>(vm().m_pTaskClass);
  // Even a native that never waits is not reported as finished by begin; it takes one Proceed to
  // do that.
  EXPECT_FALSE(Begin(task, Native(&SeventyOne)));
  EXPECT_TRUE(task->Proceed(0));
  EXPECT_EQ(CallNative(&LTaskObj::method_getReturned, {static_cast<uint64_t>(Ptr(task))}).GetInt(),
            71);
}

TEST_F(Tasks, AnObjectResultTypeBoxesANumberReturned) {
  // The task's declared result is an Object, so the plain 71 has to come back inside an Integer
  // object.
  LClass *cls = vm().GetTaskClassAs(LType(LType::typeObject, 0, vm().m_pObjectClass));
  LTaskObj *task = New<LTaskObj>(cls);
  ASSERT_EQ(task->GetClass(), cls);
  EXPECT_FALSE(Begin(task, Native(&SeventyOne)));
  EXPECT_TRUE(task->Proceed(0));
  // A reference to the context's result slot, valid as no other native is called before the last
  // check.
  LValue &boxed = CallNative(&LTaskObj::method_getReturned, {static_cast<uint64_t>(Ptr(task))});
  ASSERT_TRUE(boxed.m_pObject);
  EXPECT_EQ(boxed.m_pObject->GetClass(), vm().m_pIntegerClass);
  int64_t value = 0;
  boxed.m_pObject->AsInteger(value);
  EXPECT_EQ(value, 71);
}

TEST_F(Tasks, AFunctionWithoutCodeFinishesAtOnceWithItsException) {
  LTaskObj *task = New<LTaskObj>(vm().m_pTaskClass);
  auto *empty = new LFunctionObj(vm().m_pFunctionClass, std::make_shared<LPrototype>());
  // Adopted into the fixture's list, which keeps the function alive for the task.
  m_functions.push_back(LObjPtr::Adopt(empty));
  // True at once: there is nothing to proceed, and the exception is already in the task.
  EXPECT_TRUE(Begin(task, empty));
  LValue &e = CallNative(&LTaskObj::method_getUnhandledException, {static_cast<uint64_t>(Ptr(task))});
  EXPECT_EQ(MessageOf(e.m_pObject), U"関数の実装が存在しません");
}

TEST_F(Tasks, ProceedStepsATaskThatRestsUntilItEnds) {
  // Three rests, then return 5: each proceed ends at a rest.
  LFunctionObj *rest = Native(&LTaskObj::method_rest);
  LTaskObj *task = New<LTaskObj>(vm().m_pTaskClass);
  EXPECT_FALSE(Begin(task, Function(Returning({W(opCall, 0, Ptr(rest)), W(opCall, 0, Ptr(rest)),
                                               W(opCall, 0, Ptr(rest))}, 5))));
  // Starts at 1 because the Proceed that finishes is not counted by the loop body: three calls end
  // at a rest and the fourth returns 5. The bound of 10 keeps a task that never ends from hanging
  // the test.
  int proceeds = 1;
  while (!task->Proceed(-1) && proceeds < 10) ++proceeds;
  EXPECT_EQ(proceeds, 4);
  EXPECT_EQ(task->m_record.m_valResult.GetInt(), 5);
  EXPECT_TRUE(task->Proceed(-1));  // finished: nothing more runs
}

TEST_F(Tasks, TwoTasksSteppedOnOneThreadExcludeEachOther) {
  LObjPtr shared = LObjPtr::Adopt(new LObject(vm().m_pObjectClass));
  // synchronized (captured) { wait until open } ; the capture lies just below the return place.
  LFunctionObj *f = Function(Returning({W(opSynchronize, 0, -5),
                                        W(opCall, 0, Ptr(Native(&WaitOpen<0>))),
                                        W(opFreeStack, 2)}, 1, 1));
  // Both tasks run this one function, so they synchronize on the same object.
  f->m_vecCaptures.emplace_back(LType(LType::typeObject, 0, vm().m_pObjectClass), shared.Get());
  LTaskObj *first = New<LTaskObj>(vm().m_pTaskClass);
  LTaskObj *second = New<LTaskObj>(vm().m_pTaskClass);
  EXPECT_FALSE(Begin(first, f));
  EXPECT_FALSE(Begin(second, f));
  EXPECT_FALSE(first->Proceed(0));   // holds the monitor, waits to be opened
  EXPECT_FALSE(second->Proceed(0));  // waits for the monitor
  // Opening the flag is not enough for the second task, which has not reached its wait yet: it
  // stands before the monitor.
  g_open[0] = true;
  EXPECT_FALSE(second->Proceed(0));  // open, but the first still holds it
  EXPECT_TRUE(first->Proceed(0));
  // A wait ends the step in which it begins, even if its condition already holds, so one more
  // Proceed is needed.
  EXPECT_FALSE(second->Proceed(0));  // took the monitor; its own wait starts
  EXPECT_TRUE(second->Proceed(0));
  EXPECT_FALSE(second->m_record.m_pException);
}

TEST_F(Tasks, WaitForATaskNobodyProceedsTimesOutOnTheClock) {
  FakeClock::now = 0;
  // With a step of 0 reading the clock does not advance it, so time moves just where the test sets
  // it.
  FakeClock::step = 0;
  SetSorvathClock(&FakeClock::Read);
  LTaskObj *idle = New<LTaskObj>(vm().m_pTaskClass);
  EXPECT_FALSE(Begin(idle, Function(Returning({W(opCall, 0, Ptr(Native(&WaitOpen<1>)))}, 0))));
  // main: return idle.waitFor(200)
  LFunctionObj *waitFor = Native(&LTaskObj::method_waitFor1);
  LContext::CallRecord record;
  // idle and 200 are pushed as the arguments; after the call both are freed, and the answer is
  // pushed and loaded as main's own result.
  LFunctionObj *main = Function({Enter(), W(opSetArgumentBase, 0), Imm(Ptr(idle)), Imm(200),
                                 W(opCall, 0, Ptr(waitFor)), W(opFreeStack, 2), W(opPushResult),
                                 W(opLoadResult, 1, 0, 0, 0, 0), Leave(), Ret()});
  ASSERT_FALSE(m_context->BeginCall(record, main, nullptr, 0));
  // Run answers 2 while the call is still waiting and 0 once it has ended.
  EXPECT_EQ(m_context->Run(0), 2);
  // The clock counts microseconds: 200 milliseconds are 200000, so one less must still wait.
  FakeClock::now = 199999;
  EXPECT_EQ(m_context->Run(0), 2);
  FakeClock::now = 200000;
  EXPECT_EQ(m_context->Run(0), 0);
  // Has to come before the record is read, as the result is looked up there.
  m_context->EndCall(record);
  EXPECT_EQ(record.m_valResult.m_value, 0u);
  // A blank value is 0 as well; the type shows that a real false was returned for the time-out.
  EXPECT_EQ(record.m_valResult.m_type.m_type, LType::typeBoolean);
  // Nobody opens g_open[1], so the task can end just by being finished.
  idle->Finish();
  EXPECT_TRUE(idle->IsFinished());
}

TEST_F(Tasks, FinishEndsASteppedTaskAtOnceWithANullResult) {
  LTaskObj *task = New<LTaskObj>(vm().m_pTaskClass);
  EXPECT_FALSE(Begin(task, Function(Returning({W(opCall, 0, Ptr(Native(&WaitOpen<1>)))}, 3))));
  EXPECT_FALSE(task->Proceed(0));
  CallNative(&LTaskObj::method_finish, {static_cast<uint64_t>(Ptr(task))});
  EXPECT_TRUE(task->IsFinished());
  // The 3 after the wait is never reached, so the result is a null of type Object.
  EXPECT_FALSE(task->m_record.m_valResult.m_pObject);
  EXPECT_EQ(task->m_record.m_valResult.m_type.m_type, LType::typeObject);
}

void KeepCurrent(LContext &context) { context.SetResultObject(LTaskObj::t_pCurrent); }

TEST_F(Tasks, TheCurrentTaskIsTheOneRunning) {
  LTaskObj *task = New<LTaskObj>(vm().m_pTaskClass);
  // The pushed result owns its reference: linked, the frame's end releases it.
  LFunctionObj *f = Function({Enter(), W(opCall, 0, Ptr(Native(&KeepCurrent))), W(opPushResult),
                              W(opLinkTopObject), W(opLoadResult, 0, 0, 1, 0, 11), Leave(), Ret()});
  EXPECT_FALSE(Begin(task, f));
  EXPECT_TRUE(task->Proceed(-1));
  EXPECT_EQ(task->m_record.m_valResult.m_pObject.Get(), task);
  // No task is current on this thread once the step is over.
  EXPECT_EQ(LTaskObj::t_pCurrent, nullptr);
  // Left in place, the reference in its own record would keep the task alive after m_tasks lets go
  // of it.
  task->m_record.m_valResult = LValue();  // the task held itself
}

TEST_F(Tasks, AThrowIntoASleepingTaskEndsTheSleepWithTheException) {
  LTaskObj *task = New<LTaskObj>(vm().m_pTaskClass);
  LFunctionObj *sleep = Native(&LThreadObj::method_sleep);
  EXPECT_FALSE(Begin(task, Function(Returning({W(opSetArgumentBase, 0), Imm(-1),
                                               W(opCall, 0, Ptr(sleep)), W(opFreeStack, 1)}, 1))));
  EXPECT_FALSE(task->Proceed(0));
  EXPECT_FALSE(task->Proceed(0));  // sleep(-1) does not end by itself
  LObjPtr e = LObjPtr::Adopt(new LExceptionObj(vm().m_pExceptionClass, U"wake"));
  // The sleep has no end of its own, so the next Proceed can finish just because of this
  // exception. The function does not catch it, and the very same object ends up in the record.
  CallNative(&LTaskObj::method_throw,
             {static_cast<uint64_t>(Ptr(task)), static_cast<uint64_t>(Ptr(e.Get()))});
  EXPECT_TRUE(task->Proceed(0));
  EXPECT_EQ(task->m_record.m_pException.Get(), e.Get());
}

TEST_F(Tasks, AMissingMethodIsReportedInTheResult) {
  LTaskObj *task = New<LTaskObj>(vm().m_pTaskClass);
  LObjPtr object = LObjPtr::Adopt(new LObject(vm().m_pObjectClass));
  // The failure is handed back in the returned record, not thrown at the caller.
  auto result = LTaskObj::SyncCallMemberFunction(task, object.Get(), U"onNothing", nullptr, 0);
  EXPECT_EQ(MessageOf(result.m_pException), U"関数の実装が存在しません");
}

TEST_F(Tasks, AThreadRunsItsCallAndReleaseAllJoinsOneThatNeverEnds) {
  LThreadObj *quick = New<LThreadObj>(vm().m_pThreadClass);
  LFunctionObj *seven = Function(Returning({}, 7));
  EXPECT_FALSE(CallNative(&LThreadObj::method_begin, {static_cast<uint64_t>(Ptr(quick)),
                                                       static_cast<uint64_t>(Ptr(seven))})
                   .m_value);
  // No Proceed is needed: the call runs on its own thread, and -1 waits without a time limit.
  EXPECT_TRUE(quick->WaitFinished(-1));
  EXPECT_EQ(quick->m_record.m_valResult.GetInt(), 7);

  LThreadObj *endless = New<LThreadObj>(vm().m_pThreadClass);
  // The jump's target is word 1, the jump itself, so this call never ends by itself.
  LFunctionObj *loop = Function({Enter(), W(opJump, 0, 1)});
  EXPECT_FALSE(CallNative(&LThreadObj::method_begin, {static_cast<uint64_t>(Ptr(endless)),
                                                       static_cast<uint64_t>(Ptr(loop))})
                   .m_value);
  // The quick thread has already left the running list; the endless one is what is counted.
  EXPECT_EQ(vm().m_nRunning, 1u);
  m_tasks.clear();  // only the running list keeps the endless thread now
  m_functions.clear();
  m_context.reset();
  // The loop cannot end on its own, so returning from here at all means that the thread was
  // stopped and joined.
  vm().ReleaseAll();
  EXPECT_EQ(vm().m_pRunningThreads, nullptr);
  EXPECT_EQ(vm().m_nRunning, 0u);
}

// A gate a script thread waits at, opened by the test's thread.
std::atomic<bool> g_gate{false};
void WaitAtGate(LContext &context) {
  // The acquire pairs with the release store made by the test's thread.
  context.BeginWaiting([](int64_t) { return g_gate.load(std::memory_order_acquire); });
}

// Another thread asks a thread for its result and its exception while its call runs and ends
// (the run's end writes them): nothing before the end, the result after it, and no race for
// ThreadSanitizer to see.
TEST_F(Tasks, AThreadsResultAskedWhileItRunsIsNothingUntilItEnds) {
  // Shut before the thread begins, since the flag is global and keeps its value between tests.
  g_gate.store(false);
  LFunctionObj *f = Function(Returning({W(opCall, 0, Ptr(Native(&WaitAtGate)))}, 9));
  LThreadObj *thread = New<LThreadObj>(vm().m_pThreadClass);
  const auto word = static_cast<uint64_t>(Ptr(thread));
  EXPECT_FALSE(CallNative(&LThreadObj::method_begin, {word, static_cast<uint64_t>(Ptr(f))}).m_value);
  // The gate is still shut, so the call cannot have ended and the result reads as 0.
  EXPECT_EQ(CallNative(&LThreadObj::method_getReturned, {word}).GetInt(), 0);
  g_gate.store(true, std::memory_order_release);
  int wrong = 0;
  for (bool finished = false; !finished;) {
    // The order matters. If the thread was finished before the question, the answer must be 9; if
    // not, 0 and 9 are both right. Asked the other way round, a 0 read just before the end would
    // be counted as wrong.
    finished = thread->IsFinished();  // it may end between this and the question
    const int64_t returned = CallNative(&LThreadObj::method_getReturned, {word}).GetInt();
    if (returned != 9 && (finished || returned != 0)) ++wrong;
    if (CallNative(&LTaskObj::method_getUnhandledException, {word}).m_pObject) ++wrong;
  }
  EXPECT_EQ(wrong, 0);
  thread->JoinThread();
}

// Another thread keeps finishing a thread while this one begins it: the finish reaches the call
// whichever way begin has marked it so far, and the mark is no race for ThreadSanitizer to see.
TEST_F(Tasks, AThreadFinishedFromAnotherThreadWhileItBeginsEnds) {
  LFunctionObj *loop = Function({Enter(), W(opJump, 0, 1)});
  LThreadObj *thread = New<LThreadObj>(vm().m_pThreadClass);
  std::atomic<bool> begun{false};
  // Finish is called over and over, also before begin has started. IsFinished counts only after
  // begun is set, so an answer from before that cannot end the loop early.
  std::thread finisher([&] {
    while (!begun.load(std::memory_order_acquire) || !thread->IsFinished()) thread->Finish();
  });
  CallNative(&LThreadObj::method_begin, {static_cast<uint64_t>(Ptr(thread)), static_cast<uint64_t>(Ptr(loop))});
  begun.store(true, std::memory_order_release);
  EXPECT_TRUE(thread->WaitFinished(10000));
  // The finisher uses begun and thread by reference, so it has to be gone before this scope ends.
  finisher.join();
  thread->JoinThread();
}

TEST_F(Tasks, TheRuntimesEndStopsAndWaitsForAThreadNoMachineReleaseReaches) {
  LThreadObj *endless = New<LThreadObj>(vm().m_pThreadClass);
  LFunctionObj *loop = Function({Enter(), W(opJump, 0, 1)});
  EXPECT_FALSE(CallNative(&LThreadObj::method_begin, {static_cast<uint64_t>(Ptr(endless)),
                                                       static_cast<uint64_t>(Ptr(loop))})
                   .m_value);
  m_tasks.clear();  // only the running list keeps it: no holder would ever end it
  EXPECT_EQ(SSystem::LiveScriptThreadCount(), 1u);
  // Reaches the thread without going through the machine's ReleaseAll; the time limit lets a
  // thread that ignores the stop show up as a failure.
  EXPECT_TRUE(SSystem::StopAndAwaitScriptThreads(10000));
  EXPECT_EQ(SSystem::LiveScriptThreadCount(), 0u);
  // The stopped thread has also taken itself off the machine's running list.
  EXPECT_EQ(vm().m_nRunning, 0u);
  EXPECT_EQ(vm().m_pRunningThreads, nullptr);
}

// The window between a thread's end and the release of its object, held open by the test.
std::mutex g_windowMutex;
std::condition_variable g_windowChanged;
// Guarded by g_windowMutex. The ending thread sets the first and the last, the test's thread the
// middle one.
bool g_inWindow = false, g_releaseAllReturned = false, g_leftWindow = false;

TEST_F(Tasks, ReleaseAllWaitsForAThreadStillLettingGoOfItsObject) {
  // Runs on the ending thread, so it has to be in place before begin and is taken away once no
  // thread can reach it any more.
  LThreadObj::s_pfnLeavingForTests = [] {
    std::unique_lock<std::mutex> lock(g_windowMutex);
    g_inWindow = true;
    g_windowChanged.notify_all();
    // Open until ReleaseAll has returned; a ReleaseAll that waits for this thread gets it back
    // after the bound.
    g_windowChanged.wait_for(lock, std::chrono::milliseconds(300), [] { return g_releaseAllReturned; });
    g_leftWindow = true;
  };
  LThreadObj *quick = New<LThreadObj>(vm().m_pThreadClass);
  LFunctionObj *seven = Function(Returning({}, 7));
  CallNative(&LThreadObj::method_begin, {static_cast<uint64_t>(Ptr(quick)), static_cast<uint64_t>(Ptr(seven))});
  {
    std::unique_lock<std::mutex> lock(g_windowMutex);
    // Going on before the thread is inside the window would let ReleaseAll find it still in the
    // running list, which is another case.
    ASSERT_TRUE(g_windowChanged.wait_for(lock, std::chrono::seconds(20), [] { return g_inWindow; }));
  }
  EXPECT_EQ(vm().m_pRunningThreads, nullptr) << "the thread has left the running list";
  m_tasks.clear();  // only the ending thread keeps its object now
  m_functions.clear();
  m_context.reset();
  // If this waits for the thread, the hook's 300 milliseconds run out first and g_leftWindow is
  // set by the time it returns. If it did not wait, the hook would still be holding the window
  // open and the flag would be false.
  vm().ReleaseAll();
  bool left;
  {
    std::lock_guard<std::mutex> lock(g_windowMutex);
    // Copied under the same lock and before the window is released, so the thread cannot leave in
    // between and hide an early return.
    left = g_leftWindow;
    g_releaseAllReturned = true;
    g_windowChanged.notify_all();
  }
  EXPECT_TRUE(left) << "ReleaseAll returned while a thread still held its object";
  // The running list was empty before ReleaseAll was called, so it is this count that still covers
  // a thread on its way out.
  EXPECT_EQ(vm().m_nThreadsAlive, 0u);
  LThreadObj::s_pfnLeavingForTests = nullptr;
}

TEST_F(Tasks, RunningThreadsStayWithinTheirLimit) {
  SorvathLimits limits;
  limits.maxRunningThreads = 1;
  SetSorvathLimits(limits);
  LFunctionObj *loop = Function({Enter(), W(opJump, 0, 1)});
  LThreadObj *first = New<LThreadObj>(vm().m_pThreadClass);
  LThreadObj *second = New<LThreadObj>(vm().m_pThreadClass);
  CallNative(&LThreadObj::method_begin, {static_cast<uint64_t>(Ptr(first)),
                                          static_cast<uint64_t>(Ptr(loop))});
  // Emptied so that an exception found below can come just from the second begin.
  m_context->m_pCaught = LObjPtr();
  CallNative(&LThreadObj::method_begin, {static_cast<uint64_t>(Ptr(second)),
                                          static_cast<uint64_t>(Ptr(loop))});
  EXPECT_EQ(ClassOf(m_context->m_pCaught), U"ThreadLimitException");
  // The refused thread object was given no system thread.
  EXPECT_EQ(second->m_pThread, nullptr);
  // The loop ends just by being finished, and waiting for that keeps the function alive until the
  // thread has stopped using it.
  first->Finish();
  EXPECT_TRUE(first->WaitFinished(-1));
  m_context->m_pCaught = LObjPtr();
}

TEST_F(Tasks, SynchronizedThreadsCountWithoutLosingAnIncrement) {
  // Each thread: 20000 times synchronized (o) { *p = *p + 1 }, o and p captured.
  LObjPtr o = LObjPtr::Adopt(new LObject(vm().m_pObjectClass));
  auto buffer = LArrayBufStorage::Make(8);
  auto *p = new LPointerObj(vm().m_pPointerClass);
  LObjPtr pointer = LObjPtr::Adopt(p);
  p->SetPointer(buffer, 0, 8);
  // Local 0 counts down from 20000, and the jump goes back to word 2, so the monitor is taken and
  // left anew in every round and the threads can alternate. The three words freed are the sum left
  // over from the addition and the two of the synchronized block.
  LFunctionObj *count = Function({
      Enter(1), W(opStoreLocalImmediate, 0, 20000, 0, 0, 7),
      W(opSynchronize, 0, -6),                                                  // 2
      W(opLoadLocalPointer, 0, -5, 0, 0, 7), Imm(1),
      W(opBinaryOperator, 2, Ptr(s_LongBinaryOperators[0].m_pfnFunc), 1, 0),
      W(opStoreLocalPointer, 0, -5, 0, 0, 7), W(opFreeStack, 3),               // leaves o
      W(opLoadLocal, 0, 0, 0, 0, 7), Imm(1),
      W(opBinaryOperator, 2, Ptr(s_LongBinaryOperators[1].m_pfnFunc), 1, 0),
      W(opStoreLocal, 1, 0, 0, 0, 7), W(opLoadLocal, 0, 0, 0, 0, 7),
      W(opJumpIfNonZero, 1, 2, 0), Imm(1), ResultLong(), Leave(), Ret(2),
  });
  count->m_vecCaptures.emplace_back(LType(LType::typeObject, 0, vm().m_pObjectClass), o.Get());
  count->m_vecCaptures.emplace_back(LType(LType::typeObject, 0, vm().m_pPointerClass), p);
  LThreadObj *threads[2] = {New<LThreadObj>(vm().m_pThreadClass),
                            New<LThreadObj>(vm().m_pThreadClass)};
  // Both threads add to the same number. Without the monitor both could read 5 and both store 6,
  // and one increment would be lost.
  for (LThreadObj *t : threads) {
    CallNative(&LThreadObj::method_begin, {static_cast<uint64_t>(Ptr(t)),
                                            static_cast<uint64_t>(Ptr(count))});
  }
  for (LThreadObj *t : threads) {
    EXPECT_TRUE(t->WaitFinished(-1));
    EXPECT_FALSE(t->m_record.m_pException);
    EXPECT_EQ(t->m_record.m_valResult.GetInt(), 1);
  }
  int64_t total = 0;
  // Read after both threads have finished, so no one is writing it any more.
  std::memcpy(&total, buffer->data(), 8);
  // Two threads of 20000 rounds each.
  EXPECT_EQ(total, 40000);
}

}  // namespace
