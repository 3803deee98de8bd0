// The run loop, slices, requests and waits, and the words of frames, locals and jumps.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <thread>

#include "sorvath/classes/builtin_operators.h"
#include "word_assembler.h"

namespace {

using namespace sorvath_test;
using namespace Sorvath;

class Execution : public ScriptFixture {
 protected:
  // Starts a call of f and leaves it for the test to run slice by slice.
  LContext::CallRecord m_record;
  void Begin(LFunctionObj *f, std::vector<LValue> args = {}) {
    ASSERT_FALSE(m_context->BeginCall(m_record, f, args.data(), args.size()));
  }
};

TEST_F(Execution, AFreshContextEndsAtOnce) { EXPECT_EQ(m_context->Run(-1), 0); }

TEST_F(Execution, AZeroBudgetEndsAnEndlessLoopAfterOneMillisecondOfTheClock) {
  FakeClock::now = 0;
  FakeClock::step = 100;  // microseconds a reading
  SetSorvathClock(&FakeClock::Read);
  Begin(Function({Enter(), W(opJump, 0, 1)}));
  EXPECT_EQ(m_context->Run(0), 1);
  // Eleven readings at least: the start and ten loop entries past one millisecond.
  EXPECT_GT(FakeClock::now.load(), 1000);
  EXPECT_LT(FakeClock::now.load(), 2000);
  // The loop goes on where it was.
  EXPECT_EQ(m_context->Run(0), 1);
  m_context->PostRequest(3);
  EXPECT_EQ(m_context->Run(-1), -1);
  m_context->EndCall(m_record);
}

TEST_F(Execution, SixtyFiveThousandJumpsEndALoopEntryWithoutLosingItsPlace) {
  // i counts down from 70000: load i; push 1; sub; store i; load i; jump back while not 0.
  LFunctionObj *f = Function({
      Enter(1),
      W(opStoreLocalImmediate, 0, 70000, 0, 0, 7),
      W(opLoadLocal, 0, 0, 0, 0, 7),  // 2
      Imm(1),
      W(opBinaryOperator, 2, Ptr(s_LongBinaryOperators[1].m_pfnFunc), 1, 0),
      W(opStoreLocal, 1, 0, 0, 0, 7),
      W(opLoadLocal, 0, 0, 0, 0, 7),
      W(opJumpIfNonZero, 1, 2, 0),
      W(opLoadLocal, 0, 0, 0, 0, 7),
      ResultLong(),
      Leave(),
      Ret(),
  });
  FakeClock::now = 0;
  FakeClock::step = 1;  // counts readings: one at the start, one after each loop entry
  SetSorvathClock(&FakeClock::Read);
  Begin(f);
  EXPECT_EQ(m_context->Run(1000000), 0);
  m_context->EndCall(m_record);
  EXPECT_EQ(m_record.m_valResult.GetInt(), 0);
  EXPECT_FALSE(m_record.m_pException);
  EXPECT_EQ(FakeClock::now.load(), 3);  // two entries: 65,536 jumps, then the rest
}

void EndSliceNative(LContext &context) { context.PostRequest(1); }

TEST_F(Execution, ARequestToEndTheSliceLeavesTheLoopRunning) {
  FakeClock::now = 0;
  FakeClock::step = 0;  // the clock stands: only the request ends the slice
  SetSorvathClock(&FakeClock::Read);
  LFunctionObj *post = Native(&EndSliceNative);
  Begin(Function({Enter(), W(opCall, 0, Ptr(post)), W(opJump, 0, 1)}));
  EXPECT_EQ(m_context->Run(0), 1);
  EXPECT_EQ(m_context->m_ip, 2);  // right after the word that posted
  EXPECT_EQ(m_context->Run(0), 1);
  EXPECT_EQ(m_context->m_ip, 2);
  m_context->PostRequest(3);
  EXPECT_EQ(m_context->Run(0), -1);
  m_context->EndCall(m_record);
}

bool g_waitOver = false;
void WaitNative(LContext &context) {
  context.BeginWaiting([](int64_t) { return g_waitOver; });
}

TEST_F(Execution, AWaitPollsItsPredicateAndGoesOnAfterTheWord) {
  g_waitOver = false;
  LFunctionObj *wait = Native(&WaitNative);
  Begin(Function({Enter(), W(opCall, 0, Ptr(wait)), Imm(42), ResultLong(), Leave(), Ret()}));
  EXPECT_EQ(m_context->Run(-1), 2);
  EXPECT_EQ(m_context->Run(-1), 2);
  g_waitOver = true;
  EXPECT_EQ(m_context->Run(-1), 0);
  m_context->EndCall(m_record);
  EXPECT_EQ(m_record.m_valResult.GetInt(), 42);
}

void RaiseWhileWaiting(LContext &context) {
  context.BeginWaiting([](int64_t) { return false; });
  context.ThrowException(U"woken", nullptr);
}

// A raise on its own thread ends the wait: a catch of the waiting function runs in the same run
// and the function returns, instead of the run answering that the context still waits.
TEST_F(Execution, ARaiseWhileWaitingRunsItsCatchInTheSameRun) {
  LFunctionObj *raise = Native(&RaiseWhileWaiting);
  Begin(Function({
      Enter(), Imm(10), Imm(-1), W(opEnterTry),  // catch at 10
      W(opCall, 0, Ptr(raise)), W(opPopTry), Imm(1), ResultLong(), Leave(), Ret(),
      W(opClearException), W(opPopTry), Imm(7), ResultLong(), Leave(), Ret(),  // 10: the catch
  }));
  EXPECT_EQ(m_context->Run(-1), 0);
  EXPECT_FALSE(m_context->m_fnWaitPredicate);
  m_context->EndCall(m_record);
  EXPECT_FALSE(m_record.m_pException);
  EXPECT_EQ(m_record.m_valResult.GetInt(), 7);
}

TEST_F(Execution, AnAbortWhileWaitingDropsThePredicateAndTheValueRegister) {
  g_waitOver = false;
  LFunctionObj *wait = Native(&WaitNative);
  Begin(Function({Enter(), W(opCall, 0, Ptr(wait)), Imm(1), ResultLong(), Leave(), Ret()}));
  EXPECT_EQ(m_context->Run(-1), 2);
  m_context->SetResultInteger(7);
  m_context->PostRequest(3);
  EXPECT_EQ(m_context->Run(-1), -1);
  EXPECT_FALSE(m_context->m_fnWaitPredicate);
  EXPECT_EQ(m_context->m_valResult.m_type.m_type, LType::typeObject);
  m_context->EndCall(m_record);
  // The abort reaches the interrupted execution too.
  EXPECT_EQ(m_context->m_nRequest, 3);
}

// An exception raised from another thread takes the place of a pending end of the slice, but
// not of a pending abort.
TEST_F(Execution, AnExceptionPostedFromAnotherThreadOvertakesOnlyAnEndOfTheSlice) {
  const struct {
    int32_t pending;
    int32_t request;  // afterwards
    int32_t state;    // of the next run
  } rows[] = {{1, 2, 0}, {3, 3, -1}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.pending);
    Begin(Function({Enter(), W(opJump, 0, 1)}));
    m_context->PostRequest(row.pending);
    LObjPtr thrown = LObjPtr::Adopt(new LExceptionObj(vm().m_pExceptionClass, U"posted"));
    std::thread other([&] { m_context->RaiseException(thrown); });
    other.join();
    EXPECT_EQ(m_context->m_nRequest, row.request);
    EXPECT_EQ(m_context->Run(-1), row.state);
    m_context->EndCall(m_record);
    if (row.state == 0) {
      EXPECT_EQ(MessageOf(m_record.m_pException), U"posted");
    }
    m_context->m_nRequest = 0;
    m_record = LContext::CallRecord();
  }
}

