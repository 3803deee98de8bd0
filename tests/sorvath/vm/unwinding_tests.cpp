// Try records, catch and finally blocks, and raising exceptions into a context.
#include <gtest/gtest.h>

#include "sorvath/classes/builtin_operators.h"
#include <cstring>
#include <vector>

#include "sorvath/compiler/l_compiler.h"
#include "sorvath/objects/l_pointer_obj.h"
#include "sorvath/text/l_source_file.h"
#include "sorvath/vm/l_array_buf_storage.h"
#include "word_assembler.h"

namespace {

using namespace sorvath_test;
using namespace Sorvath;

// Native functions are plain function pointers that receive only the context, so what they observe
// goes into globals. SetUp resets both before each test.
int g_finallyRuns = 0;
// -1 means that the probe has not run.
int64_t g_slotsAboveRecord = -1;

void CountFinally(LContext &) { ++g_finallyRuns; }
// Measures how many slots lie between the current try record and the top of the stack. Called as
// the first word of a catch, it shows whether leftovers of the try body were dropped.
void ProbeRecord(LContext &context) {
  const LStackBuffer &stack = *context.m_spStack;
  g_slotsAboveRecord = static_cast<int64_t>(stack.m_nTop) - stack.m_iTryRecord;
}
// Overwrites the result register, which also carries the value of a return in progress.
void SetResult99(LContext &context) { context.SetResultInteger(99); }

class Unwinding : public ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    g_finallyRuns = 0;
    g_slotsAboveRecord = -1;
    m_first = LObjPtr::Adopt(new LExceptionObj(vm().m_pExceptionClass, U"first"));
    m_second = LObjPtr::Adopt(new LExceptionObj(vm().m_pExceptionClass, U"second"));
  }
  // The templates belong to the machine's world, so they are released before the base class tears
  // the machine down.
  void TearDown() override {
    m_first = LObjPtr();
    m_second = LObjPtr();
    ScriptFixture::TearDown();
  }
  // Pushes a fresh exception (owned) made from the template.
  static Word New(const LObjPtr &model) { return W(opCloneObject, 0, Ptr(model.Get())); }
  // The caught exception becomes the result: push it, load it, clear the register.
  static std::vector<Word> TakeCaught() {
    // These are three words, which the absolute jump targets in the tests count on. The 11 stands
    // where ResultLong has 7, and the result then arrives as an object.
    return {W(opPushException), W(opLoadResult, 1, 0, 0, 0, 11), W(opClearException)};
  }
  // Gives null when the value holds no object or one that is not an exception.
  static LExceptionObj *AsException(const LValue &value) {
    return dynamic_cast<LExceptionObj *>(value.m_pObject.Get());
  }

  // Code words hold only the raw addresses of these templates, so they must live until the last
  // call that clones them.
  LObjPtr m_first;
  LObjPtr m_second;
};

TEST_F(Unwinding, ACatchReceivesTheExceptionAboveItsRecordWithThePlaceAfterTheThrow) {
  LFunctionObj *probe = Native(&ProbeRecord);
  // A try pushes its catch target, then its finally target, then opEnterTry; -1 stands for an
  // absent handler. Targets are absolute word indexes, so adding a word before a handler means
  // renumbering the targets.
  std::vector<Word> words = {
      Enter(), Imm(6), Imm(-1), W(opEnterTry), New(m_first), W(opThrow),
      W(opCall, 0, Ptr(probe)),  // 6: the catch
  };
  for (const Word &w : TakeCaught()) words.push_back(w);
  words.insert(words.end(), {W(opPopTry), Leave(), Ret()});
  LFunctionObj *f = Function(words);
  auto result = Call(f);
  ASSERT_FALSE(result.m_pException);
  LExceptionObj *e = AsException(result.m_valResult);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(std::u32string(e->m_message.c_str()), U"first");
  EXPECT_EQ(e->m_pThrownCode, f->m_spCode.get());
  // The throw is word 5 and the recorded place is the word after it, 6. That this is also the
  // catch target is a coincidence of the layout.
  EXPECT_EQ(e->m_iThrownPos, 6u);
  EXPECT_EQ(g_slotsAboveRecord, 5);
}

