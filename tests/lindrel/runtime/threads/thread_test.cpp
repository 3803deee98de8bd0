/*
 * Exercises script threads through their member calls and their C++ methods: begin, suspend,
 * resume, terminate, results, failure handlers, the list of threads per context and the object
 * contract. The threads run the code of ThreadProgram, and the tests wait on its events to know
 * how far a thread has come, not on elapsed time. Call makes a named call and hands back the
 * pushed result, while Begin and BeginCounting start a thread directly. A test that uses the
 * "gate" code must signal the gate before it waits without limit for the thread's end.
 */
#include "lindrel/runtime/threads/bvs_thread.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "base/e_stream_buffer.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/stack/bvs_stack.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "tests/lindrel/runtime/support/log_capture.h"
#include "tests/lindrel/runtime/threads/thread_program.h"

namespace {

using Ctx = BVSContextServices;

class ThreadTest : public ::testing::Test {
 protected:
  // Calls a member function by name with the given arguments (taken) and returns the pushed
  // result (owned by the test).
  std::unique_ptr<BVSObject> Call(BVSObject &object, const wchar_t *name,
                                  std::initializer_list<BVSObject *> values,
                                  ContextDouble *caller = nullptr, const char **failure = nullptr) {
    // The call runs on the fixture's context unless another is given, and the result is popped
    // from that same context.
    ContextDouble &c = caller != nullptr ? *caller : context;
    ObjectList arguments;
    arguments.Add(&object);
    for (BVSObject *value : values) arguments.Add(value);
    int32_t index = -1;
    EXPECT_EQ(object.ResolveMemberFunction(&c, &index, name), nullptr);
    const char *message = object.InvokeMemberFunction(&c, index, arguments);
    if (failure != nullptr) *failure = message;
    // Starts at 1 because item 0 is the object under test, which belongs to the caller. The
    // arguments are deleted whether or not the call failed, so a thread that needs them must have
    // its own copies.
    for (uint32_t i = 1; i < arguments.count; ++i) delete arguments.items[i];
    // A failed call gives null and nothing is popped.
    return std::unique_ptr<BVSObject>(message == nullptr ? c.Pop() : nullptr);
  }
  static int64_t IntegerOf(const std::unique_ptr<BVSObject> &object) {
    // Stays in place when there is no object, so a missing result is not taken for 0.
    int64_t value = 0x7777;
    if (object != nullptr) object->ToInteger(&value);
    return value;
  }
  void Begin(BVSThread &thread, const wchar_t *function) {
    ObjectList none;
    uint32_t entry = 0;
    ASSERT_TRUE(context.FindFunctionEntry(function, &entry));
    ASSERT_TRUE(thread.Begin(entry, none).IsSuccess());
  }
  // Starts a counting thread and waits until it has counted to n.
  void BeginCounting(BVSThread &thread, uint64_t n = 3) {
    // The goal must be set before the thread begins: it starts at 0, which the first step already
    // reaches.
    program.target = n;
    Begin(thread, L"count");
    ThreadProgram::WaitFor(program.reached);
  }
  static ContextDouble &ThreadContext(BVSThread &thread) {
    return *static_cast<ContextDouble *>(thread.GetThreadContext());
  }