TEST_F(Execution, APostedNullExceptionThrowsTheNullException) {
  Begin(Function({Enter(), W(opJump, 0, 1)}));
  std::thread other([&] { m_context->RaiseException(LObjPtr()); });
  other.join();
  EXPECT_EQ(m_context->m_nRequest, 2);
  EXPECT_EQ(m_context->Run(-1), 0);
  m_context->EndCall(m_record);
  // An uncaught thrown null ends the call with the context's standing exception.
  EXPECT_EQ(ClassOf(m_record.m_pException), U"Exception");
  EXPECT_EQ(MessageOf(m_record.m_pException), U"null");
}

TEST_F(Execution, WordsComputeWhatTheyShould) {
  const double twoTo63 = 9223372036854775808.0;
  struct Row {
    const char *name;
    std::vector<Word> body;  // leaves the result on top
    uint64_t expected;
  } rows[] = {
      {"float local rounds to float", {W(opStoreLocalImmediate, 0, Bits(0.1), 0, 0, 9),
                                       W(opLoadLocal, 0, 0, 0, 0, 9)},
       std::bit_cast<uint64_t>(static_cast<double>(0.1f))},
      {"uint8 local keeps the low byte", {W(opStoreLocalImmediate, 0, 0x1FF, 0, 0, 2),
                                          W(opLoadLocal, 0, 0, 0, 0, 1)}, uint64_t(-1)},
      {"double to uint from 2^63", {Imm(Bits(twoTo63)), Imm(0), W(opDoubleToUInt, 0, 0, 1, 0)},
       uint64_t{1} << 63},
      {"double to int truncates", {Imm(Bits(-1.5)), Imm(0), W(opDoubleToInt, 0, 0, 1, 0)},
       uint64_t(-1)},
      {"NaN to int is 0", {Imm(Bits(NAN)), Imm(0), W(opDoubleToInt, 0, 0, 1, 0)}, 0},
      {"double past the range saturates", {Imm(Bits(1e20)), Imm(0), W(opDoubleToInt, 0, 0, 1, 0)},
       uint64_t{INT64_MAX}},
      {"double below the range saturates", {Imm(Bits(-1e20)), Imm(0), W(opDoubleToInt, 0, 0, 1, 0)},
       uint64_t{1} << 63},
      {"double to uint past the range saturates", {Imm(Bits(1e20)), Imm(0), W(opDoubleToUInt, 0, 0, 1, 0)},
       ~uint64_t{0}},
      {"uint to double", {Imm(-1), Imm(0), W(opUIntToDouble, 0, 0, 1, 0)},
       std::bit_cast<uint64_t>(18446744073709551616.0)},
      {"argument past the top", {W(opSetArgumentBase, 0), W(opPushArgument, 3)}, 0},
      {"untaken jump pops n", {Imm(5), Imm(0), W(opJumpIfNonZero, 1, 0, 0, 0, 0)}, 5},
      {"taken jump pops n + extra", {Imm(5), Imm(6), Imm(1),
                                     [] { Word w = W(opJumpIfNonZero, 1, 5, 0); w.SetExtra(1); return w; }(),
                                     Imm(99), W(opNoOperation)}, 5},
      {"exchange", {W(opStoreLocalImmediate, 0, 3, 0, 0, 7), Imm(4),
                    W(opExchangeLocal, 0, 0, 0, 0, 7), W(opLoadLocal, 0, 0, 0, 0, 7),
                    W(opBinaryOperator, 1, Ptr(s_LongBinaryOperators[2].m_pfnFunc), 1, 0)}, 12},
      {"ulong division stays signed", {Imm(-2), Imm(2),
                     W(opBinaryOperator, 2, Ptr(s_ULongBinaryOperators[3].m_pfnFunc), 1, 0)},
       uint64_t(-1)},
      {"inlined double multiply", {Imm(Bits(1.5)), Imm(Bits(4.0)),
                     W(opBinaryOperator, 2, Ptr(s_DoubleBinaryOperators[2].m_pfnFunc), 1, 0)},
       std::bit_cast<uint64_t>(6.0)},
      {"inlined long compare", {Imm(-1), Imm(1),
                     W(opBinaryOperator, 2, Ptr(s_LongBinaryOperators[13].m_pfnFunc), 1, 0)}, 1},
  };
  for (Row &row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<Word> words = {Enter(1)};
    const size_t base = words.size();
    for (Word w : row.body) {
      // Jump targets in the rows count from the body's first word.
      if (w.opcode == opJumpIfNonZero && w.imm64 != 0) w.imm64 += static_cast<int64_t>(base);
      words.push_back(w);
    }
    words.push_back(W(opLoadResult, 0, 0, 0, 0, 8));
    words.push_back(Leave());
    words.push_back(Ret());
    auto result = Call(Function(words));
    EXPECT_FALSE(result.m_pException);
    EXPECT_EQ(result.m_valResult.m_value, row.expected);
  }
}