TEST_F(Unwinding, AFinallyWithoutCatchRunsThenRethrowsOutwardsFromTheFirstPlace) {
  LFunctionObj *count = Native(&CountFinally);
  // The throw at 8 enters the inner finally at 9. Its opEndFinally at 10 rethrows, because an
  // exception is pending, and the outer catch at 13 takes it. Words 11 and 12 are the path without
  // an exception: they pop the outer record and jump to Leave at 17, past the catch and its own
  // opPopTry at 16.
  std::vector<Word> words = {
      Enter(),
      Imm(13), Imm(-1), W(opEnterTry),  // outer: catch at 13
      Imm(-1), Imm(9), W(opEnterTry),   // inner: finally at 9
      New(m_first), W(opThrow),
      W(opCall, 0, Ptr(count)), W(opEndFinally),  // 9, 10
      W(opPopTry), W(opJump, 0, 17),
  };
  for (const Word &w : TakeCaught()) words.push_back(w);  // 13..15
  words.insert(words.end(), {W(opPopTry), Leave(), Ret()});
  auto result = Call(Function(words));
  ASSERT_FALSE(result.m_pException);
  LExceptionObj *e = AsException(result.m_valResult);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(g_finallyRuns, 1);
  // 9 follows the original throw at 8. The rethrow at 10 must not replace it with its own
  // position.
  EXPECT_EQ(e->m_iThrownPos, 9u);
}

TEST_F(Unwinding, AnExceptionThrownTwiceKeepsItsFirstPlace) {
  // catch (e) { throw e } rethrows the caught object itself from a later word.
  std::vector<Word> words = {
      Enter(),
      Imm(12), Imm(-1), W(opEnterTry),  // outer: catch at 12
      Imm(9), Imm(-1), W(opEnterTry),   // inner: catch at 9
      New(m_first), W(opThrow),         // 7, 8
      W(opPushException), W(opAddRef), W(opThrow),  // 9..11: the register keeps its own
  };
  for (const Word &w : TakeCaught()) words.push_back(w);
  words.insert(words.end(), {W(opPopTry), Leave(), Ret()});
  auto result = Call(Function(words));
  LExceptionObj *e = AsException(result.m_valResult);
  ASSERT_NE(e, nullptr);
  // The second throw is word 11 and would give 12. The place of the first throw, at word 8, is
  // kept because the object already has one. The inner catch does not catch its own rethrow; the
  // outer one at 12 does.
  EXPECT_EQ(e->m_iThrownPos, 9u);
}

TEST_F(Unwinding, AReturnInsideTryKeepsItsValueThroughTheFinally) {
  LFunctionObj *clobber = Native(&SetResult99);
  // opLeaveTry at 6 runs the finally at 9, and opEndFinally at 10 then continues at 7 because no
  // exception is pending. The finally puts 99 in the result register, so the 42 has to be put
  // aside before it runs and restored after it.
  auto result = Call(Function({
      Enter(), Imm(-1), Imm(9), W(opEnterTry),
      Imm(42), ResultLong(), W(opLeaveTry),     // 4..6: return 42 through the finally
      Leave(), Ret(),                           // 7, 8
      W(opCall, 0, Ptr(clobber)), W(opEndFinally),  // 9, 10: the finally sets the register
  }));
  EXPECT_FALSE(result.m_pException);
  EXPECT_EQ(result.m_valResult.GetInt(), 42);
  // The try record, the saved value and the call's own slots are all gone once the function has
  // returned.
  EXPECT_EQ(m_context->m_spStack->m_nTop, 0u);
}

TEST_F(Unwinding, AJumpOutOfAFinallyDropsThePendingException) {
  // The throw at 5 enters the finally at 6. There opAbandonFinally discards the pending exception,
  // so the function goes on and returns 5 normally instead of rethrowing.
  auto result = Call(Function({
      Enter(), Imm(-1), Imm(6), W(opEnterTry), New(m_first), W(opThrow),
      W(opAbandonFinally), Imm(5), ResultLong(), Leave(), Ret(),
  }));
  EXPECT_FALSE(result.m_pException);
  EXPECT_EQ(result.m_valResult.GetInt(), 5);
}