  // The thread objects are locals of the tests, so they are gone before the program and the
  // context that they use.
  ContextDouble context;
  ThreadProgram program{context};
};

TEST_F(ThreadTest, NeverBegunIsNotRunningAndHasANullResultAtOnce) {
  BVSThread thread(&context);
  EXPECT_EQ(IntegerOf(Call(thread, L"IsThreadRunning", {})), 0);
  auto result = Call(thread, L"GetThreadResult", {});  // no time-out: would hang if it waited
  // The result is an object even here: a reference without a target, not a null pointer.
  ASSERT_NE(result, nullptr);
  ASSERT_EQ(result->GetKind(), BVSKind::kReference);
  EXPECT_EQ(static_cast<BVSReference *>(result.get())->GetTarget(), nullptr);
  EXPECT_EQ(thread.Terminate(-1), BVSThread::kDone);
  EStreamBuffer dump;
  thread.DumpObject(&dump, 0, &context);
  // Sized to the dump's whole content, so the comparison below also catches extra text.
  std::string text(dump.GetTotal(), '\0');
  dump.Read(text.data(), static_cast<uint32_t>(text.size()));
  EXPECT_EQ(text, "停止");
}

TEST_F(ThreadTest, BeginThreadByNameCopiesArgumentsAndRefusesWhileRunning) {
  BVSThread thread(&context);
  program.target = 1;
  // The first argument names the function and the rest go to the thread, so the thread's argument
  // array holds only the 7.
  auto started = Call(thread, L"BeginThread", {new BVSString(L"count"), new BVSInteger(7)});
  EXPECT_EQ(IntegerOf(started), 0);
  ThreadProgram::WaitFor(program.reached);
  // Running is reported as -1 and not running as 0.
  EXPECT_EQ(IntegerOf(Call(thread, L"IsThreadRunning", {})), -1);
  BVSArray *arguments = ThreadContext(thread).GetArgumentArray();
  ASSERT_EQ(arguments->GetCount(), 1u);
  int64_t value = 0;
  arguments->Elements().GetAt(0)->ToInteger(&value);
  EXPECT_EQ(value, 7);

  // The second begin is refused with a nonzero code, and the thread already running is left as it
  // was.
  EXPECT_NE(IntegerOf(Call(thread, L"BeginThread", {new BVSString(L"count")})), 0);
  EXPECT_EQ(IntegerOf(Call(thread, L"IsThreadRunning", {})), -1);
  EXPECT_EQ(thread.Terminate(-1), BVSThread::kDone);
  // An unknown name is reported through the pushed code, while a call without arguments, below,
  // fails as a call and pushes no result.
  EXPECT_NE(IntegerOf(Call(thread, L"BeginThread", {new BVSString(L"nowhere")})), 0);
  const char *failure = nullptr;
  Call(thread, L"BeginThread", {}, nullptr, &failure);
  EXPECT_STREQ(failure, BVSMessage::kArgumentCount);
}

TEST_F(ThreadTest, GetThreadResultWaitsOrCopiesTheReturnValue) {
  BVSThread thread(&context);
  Begin(thread, L"gate");
  ThreadProgram::WaitFor(program.entered);
  // A time-out of 0 does not wait. The thread is blocked in its gate instruction, so there is no
  // return value yet and the reference has no target.
  auto early = Call(thread, L"GetThreadResult", {new BVSInteger(0)});
  ASSERT_EQ(early->GetKind(), BVSKind::kReference);
  EXPECT_EQ(static_cast<BVSReference *>(early.get())->GetTarget(), nullptr);
  BSLSetEvent(&program.gate);
  EXPECT_EQ(thread.Terminate(-1), BVSThread::kDone);

  // The same object begins again after its end; a thread can be used for more than one run.
  Begin(thread, L"result");
  auto result = Call(thread, L"GetThreadResult", {});  // waits for the end
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->GetKind(), BVSKind::kInteger);
  EXPECT_EQ(IntegerOf(result), 42);
  EXPECT_NE(result.get(), ThreadContext(thread).GetReturnValue());  // a copy
}

// Suspensions are counted: two take the count to 2, the first resume only to 1, and the thread
// stays where it was. The second resume reaches 0 and lets it run, and a further one does not take
// the count below 0.
TEST_F(ThreadTest, TwoSuspendsNeedTwoResumes) {
  BVSThread thread(&context);
  BeginCounting(thread);
  ContextDouble &c = ThreadContext(thread);
  EXPECT_EQ(thread.Suspend(-1), BVSThread::kDone);
  EXPECT_EQ(c.GetExecutionState(), Ctx::kSuspended);
  // Read while suspended, so any step taken before the second resume would show as a different
  // count.
  const uint64_t counted = c.processor.registers[0];
  EXPECT_EQ(thread.Suspend(-1), BVSThread::kDone);
  EXPECT_EQ(thread.GetSuspendCount(), 2);
  EXPECT_EQ(thread.Resume(), BVSThread::kDone);
  EXPECT_EQ(c.GetExecutionState(), Ctx::kSuspended);
  EXPECT_EQ(c.processor.registers[0], counted);
  // The new goal is in place before the thread runs again: it counts past where it stood.
  program.target = counted + 1000;
  // The first goal has already signalled this event. It is cleared so that the wait below ends
  // only for the new goal, 1003 if the count stood at 3.
  BSLResetEvent(&program.reached);
  EXPECT_EQ(thread.Resume(), BVSThread::kDone);
  EXPECT_EQ(thread.GetSuspendCount(), 0);
  EXPECT_EQ(thread.Resume(), BVSThread::kDone);  // a third does nothing
  EXPECT_EQ(thread.GetSuspendCount(), 0);
  ThreadProgram::WaitFor(program.reached);
  EXPECT_EQ(thread.Terminate(-1), BVSThread::kDone);
  EXPECT_FALSE(thread.IsRunning());
}