TEST_F(Execution, LeavingAFrameAtTheBottomLeavesTheRegistersAtZero) {
  LStackBuffer &stack = *m_context->m_spStack;
  auto code = std::make_shared<LCodeBuffer>();
  code->m_code = {Leave(), W(opReturn)};
  m_context->m_pCodeBuf = code.get();
  m_context->m_ip = 0;
  m_context->m_nState = 1;
  EXPECT_EQ(m_context->Run(-1), 0);
  EXPECT_EQ(stack.m_nTop, 0u);
  EXPECT_EQ(stack.m_iFrameBase, 0);
  EXPECT_EQ(stack.m_iFrameEnd, 0);
  // Return on the empty stack: no code, index 0.
  EXPECT_EQ(m_context->m_pCodeBuf, nullptr);
}

TEST_F(Execution, AFunctionCallsAnotherAndTakesItsResult) {
  // add(a, b) = a + b; main pushes 2 and 40, calls add and returns its result.
  LFunctionObj *add = Function({
      Enter(),
      W(opLoadLocal, 0, Arg(0, 2), 0, 0, 7),
      W(opLoadLocal, 0, Arg(1, 2), 0, 0, 7),
      W(opBinaryOperator, 2, Ptr(s_LongBinaryOperators[0].m_pfnFunc), 1, 0),
      ResultLong(), Leave(), Ret(),
  }, 2);
  LFunctionObj *main = Function({
      Enter(),
      W(opSetArgumentBase, 0), Imm(2), Imm(40), W(opCall, 0, Ptr(add)), W(opFreeStack, 2),
      W(opPushResult), ResultLong(), Leave(), Ret(),
  });
  auto result = Call(main);
  EXPECT_FALSE(result.m_pException);
  EXPECT_EQ(result.m_valResult.GetInt(), 42);
  EXPECT_EQ(m_context->m_spStack->m_nTop, 0u);
}