TEST_F(Unwinding, AThrowInsideACatchRunsTheFinallyThenGoesOutwards) {
  LFunctionObj *count = Native(&CountFinally);
  // The first throw at 8 enters the catch at 9, whose own throw at 11 must not enter that catch
  // again. It runs the finally at 14 of the same try, and opEndFinally at 15 passes the second
  // exception to the outer catch at 16. The two no-operation words pad the code so that the
  // finally begins at 14.
  std::vector<Word> words = {
      Enter(),
      Imm(16), Imm(-1), W(opEnterTry),  // outer: catch at 16
      Imm(9), Imm(14), W(opEnterTry),   // inner: catch at 9, finally at 14
      New(m_first), W(opThrow),                                  // 7, 8
      W(opClearException), New(m_second), W(opThrow),            // 9..11: the catch
      W(opNoOperation), W(opNoOperation),
      W(opCall, 0, Ptr(count)), W(opEndFinally),                 // 14, 15
  };
  // These are words 16 to 18.
  for (const Word &w : TakeCaught()) words.push_back(w);
  words.insert(words.end(), {W(opPopTry), Leave(), Ret()});
  auto result = Call(Function(words));
  LExceptionObj *e = AsException(result.m_valResult);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(std::u32string(e->m_message.c_str()), U"second");
  // Two exceptions passed through the inner try, yet its finally ran once: entering the catch does
  // not run it.
  EXPECT_EQ(g_finallyRuns, 1);
}

TEST_F(Unwinding, AThrownNullThrowsTheStandingException) {
  // The pushed 0 is a null object pointer. With no try around it the exception leaves the call.
  auto uncaught = Call(Function({Enter(), Imm(0), W(opThrow)}));
  EXPECT_EQ(ClassOf(uncaught.m_pException), U"Exception");
  EXPECT_EQ(MessageOf(uncaught.m_pException), U"null");
  std::vector<Word> words = {Enter(), Imm(6), Imm(-1), W(opEnterTry), Imm(0), W(opThrow)};
  for (const Word &w : TakeCaught()) words.push_back(w);
  words.insert(words.end(), {W(opPopTry), Leave(), Ret()});
  auto caught = Call(Function(words));
  EXPECT_FALSE(caught.m_pException);
  // The catch holds the same standing object.
  EXPECT_EQ(caught.m_valResult.m_pObject.Get(), uncaught.m_pException.Get());
  EXPECT_EQ(MessageOf(caught.m_valResult.m_pObject), U"null");
}

TEST_F(Unwinding, DivisionByZeroInTryReachesTheCatchWithTheRecordsStack) {
  LFunctionObj *probe = Native(&ProbeRecord);
  std::vector<Word> words = {
      Enter(), Imm(8), Imm(-1), W(opEnterTry), Imm(7), Imm(0),
      W(opBinaryOperator, 2, Ptr(s_LongBinaryOperators[3].m_pfnFunc), 1, 0),
      W(opNoOperation),
      W(opCall, 0, Ptr(probe)),  // 8: the catch
  };
  for (const Word &w : TakeCaught()) words.push_back(w);
  words.insert(words.end(), {W(opPopTry), Leave(), Ret()});
  auto result = Call(Function(words));
  ASSERT_FALSE(result.m_pException);
  EXPECT_EQ(ClassOf(result.m_valResult.m_pObject), U"ArithmeticException");
  EXPECT_EQ(MessageOf(result.m_valResult.m_pObject), U"ゼロで除算しています");
  // Same count as for a plain throw: the operand slots 7 and 0 that were on the stack during the
  // division do not show up above the record in the catch.
  EXPECT_EQ(g_slotsAboveRecord, 5);
}

// The predicate never becomes true, so the wait cannot end by itself and only the exception can
// finish it.
void RaiseWhileWaiting(LContext &context) {
  context.BeginWaiting([](int64_t) { return false; });
  context.ThrowException(U"woken", U"WakeException");
}

TEST_F(Unwinding, ARaiseOnItsOwnThreadEndsAWaitAndThrows) {
  LFunctionObj *wait = Native(&RaiseWhileWaiting);
  auto result = Call(Function({Enter(), W(opCall, 0, Ptr(wait)), Imm(1), ResultLong(), Leave(),
                               Ret()}));
  EXPECT_EQ(ClassOf(result.m_pException), U"WakeException");
  // A predicate left behind would keep the context waiting after the exception had already ended
  // the call.
  EXPECT_FALSE(m_context->m_fnWaitPredicate);
}