TEST_F(ThreadTest, TerminateWithoutWaitingTimesOutAndTheThreadStopsAtItsNextInstruction) {
  BVSThread thread(&context);
  Begin(thread, L"gate");
  ThreadProgram::WaitFor(program.entered);
  // The wait runs out, but the request to stop stays in force. Once the gate opens, the blocked
  // instruction completes and the thread ends before the next one, even if that happens before the
  // second Terminate is called.
  EXPECT_EQ(thread.Terminate(0), BVSThread::kTimeOut);
  EXPECT_TRUE(thread.IsRunning());
  BSLSetEvent(&program.gate);
  EXPECT_EQ(thread.Terminate(-1), BVSThread::kDone);
  EXPECT_FALSE(thread.IsRunning());
  EXPECT_EQ(ThreadContext(thread).processor.registers[1], 0u);  // 501 never ran
  EXPECT_EQ(ThreadContext(thread).GetExecutionState(), Ctx::kFinished);
}

TEST_F(ThreadTest, TerminateEndsASuspendedThreadWithoutResume) {
  BVSThread thread(&context);
  BeginCounting(thread);
  ASSERT_EQ(thread.Suspend(-1), BVSThread::kDone);
  // The thread stands still with a count of 1 and nobody resumes it, so Terminate itself has to
  // get it moving, or this unlimited wait would not return.
  EXPECT_EQ(thread.Terminate(-1), BVSThread::kDone);
  EXPECT_FALSE(thread.IsRunning());
}

TEST_F(ThreadTest, AFailingThreadCallsItsHandlerLogsAndCanBeginAgain) {
  // Gives the handler's name an entry of its own, by which the recorded call is recognised below.
  context.functions[L"onError"] = 900;
  BVSThread thread(&context);
  EXPECT_EQ(IntegerOf(Call(thread, L"SetExceptionHandler", {new BVSString(L"onError")})), 0);
  // The capture must be in place before the thread begins, since the failure may be reported at
  // any moment after that.
  LogCapture log;
  SDL_SetLogPriorities(SDL_LOG_PRIORITY_TRACE);  // the report is logged at level 1
  Begin(thread, L"fail");
  // The calls and the log lines are read only after this wait, when the thread has made its
  // report.
  Call(thread, L"GetThreadResult", {});  // waits for the end
  const auto calls = context.TakeCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].entry, 900u);
  ASSERT_EQ(calls[0].arguments.size(), 1u);
  EXPECT_EQ(calls[0].arguments[0], L"スクリプトが失敗しました");
  bool logged = false;
  for (const std::string &line : log.lines) {
    // The heading and the script's message must stand together in one captured line, each followed
    // by a line break.
    logged |= line.find(std::string("スレッドで例外が発生しました；\n") + kFailMessage + "\n") !=
              std::string::npos;
  }
  SDL_ResetLogPriorities();
  EXPECT_TRUE(logged);
  // Ending in a failure does not use the object up: it takes a new begin.
  Begin(thread, L"result");
  EXPECT_EQ(thread.Terminate(-1), BVSThread::kDone);
}

// A class object that casts to "ThreadProcedure": its procedure is member function 4 (the
// failing code), the member after it (5) the handler.
class ProcedureObject : public BVSObject {
 public:
  ProcedureObject() : BVSObject(BVSKind::kByName) {}
  const wchar_t *GetTypeName() const override { return L"Worker"; }
  const char *CastTo(CastResult *cast, const wchar_t *typeName) override {
    // Answers to one type name only. On success the cast names this object with the numbers 2, 3
    // and 4; the test below finds the 2 as the member offset and the 4 as the function offset.
    if (std::wstring(typeName) != L"ThreadProcedure") return "cast";
    *cast = {this, 2, 3, 4};
    return nullptr;
  }
  const char *GetMemberFunctionAt(BVSContextServices *, MemberFunctionHandle *handle,
                                  int32_t functionIndex) override {
    // Function 4 leads to entry 300, the code that fails with a message, and function 5 to entry
    // 900, which the test expects as the handler's call. Any other index is refused.
    if (functionIndex != 4 && functionIndex != 5) return "no such member";
    *handle = {1, this, 2, 3, functionIndex, 0, functionIndex == 4 ? 300 : 900};
    return nullptr;
  }
};