// Words no compiler of ours writes, and operands outside the stack, raise instead of reading
// memory outside it.
TEST_F(Execution, MalformedWordsRaise) {
  struct Row {
    const char *name;
    std::vector<Word> body;
    const char32_t *exception;
  } rows[] = {
      {"first opcode past the fused words", {W(kOpcodeCount)}, U"IllegalInstructionException"},
      {"opcode 255", {W(255)}, U"IllegalInstructionException"},
      {"type kind 23", {W(opLoadLocal, 0, 0, 0, 0, 23)}, U"IllegalInstructionException"},
      {"operand below the stack", {W(opDuplicate, 0, 0, 200)}, U"IndexOutOfBoundsException"},
      {"local past the top", {W(opLoadLocal, 0, 5000, 0, 0, 7)}, U"IndexOutOfBoundsException"},
      {"local below the stack", {W(opLoadLocal, 0, -5000, 0, 0, 7)}, U"IndexOutOfBoundsException"},
      {"jump past the code", {W(opJump, 0, 1000)}, U"IndexOutOfBoundsException"},
      {"store far below", {Imm(1), W(opStoreLocal, 1, -100000, 0, 0, 7)},
       U"IndexOutOfBoundsException"},
      {"pop try without a record", {W(opPopTry)}, U"IndexOutOfBoundsException"},
      {"local pointer past the top", {Imm(0), W(opNewLocalPointer, 9, 0)}, U"IndexOutOfBoundsException"},
      {"falling off the end", {W(opNoOperation)}, U"IndexOutOfBoundsException"},
  };
  for (Row &row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<Word> words = {Enter()};
    words.insert(words.end(), row.body.begin(), row.body.end());
    // Past the faulty word the function would return normally.
    if (std::string(row.name) != "falling off the end") words.insert(words.end(), {Leave(), Ret()});
    auto result = Call(Function(words));
    EXPECT_EQ(ClassOf(result.m_pException), row.exception);
    EXPECT_EQ(m_context->m_spStack->m_nTop, 0u);
  }
}

TEST_F(Execution, RecursionAMillionDeepRaisesACatchableException) {
  // f() { try { f() } catch { return 1 } }: every level would recurse; the stack limit stops it
  // and the innermost try takes the exception.
  LFunctionObj *f = Function({});
  auto &code = f->m_spCode->m_code;
  code = {
      Enter(),
      Imm(7), Imm(-1), W(opEnterTry),                 // 1..3: catch at 7
      W(opSetArgumentBase, 0), W(opCall, 0, Ptr(f)),  // 4, 5
      W(opJump, 0, 10),                               // the callee's result passes up
      W(opPushException),                             // 7
      W(opLoadResult, 1, 0, 0, 0, 11),
      W(opClearException),
      W(opPopTry),  // 10
      Leave(), Ret(),
  };
  auto result = Call(f);
  ASSERT_FALSE(result.m_pException);
  EXPECT_EQ(ClassOf(LObjPtr(result.m_valResult.m_pObject.Get())), U"StackOverflowException");
  EXPECT_EQ(m_context->m_spStack->m_nTop, 0u);
}

}  // namespace