TEST_F(Unwinding, AnExceptionClassIsMadeOnceByNameUnderException) {
  // No function is running, so there is nothing to unwind and the exception just stays in the
  // caught register, where the test reads it.
  m_context->ThrowException(U"a", U"FooException");
  LClass *first = m_context->m_pCaught->GetClass();
  m_context->ThrowException(U"b", U"FooException");
  // Compares class pointers: the second raise finds the class by its name instead of making
  // another.
  EXPECT_EQ(m_context->m_pCaught->GetClass(), first);
  EXPECT_EQ(first->IsInstanceOf(vm().m_pExceptionClass), 1);
  // Not running: the exception is only the final one.
  EXPECT_EQ(MessageOf(m_context->m_pCaught), U"b");
}

TEST_F(Unwinding, WithoutAContextARuntimeMessageOfTheTableIsACompileError) {
  // With no current context a raise goes to the current compiler instead.
  LContext::t_pCurrent = nullptr;
  LCompiler compiler;
  LCompiler::t_pCurrent = &compiler;
  LContext::ThrowExceptionInCurrent(U"ゼロで除算しています", U"ArithmeticException");
  EXPECT_EQ(compiler.m_nErrorCount, 1u);
  LContext::ThrowExceptionInCurrent(U"no such text", nullptr);
  // The count stays at 1 because a text that is not in the message table is not reported as a
  // compile error.
  EXPECT_EQ(compiler.m_nErrorCount, 1u);
  // The compiler is a local and the fixture does not clear this pointer, so it would dangle after
  // the test.
  LCompiler::t_pCurrent = nullptr;
}

}  // namespace