TEST_F(ThreadTest, BeginThreadOnAProcedureObjectRunsItsProcedureAndHandler) {
  // Declared before the thread, so that the object outlives the thread and the references it
  // keeps.
  ProcedureObject worker;
  BVSThread thread(&context);
  // Call deletes this reference once the call is made, so the thread must hold references of its
  // own to the object.
  auto *argument = new BVSReference();
  argument->SetReference(&worker, &context);
  EXPECT_EQ(IntegerOf(Call(thread, L"BeginThread", {argument})), 0);
  Call(thread, L"GetThreadResult", {});  // waits for the end
  BVSReference &handler = thread.HandlerReference();
  EXPECT_EQ(handler.GetTarget(), &worker);
  // The handler's reference stores the procedure's own index, 4; the handler is found one further
  // on, at 5.
  EXPECT_EQ(handler.GetFunctionOffset(), 4);
  BVSArray *arguments = ThreadContext(thread).GetArgumentArray();
  ASSERT_EQ(arguments->GetCount(), 1u);
  // The procedure gets a reference to its own object as its argument, with the member offset that
  // the cast gave.
  auto *self = static_cast<BVSReference *>(arguments->Elements().GetAt(0));
  EXPECT_EQ(self->GetTarget(), &worker);
  EXPECT_EQ(self->GetMemberOffset(), 2);
  const auto calls = context.TakeCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].entry, 900u);  // the member after the procedure
  // For a procedure object the handler gets two arguments and the message comes second; a handler
  // set by name gets the message alone.
  ASSERT_EQ(calls[0].arguments.size(), 2u);
  EXPECT_EQ(calls[0].arguments[1], L"スクリプトが失敗しました");
}

TEST_F(ThreadTest, BeginFromAnotherContextMovesTheThreadToThatList) {
  ContextDouble other;
  // The second context needs the function table too, so that "count" can be found when the call is
  // made from there.
  other.functions = context.functions;
  BVSThread thread(&context);
  BVSThread neighbour(&context);
  // The thread created last stands at the head, so new threads go in at the front and the list
  // reads neighbour, thread.
  ASSERT_EQ(*context.ThreadListHead(), &neighbour);
  program.target = 1;
  EXPECT_EQ(IntegerOf(Call(thread, L"BeginThread", {new BVSString(L"count")}, &other)), 0);
  ThreadProgram::WaitFor(program.reached);
  EXPECT_EQ(thread.GetOwnerContext(), &other);
  EXPECT_EQ(*other.ThreadListHead(), &thread);
  // After the move each list holds one thread. Both links must be cut: the moved thread must not
  // lead back into the old list, nor the neighbour on to the thread that left.
  EXPECT_EQ(thread.GetNextInList(), nullptr);
  EXPECT_EQ(*context.ThreadListHead(), &neighbour);
  EXPECT_EQ(neighbour.GetNextInList(), nullptr);
  EXPECT_EQ(thread.Terminate(-1), BVSThread::kDone);
}

TEST_F(ThreadTest, DestroyingARunningThreadStopsItFirst) {
  // The test compares with the count at its start, so other live threads do not matter.
  const int32_t before = BVSThread::LiveCount();
  auto thread = std::make_unique<BVSThread>(&context);
  EXPECT_EQ(BVSThread::LiveCount(), before + 1);
  BeginCounting(*thread);
  // The counting code does not end by itself, so the destructor has to stop the thread and wait
  // for it, and must also take the object off the context's list.
  thread.reset();
  EXPECT_EQ(BVSThread::LiveCount(), before);
  EXPECT_EQ(*context.ThreadListHead(), nullptr);
}

TEST_F(ThreadTest, ObjectContractOfTheThread) {
  BVSThread thread(&context);
  EXPECT_STREQ(thread.Assign(&context, nullptr), "定義されていない Thread への代入です");
  EXPECT_STREQ(thread.UnaryOperation(&context, 0), "定義されていない Thread の単項演算子です");
  int32_t index = 0;
  EXPECT_EQ(thread.ResolveElementName(&index, L"stack"), nullptr);
  // The index for "stack" comes from the lookup by name. The other two are fixed: 1 is the
  // argument array and -1 the handler's reference.
  EXPECT_EQ(thread.GetElementAt(index), ThreadContext(thread).GetStack());
  EXPECT_STREQ(thread.ResolveElementName(&index, L"heap"), "定義されていないメンバへの参照です");
  EXPECT_EQ(thread.GetElementAt(1), ThreadContext(thread).GetArgumentArray());
  EXPECT_EQ(thread.GetElementAt(-1), &thread.HandlerReference());
  EXPECT_STREQ(thread.ResolveMemberFunction(&context, &index, L"Sleep"),
               "定義されていない Thread のメンバ関数への参照です");
  ObjectList arguments;
  // The empty list does no harm, since the unknown function index 9 is what the expected message
  // reports.
  EXPECT_STREQ(thread.InvokeMemberFunction(&context, 9, arguments),
               "定義されていない Thread のメンバ関数を呼び出しています");
  std::unique_ptr<BVSObject> copy(thread.Duplicate());
  // The copy belongs to no context, unlike the thread it was made from, and the test has to delete
  // it.
  EXPECT_EQ(static_cast<BVSThread *>(copy.get())->GetOwnerContext(), nullptr);
}

}  // namespace