namespace {

using namespace sorvath_test;
using namespace Sorvath;

class ThrownSource : public ScriptFixture {};

// Ranges that tie name the earliest of them; a range placed past the text names no line.
TEST_F(ThrownSource, TiesTakeTheEarliestRangeAndAPlacePastTheTextNoLine) {
  LCodeBuffer code;
  code.m_spSource = std::make_shared<LSourceFile>();
  *code.m_spSource = LString(U"a\nbb\nccc");
  struct Row {
    const char *name;
    std::vector<LCodeBuffer::DebugRange> ranges;
    uint64_t at;
    bool found;
    int64_t line;
  } const rows[] = {
      {"two ending last before it", {{10, 20, 0, 1}, {5, 20, 2, 3}}, 25, true, 1},
      {"two starting first after it", {{30, 40, 5, 8}, {30, 50, 2, 3}}, 1, true, 3},
      {"the later listed starting first after it", {{40, 50, 5, 8}, {30, 35, 2, 3}}, 1, true, 2},
      {"placed past the text", {{0, 10, 100, 101}}, 5, false, 0},
      {"placed at the text's end", {{0, 10, 8, 9}}, 5, false, 0},
  };
  for (const Row &row : rows) {
    code.m_debugRanges = row.ranges;
    LString file;
    // Made anew for each row, so a line of 0 shows that this lookup filled nothing in.
    LExceptionObj::SourceLocation where;
    EXPECT_EQ(LExceptionObj::LocateThrow(&code, row.at, file, where), row.found) << row.name;
    EXPECT_EQ(where.line, row.line) << row.name;
  }
}

TEST_F(ThrownSource, TheThrownPlaceNamesItsFileAndLine) {
  LObjPtr model = LObjPtr::Adopt(new LExceptionObj(vm().m_pExceptionClass, U"x"));
  // The pushed zeros are filler that spreads the code over two source ranges; the throw is word 6.
  std::vector<Word> words = {Enter(), Imm(0), Imm(0), Imm(0), Imm(0),
                             W(opCloneObject, 0, Ptr(model.Get())), W(opThrow)};
  LFunctionObj *f = Function(words);
  auto source = std::make_shared<LSourceFile>();
  *source = LString(U"a\nbb\nccc");
  source->m_strFileName = U"a.svs";
  f->m_spCode->m_spSource = source;
  // Words 0..3 come from "bb", 4..6 from "ccc".
  f->m_spCode->m_debugRanges = {{0, 4, 2, 3}, {4, 7, 5, 8}};
  auto result = Call(f);
  // A borrowed pointer: result owns the exception and has to outlive the uses of e below.
  auto *e = dynamic_cast<LExceptionObj *>(result.m_pException.Get());
  ASSERT_NE(e, nullptr);
  LString file;
  LExceptionObj::SourceLocation where;
  ASSERT_TRUE(e->GetSourceLocation(file, where));
  EXPECT_EQ(file, LString(U"a.svs"));
  EXPECT_EQ(where.line, 3);
  EXPECT_EQ(where.lineStart, 5);
  EXPECT_EQ(where.lineEnd, 8);
  // A copy keeps the place of the throw.
  LObjPtr copy = LObjPtr::Adopt(e->Clone());
  auto *copied = dynamic_cast<LExceptionObj *>(copy.Get());
  ASSERT_NE(copied, nullptr);
  LExceptionObj::SourceLocation copiedWhere;
  ASSERT_TRUE(copied->GetSourceLocation(file, copiedWhere));
  EXPECT_EQ(copiedWhere.line, 3);
  // A place past every range takes the one ending last before it.
  e->m_iThrownPos = 50;
  ASSERT_TRUE(e->GetSourceLocation(file, where));
  EXPECT_EQ(where.line, 3);
  e->m_iThrownPos = 1;
  ASSERT_TRUE(e->GetSourceLocation(file, where));
  EXPECT_EQ(where.line, 2);
  EXPECT_EQ(where.lineEnd, 5);

  // The native stores the line through an 8-byte pointer and gives the name.
  auto buffer = LArrayBufStorage::Make(8);
  auto *line = new LPointerObj(vm().m_pPointerClass);
  line->SetPointer(buffer, 0, 8);
  LObjPtr lineHeld = LObjPtr::Adopt(line);
  e->m_iThrownPos = 6;
  LStackBuffer &stack = *m_context->m_spStack;
  // The native is called directly, without a call frame, so its stack is laid out by hand: the
  // exception in slot 0, the pointer argument in slot 1, and the argument base at 0.
  stack.m_pWords[0] = Ptr(e);
  stack.m_pWords[1] = Ptr(static_cast<LObject *>(line));
  stack.m_iArgBase = 0;
  stack.m_nTop = 2;
  LExceptionObj::method_getThrownSource(*m_context);
  int64_t stored = 0;
  std::memcpy(&stored, buffer->data(), 8);
  EXPECT_EQ(stored, 3);
  LString name;
  ASSERT_TRUE(m_context->m_valResult.m_pObject);
  m_context->m_valResult.m_pObject->ToString(name);
  EXPECT_EQ(name, LString(U"a.svs"));
  // Without a place for the line (none, or one too short for 8 bytes) the name still comes back.
  auto shortBuffer = LArrayBufStorage::Make(4);
  auto *shortLine = new LPointerObj(vm().m_pPointerClass);
  shortLine->SetPointer(shortBuffer, 0, 4);
  LObjPtr shortHeld = LObjPtr::Adopt(shortLine);
  for (LObject *place : {static_cast<LObject *>(nullptr), static_cast<LObject *>(shortLine)}) {
    stack.m_pWords[1] = Ptr(place);
    LExceptionObj::method_getThrownSource(*m_context);
    ASSERT_TRUE(m_context->m_valResult.m_pObject) << (place != nullptr);
    LString unlined;
    m_context->m_valResult.m_pObject->ToString(unlined);
    EXPECT_EQ(unlined, LString(U"a.svs"));
  }
  // The 4-byte buffer is still all zero, so a line that does not fit is not partly written either.
  EXPECT_EQ(std::vector<uint8_t>(shortBuffer->data(), shortBuffer->data() + 4), std::vector<uint8_t>(4, 0));
  // Puts the usable pointer back; otherwise an untouched line below would prove nothing.
  stack.m_pWords[1] = Ptr(static_cast<LObject *>(line));
  // Without ranges: null, the line untouched.
  f->m_spCode->m_debugRanges.clear();
  // Clears the 3 left by the earlier call, so that a new write would be noticed.
  std::memset(buffer->data(), 0, 8);
  LExceptionObj::method_getThrownSource(*m_context);
  EXPECT_FALSE(m_context->m_valResult.m_pObject);
  EXPECT_EQ(buffer->data()[0], 0);
  // The slots were filled with raw addresses and no references, so the stack is emptied before
  // those objects are released.
  stack.m_nTop = 0;
}

}  // namespace
