/*
 * Compiles statement texts as the body of one function with a fixed signature, then either runs it
 * on the machine or looks at its diagnostics and its words. Compile builds the function and leaves
 * the diagnostics and the code behind for the Codes and Count helpers; Run calls Compile, fills
 * the arguments and turns the outcome into a number and an exception text. Most behaviour is
 * checked in tables whose rows are whole function bodies with the value they must return.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine_codegen_fixture.h"
#include "sorvath/classes/l_prototype.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/objects/l_array_obj.h"
#include "sorvath/objects/l_exception_obj.h"
#include "sorvath/objects/l_function_obj.h"
#include "sorvath/objects/l_map_obj.h"
#include "sorvath/objects/l_string_obj.h"
#include "sorvath/text/l_source_file.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_opcode.h"

namespace {

using namespace Sorvath;
using sorvath_test::Line;

// Statements compiled as the body of `long f(long a, Array x, Map m)` and run on the machine.
class SorvathKeywordStatements : public sorvath_test::MachineCodegenTest {
 protected:
  void SetUp() override {
    MachineCodegenTest::SetUp();
    // Declared as the standard library declares it, so that a clause can name it.
    vm().GetExceptionClassAs(U"ArithmeticException");
  }
  // A thrown exception is recorded next to the result, so tests check threw before they trust the
  // number.
  struct Outcome {
    int64_t result = 0;
    std::u32string thrown;  // the uncaught exception's text, empty when none
    bool threw = false;
  };

  // Each call starts without a context and with an empty diagnostic list, so what Codes and Count
  // report belongs to the latest text. The returned pointer stays valid until TearDown, since
  // m_functions holds the reference.
  LFunctionObj *Compile(const char32_t *text) {
    m_compiler.m_spContext.reset();
    Diagnostics().clear();
    auto prototype = std::make_shared<LPrototype>();
    prototype->m_typeReturn = LType(LType::typeInt64);
    prototype->m_argList.SetArgTypeAt(0, LType(LType::typeInt64));
    prototype->m_argList.SetArgNameAt(0, U"a");
    prototype->m_argList.SetArgTypeAt(1, ClassType(vm().m_pArrayClass));
    prototype->m_argList.SetArgNameAt(1, U"x");
    prototype->m_argList.SetArgTypeAt(2, ClassType(vm().m_pMapClass));
    prototype->m_argList.SetArgNameAt(2, U"m");
    // The buffer is shared between the prototype and the fixture, so Count can read the words
    // after compiling.
    m_code = std::make_shared<LCodeBuffer>();
    prototype->m_spCode = m_code;
    LSourceFile source(text);
    LCurrentCompiler current(&m_compiler);
    auto context = m_compiler.CreateFunctionContext(prototype, m_code, U"f", LCompiler::nestFunction);
    // Parses until the text is used up. Clearing the pending error after each statement lets the
    // next one be compiled and report for itself. A statement that consumed nothing is stepped
    // over by one character; without that a stray token would keep the loop going for ever.
    while (source.PassSpace()) {
      const uint64_t before = source.m_index;
      m_compiler.ParseStatement(source, nullptr);
      m_compiler.m_nPendingError = 0;
      if (source.m_index == before) source.SkipIndex(1);
    }
    m_compiler.FinishFunctionContext(context);
    // Adopt takes over the reference the new object is born with, so the function is not retained
    // twice.
    auto *function = new LFunctionObj(vm().m_pFunctionClass, prototype);
    m_functions.push_back(LObjPtr::Adopt(function));
    return function;
  }

  // Compiles without diagnostics and runs with a = `a`, x = the texts, m = the keys.
  Outcome Run(const char32_t *text, int64_t a, std::vector<const char32_t *> texts = {},
              std::vector<const char32_t *> keys = {}) {
    LFunctionObj *function = Compile(text);
    for (const auto &d : Diagnostics()) {
      // Only level 0 fails the run. Other levels, such as the shadowing report of nested
      // collection loops, are let through.
      if (d.level == 0) ADD_FAILURE() << "diagnostic " << d;
    }
    LObjPtr array = LObjPtr::Adopt(new LArrayObj(vm().m_pArrayClass));
    // SetElementAt hands back what stood at the index before, and that reference has to be
    // released here.
    for (size_t i = 0; i < texts.size(); ++i) {
      // The array takes the new object's reference.
      LObject *old = array->SetElementAt(i, new LStringObj(vm().m_pStringClass, LString(texts[i])));
      LObject::ReleaseRef(&old);
    }
    LObjPtr map = LObjPtr::Adopt(new LMapObj(vm().m_pMapClass));
    for (const char32_t *key : keys) {
      LObject *old = map->SetElementAs(key, new LStringObj(vm().m_pStringClass, LString(key)));
      LObject::ReleaseRef(&old);
    }
    // Kept past the call so that a test can count what the script appended to x.
    m_array = array;
    // The values follow the order of the signature: a, x, m.
    LValue values[3];
    values[0].m_type = LType(LType::typeInt64);
    values[0].SetInt(a);
    values[1] = LValue(ClassType(vm().m_pArrayClass), array.Get());
    values[2] = LValue(ClassType(vm().m_pMapClass), map.Get());
    auto ran = m_context->SyncCallFunction(function, values, 3);
    Outcome out;
    // A result that is no integer reads as 0.
    out.result = ran.m_valResult.AsInteger(0);
    if (ran.m_pException) {
      out.threw = true;
      LString shown;
      ran.m_pException->ToString(shown);
      out.thrown = shown.Text();
    }
    return out;
  }

  // Lists diagnostics of all levels, so an empty list means that not even a warning was given.
  std::vector<int> Codes() {
    std::vector<int> codes;
    for (const auto &d : Diagnostics()) codes.push_back(d.code);
    return codes;
  }
  // Maps fused words back to their plain opcode before comparing, so a count does not depend on
  // which words were fused.
  int Count(int opcode) {
    int n = 0;
    for (const auto &w : m_code->m_code) n += UnfusedOpcode(w.opcode) == opcode ? 1 : 0;
    return n;
  }
  // Lets go of the script objects and the code before the base fixture takes its own parts down.
  void TearDown() override {
    m_array = LObjPtr();
    m_functions.clear();
    m_code.reset();
    MachineCodegenTest::TearDown();
  }

  std::shared_ptr<LCodeBuffer> m_code;
  std::vector<LObjPtr> m_functions;
  LObjPtr m_array;
};

// One body to run with x and m empty: a is its only varying input.
struct ProgramRow {
  const char *name;
  const char32_t *text;
  int64_t a;
  int64_t result;
};

// A macro rather than a helper, so that a failure is reported at the line of the test that uses
// it. It uses no fatal assertion, so a failing row does not keep the later ones from running.
#define RUN_PROGRAM_ROWS(rows)                                 \
  for (const ProgramRow &row : rows) {                         \
    SCOPED_TRACE(row.name);                                    \
    const Outcome out = Run(row.text, row.a);                  \
    EXPECT_FALSE(out.threw) << std::string(out.thrown.begin(), out.thrown.end()); \
    EXPECT_EQ(out.result, row.result);                         \
  }

TEST_F(SorvathKeywordStatements, IfAndSwitchChooseTheirBranches) {
  // A case label met by falling through compares again. With a = 1, "case 1: r += 1; case 2: r +=
  // 2;" gives 1, not 3, because 1 differs from 2 and ends the switch. The default has no value to
  // compare and simply runs. With a = 2 the row through the default collects 100, then 9, and
  // stops at case 1 with 109. In the loop row three rounds take the default for 30 and n++ adds 4,
  // giving 34.
  const std::vector<ProgramRow> rows = {
      {"if else both return", U"if (a > 3) return 1; else return 2;", 5, 1},
      {"else branch", U"if (a > 3) return 1; else return 2;", 1, 2},
      {"if without else", U"long r = 4; if (a) r = 5; return r;", 0, 4},
      {"else if chain", U"if (a == 1) return 10; else if (a == 2) return 20; else return 30;", 2, 20},
      {"constant condition", U"long r = 0; if (true) r = 1; else r = 2; return r;", 0, 1},
      // Two labels in a row: the statements behind the second run for its value only.
      {"label behind label, first", U"long r = 0; switch (a) { case 1: case 2: r = 7; break; } return r;", 1, 0},
      {"label behind label, second", U"long r = 0; switch (a) { case 1: case 2: r = 7; break; } return r;", 2, 7},
      {"falling into a label compares", U"long r = 0; switch (a) { case 1: r += 1; case 2: r += 2; } return r;", 1, 1},
      {"default", U"long r = 0; switch (a) { case 1: r = 1; break; default: r = 9; } return r;", 5, 9},
      {"falling into default runs it", U"long r = 0; switch (a) { case 1: r = 1; default: r += 9; } return r;", 1, 10},
      {"no label matches", U"long r = 3; switch (a + 1) { case 1: r = 1; break; } return r;", 5, 3},
      {"no labels", U"long r = 3; switch (a) { r = 4; } return r;", 5, 3},
      {"break in switch in loop", U"long n = 0; for (long i = 0; i < 4; i++) { switch (i) { case 1: break; default: n += 10; } n++; } return n;", 0, 34},
      // Falling into a label behind the default: a differing value ends the switch, it never
      // leads back to the default (which ran it again, for ever; g stops such a loop).
      {"label behind default, no match", U"long r = 0; long g = 0; switch (a) { case 2: r += 100; default: r += 9; g += 1; if (g > 3) return -1; case 1: r += 1; } return r;", 5, 9},
      {"label behind default, its value", U"long r = 0; long g = 0; switch (a) { case 2: r += 100; default: r += 9; g += 1; if (g > 3) return -1; case 1: r += 1; } return r;", 1, 1},
      {"through default into a label", U"long r = 0; long g = 0; switch (a) { case 2: r += 100; default: r += 9; g += 1; if (g > 3) return -1; case 1: r += 1; } return r;", 2, 109},
      {"default first, no match", U"long r = 0; long g = 0; switch (a) { default: r += 9; g += 1; if (g > 3) return -1; case 1: r += 1; case 2: r += 2; } return r;", 7, 9},
      {"default first, a label", U"long r = 0; long g = 0; switch (a) { default: r += 9; g += 1; if (g > 3) return -1; case 1: r += 1; case 2: r += 2; } return r;", 2, 2},
      {"default first, falling between labels", U"long r = 0; long g = 0; switch (a) { default: r += 9; g += 1; if (g > 3) return -1; case 1: r += 1; case 2: r += 2; } return r;", 1, 1},
  };
  RUN_PROGRAM_ROWS(rows);
}

// Code 77 appears when the end of the function can be reached without a return. An if needs an
// else, a switch needs a default, and a try needs its catch to return as well before the flow
// counts as ended.
TEST_F(SorvathKeywordStatements, BothBranchesReturningEndTheFunctionsFlowAndOneDoesNot) {
  Compile(U"if (a) return 1; else return 2;");
  EXPECT_TRUE(Codes().empty());
  Compile(U"if (a) return 1;");
  EXPECT_EQ(Codes(), std::vector<int>{77});
  Compile(U"if (a) a = 1; else return 2;");
  EXPECT_EQ(Codes(), std::vector<int>{77});
  Compile(U"switch (a) { case 1: return 1; }");
  EXPECT_EQ(Codes(), std::vector<int>{77});
  Compile(U"switch (a) { case 1: return 1; default: return 2; }");
  EXPECT_TRUE(Codes().empty());
  Compile(U"switch (a) { case 1: break; default: return 2; }");
  EXPECT_EQ(Codes(), std::vector<int>{77});
  // A label behind the last return is reached: the flow goes on past it.
  Compile(U"switch (a) { default: return 1; case 2: }");
  EXPECT_EQ(Codes(), std::vector<int>{77});
  Compile(U"try { return 1; } catch { return 2; }");
  EXPECT_TRUE(Codes().empty());
  Compile(U"try { return 1; } catch { a = 2; }");
  EXPECT_EQ(Codes(), std::vector<int>{77});
}

TEST_F(SorvathKeywordStatements, MisplacedLabelsAndHeadersAreReported) {
  struct Row {
    const char *name;
    const char32_t *text;
    int code;
    std::u32string text0;
  };
  // text0 holds the word at fault, or for code 129 the token that was expected. "do { a++; }
  // return 0;" therefore names while, although a semicolon would also have ended the statement.
  const Row rows[] = {
      {"else first", U"else return 1; return 0;", 31, U"else"},
      {"in first", U"in return 1; return 0;", 31, U"in"},
      {"catch first", U"catch return 1; return 0;", 31, U"catch"},
      {"finally first", U"finally return 1; return 0;", 31, U"finally"},
      {"extends first", U"extends return 1; return 0;", 31, U"extends"},
      {"implements first", U"implements return 1; return 0;", 31, U"implements"},
      {"second default", U"switch (a) { default: default: } return 0;", 29, U"default"},
      {"case outside switch", U"case 1: return 0;", 141, U""},
      {"default in a nested block", U"switch (a) { case 1: { default: } } return 0;", 142, U""},
      {"no (", U"if a) return 1; return 0;", 129, U"("},
      {"no { after switch value", U"switch (a) case 1: return 0;", 129, U"{"},
      {"no : after case", U"switch (a) { case 1; return 0; } return 0;", 129, U":"},
      {"no : after default", U"switch (a) { default return 0; } return 0;", 129, U":"},
      {"no } at the end of a switch", U"switch (a) { case 1: a = 2; ", 62, U""},
      {"break outside loops", U"break; return 0;", 143, U""},
      {"continue in a switch only", U"switch (a) { case 1: continue; } return 0;", 144, U""},
      {"goto a reserved word", U"goto in; return 0;", 57, U"in"},
      {"no ; after do", U"do { a++; } return 0;", 129, U"while"},
      {"empty for body", U"for (;;); return 0;", 169, U""},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Compile(row.text);
    // Recovery from one error may raise others, so only the first diagnostic is compared, and the
    // list must not be empty before front() is read.
    ASSERT_FALSE(Diagnostics().empty());
    EXPECT_EQ(Diagnostics().front().code, row.code);
    EXPECT_EQ(Diagnostics().front().text0, row.text0);
  }
}

TEST_F(SorvathKeywordStatements, LoopsRunTheirBodiesAsOftenAsTheirConditionsSay) {
  // A do block closed by a semicolon has no condition and runs once, so continue leaves it just as
  // break does. In the continue row 2 is left out of 0 to 4, giving 8. The row without a step
  // raises i by 2 in the body, passing 0, 2 and 4 for three rounds. The nested row counts the
  // pairs with j <= i: 1 + 2 + 3 + 4 = 10.
  const std::vector<ProgramRow> rows = {
      {"while", U"long s = 0; long i = 0; while (i < a) { s += i; i++; } return s;", 10, 45},
      {"while false", U"long s = 1; while (false) s = 2; return s;", 0, 1},
      {"do while runs once at least", U"long s = 0; do { s++; } while (s < a); return s;", 0, 1},
      {"do while", U"long s = 0; do { s++; } while (s < a); return s;", 5, 5},
      {"do while in parentheses", U"long s = 0; do { s++; } while (s < a); return s;", 3, 3},
      {"do once", U"long s = 0; do { s++; if (a) break; s += 10; }; return s;", 1, 1},
      {"do once continue leaves", U"long s = 0; do { s++; continue; s += 10; }; return s;", 0, 1},
      {"for with continue", U"long s = 0; for (long i = 0; i < a; i++) { if (i == 2) continue; s += i; } return s;", 5, 8},
      {"for without condition", U"long n = 0; for (long i = 0; ; i++) { if (i >= a) break; n += 2; } return n;", 4, 8},
      {"for without step", U"long n = 0; for (long i = 0; i < a;) { i += 2; n++; } return n;", 5, 3},
      {"for empty header", U"long n = 0; for (;;) { if (++n == a) break; } return n;", 6, 6},
      {"for with constant true and a step", U"long n = 0; for (long i = 0; true; i++) { n = i; if (i == a) break; } return n;", 3, 3},
      {"loop locals released each round", U"long s = 0; for (long i = 0; i < a; i++) { long k = i * 2; s += k; } return s;", 4, 12},
      {"same name in two loops", U"long s = 0; for (long i = 0; i < 2; i++) s += i; for (long i = 0; i < 3; i++) s += i; return s;", 0, 4},
      {"forever", U"long n = 0; forever { n++; if (n >= a) break; } return n;", 7, 7},
      {"nested loops with continue", U"long n = 0; for (long i = 0; i < a; i++) for (long j = 0; j < a; j++) { if (j > i) continue; n++; } return n;", 4, 10},
  };
  RUN_PROGRAM_ROWS(rows);
}

TEST_F(SorvathKeywordStatements, ConstantConditionsFoldTheirJumps) {
  Compile(U"long n = 0; while (true) { if (++n > a) break; } return n;");
  // Counting words says something only about a body that compiled without a diagnostic, hence the
  // fatal check first.
  ASSERT_TRUE(Codes().empty());
  // Only the "if" tests; the loop is its body and a jump back.
  EXPECT_EQ(Count(opJumpIfZero) + Count(opJumpIfNonZero), 1);
  Compile(U"long n = 0; while (false) n = 1; return n;");
  ASSERT_TRUE(Codes().empty());
  EXPECT_EQ(Count(opJumpIfZero) + Count(opJumpIfNonZero), 0);
  // The body's code is still there behind a jump to the end.
  EXPECT_GE(Count(opJump), 2);
}

TEST_F(SorvathKeywordStatements, GotoAndLabelledBreakJumpBothWays) {
  // In the nested row the round i = 0 counts three and leaves the inner loop with a plain break; i
  // = 1 counts three more and leaves both loops at 6. The labels out and done stand behind their
  // jumps, so those targets are not yet known when the jump is compiled.
  const std::vector<ProgramRow> rows = {
      {"backward goto", U"long n = 0; top: n++; if (n < a) goto top; return n;", 4, 4},
      {"forward goto", U"goto done; return 1; done: return 2;", 0, 2},
      {"break to a label out of nested loops",
       U"long n = 0; for (long i = 0; ; i++) { for (long j = 0; ; j++) { n++; if (j == 2 && i == 1) break out; if (j == 2) break; } } out: return n;",
       0, 6},
  };
  RUN_PROGRAM_ROWS(rows);
  Compile(U"goto nowhere; return 0;");
  EXPECT_EQ(Codes(), std::vector<int>{126});
}

TEST_F(SorvathKeywordStatements, ReturnLeavesThroughEveryFinallyOnce) {
  // Each finally appends to x: their number shows how often they ran.
  const Outcome out = Run(
      U"try { try { return 5; } finally { x[sizeof(x)] = \"inner\"; } } finally { x[sizeof(x)] = \"outer\"; } return 0;",
      0);
  // The value to return must survive the two finally blocks that run after it was worked out.
  EXPECT_EQ(out.result, 5);
  // One element from each finally: a third would mean that a block ran twice, a single one that
  // the return skipped a block.
  EXPECT_EQ(m_array->GetElementCount(), 2u);
  // A return inside the finally block does not run it again.
  const Outcome again = Run(U"try { a = 1; } finally { x[sizeof(x)] = \"f\"; return 8; } return 0;", 0);
  EXPECT_EQ(again.result, 8);
  EXPECT_EQ(m_array->GetElementCount(), 1u);
  // break out of a try runs its finally.
  const Outcome broken = Run(
      U"long n = 0; for (long i = 0; i < 3; i++) { try { n += 1; break; } finally { n += 10; } } return n;", 0);
  // The first round adds 1, the break runs the finally for 10 more, and the loop ends. Three full
  // rounds would have given 33.
  EXPECT_EQ(broken.result, 11);
}

TEST_F(SorvathKeywordStatements, ReturnedObjectsOutliveTheFrame) {
  // The return leaves from inside a loop while the String s and the loop's element are still in
  // scope. The 4 is the length of "wxyz"; -1 would mean that the loop never entered its body.
  const Outcome out = Run(U"String s = \"abc\"; for (e : x) return sizeof(e); return -1;", 0, {U"wxyz"});
  EXPECT_EQ(out.result, 4);
}

TEST_F(SorvathKeywordStatements, CatchClausesTestTheirClassesInOrder) {
  // The first clause that fits wins, even a catch-all that stands before a better typed one. A
  // bare throw, or a thrown null, raises a non-null object that a String clause does not take but
  // an Exception clause does. Inside a catch it is again this object and not the one just caught,
  // which is why that row gives 6. In the finally row the steps run in the order 1, 10, 100,
  // making 111.
  const std::vector<ProgramRow> rows = {
      {"caught", U"long r = 0; try { r = 10 / a; } catch (ArithmeticException e) { r = -1; } return r;", 0, -1},
      {"nothing thrown", U"long r = 0; try { r = 10 / a; } catch (ArithmeticException e) { r = -1; } return r;", 2, 5},
      {"second clause", U"try { throw \"boom\"; } catch (ArithmeticException e) { return 1; } catch (String s) { return s.length(); } return 0;", 0, 4},
      {"catch-all", U"try { throw \"x\"; } catch { return 3; } return 0;", 0, 3},
      {"catch-all before a typed clause", U"try { a = 1 / a; } catch { return 5; } catch (ArithmeticException e) { return 6; } return 0;", 0, 5},
      {"finally runs before the outer clause",
       U"long r = 0; try { try { r = 1; throw \"x\"; } finally { r += 10; } } catch (String s) { r += 100; } return r;", 0, 111},
      {"rethrown by no clause", U"long r = 0; try { try { throw \"x\"; } catch (ArithmeticException e) { r = 1; } } catch (String s) { r = 2; } return r;", 0, 2},
      {"throw alone is the standing exception", U"try { throw; } catch (Exception e) { return e != null ? 4 : -4; } return 0;", 0, 4},
      {"the standing exception passes a clause of another class",
       U"try { throw; } catch (Integer i) { return 1; } catch (Exception e) { return e != null ? 4 : -4; } return 0;", 0, 4},
      {"a null thrown is the standing exception",
       U"String s = null; try { throw s; } catch (String t) { return 1; } catch (Exception e) { return e != null ? 5 : -5; } return 0;", 0, 5},
      {"throw alone in a catch is not the caught exception",
       U"try { try { throw \"x\"; } catch (String s) { throw; } } catch (String t) { return 1; } catch (Exception e) { return 6; } return 0;", 0, 6},
      {"try alone", U"long r = 4; try { r = 5; } return r;", 0, 5},
      {"return in a catch", U"try { throw \"q\"; } catch (String s) { return 9; } finally { a = 2; } return 0;", 0, 9},
      {"throw in a catch goes outwards",
       U"try { try { throw \"a\"; } catch (String s) { throw \"bb\"; } } catch (String t) { return t.length(); } return 0;", 0, 2},
  };
  RUN_PROGRAM_ROWS(rows);
}

TEST_F(SorvathKeywordStatements, UncaughtExceptionsLeaveTheCall) {
  // The divisor a is 0 and the String clause does not fit the division's exception, so it leaves
  // the function and Run turns it into text.
  const Outcome typed = Run(U"try { a = 1 / a; } catch (String s) { return 1; } return 0;", 0);
  EXPECT_TRUE(typed.threw);
  EXPECT_NE(typed.thrown.find(U"ゼロで除算しています"), std::u32string::npos);
}

TEST_F(SorvathKeywordStatements, ThrowAndCatchRefuseWhatIsNotAnObject) {
  Compile(U"throw 1;");
  ASSERT_FALSE(Codes().empty());
  EXPECT_EQ(Codes().front(), 145);
  // The refused throw still leaves its word in the code.
  EXPECT_EQ(Count(opThrow), 1);
  Compile(U"try { } catch (int e) { return 1; } return 0;");
  ASSERT_FALSE(Codes().empty());
  EXPECT_EQ(Codes().front(), 146);
  EXPECT_EQ(Diagnostics().front().text0, U"int");
  Compile(U"synchronized (a) { return 1; }");
  ASSERT_FALSE(Codes().empty());
  EXPECT_EQ(Codes().front(), 147);
  // A number cannot be locked, so no opSynchronize is written, yet the body is compiled: its
  // return shows as an opLoadResult.
  EXPECT_EQ(Count(opSynchronize), 0);
  EXPECT_GE(Count(opLoadResult), 1);
}

TEST_F(SorvathKeywordStatements, CollectionLoopsCountOverTheirElements) {
  struct Row {
    const char *name;
    const char32_t *text;
    std::vector<const char32_t *> texts;
    std::vector<const char32_t *> keys;
    int64_t result;
  };
  // With "in" the variable takes indexes, or names for a map; with ":" it takes the elements. The
  // array's size is read again before each round: starting with one element, the rounds for 0 and
  // 1 each append one, so three rounds run. The index is the script's own variable: adding 1 in
  // the body on top of the step visits 0 and 2 only, for two rounds.
  const Row rows[] = {
      {"indexes of an array", U"long s = 0; for (i in x) s += i; return s;", {U"a", U"b", U"c", U"d"}, {}, 6},
      {"elements of an array", U"long s = 0; for (e : x) s += sizeof(e); return s;", {U"a", U"bb", U"ccc"}, {}, 6},
      {"names of a map", U"long s = 0; for (k in m) s += k.length(); return s;", {}, {U"ab", U"cde"}, 5},
      {"empty", U"long s = 7; for (e : x) s = 0; return s;", {}, {}, 7},
      {"count read at each test", U"long n = 0; for (i in x) { if (i < 2) x[sizeof(x)] = \"z\"; n++; } return n;", {U"a"}, {}, 3},
      {"the index variable steers", U"long n = 0; for (i in x) { n++; i += 1; } return n;", {U"a", U"b", U"c", U"d"}, {}, 2},
      {"continue goes to the step", U"long n = 0; for (i in x) { if (i == 0) continue; n += i; } return n;", {U"a", U"b", U"c"}, {}, 3},
      {"nested", U"long n = 0; for (e : x) for (f : x) n++; return n;", {U"a", U"b", U"c"}, {}, 9},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const Outcome out = Run(row.text, 0, row.texts, row.keys);
    EXPECT_FALSE(out.threw) << std::string(out.thrown.begin(), out.thrown.end());
    EXPECT_EQ(out.result, row.result);
  }
  // Each loop counts with its own counter; the second is reported as shadowing the first.
  Compile(U"long n = 0; for (e : x) for (f : x) n++; return n;");
  // Level 3 is no error, which is why the nested row above passes Run. The name is that of the
  // hidden counter.
  EXPECT_EQ(Diagnostics(), (std::vector<sorvath_test::Diagnostic>{{170, 3, U"@for.i"}}));
}

TEST_F(SorvathKeywordStatements, WithAndSynchronizedKeepTheirValueForTheStatement) {
  // Inside a with, a bare member name is looked up on the value, and the innermost value wins:
  // length() gives 4 for "wxyz", not 2 for "ab". In the last row the break at i = 1 leaves two
  // synchronized blocks over the same object at once, after n has reached 2.
  const std::vector<ProgramRow> rows = {
      {"with over a constant", U"long n = 1; with (\"abc\") { n = 2; } return n;", 0, 2},
      {"with over a local", U"with (x) { return 4; }", 0, 4},
      {"members of a with value by name", U"with (\"abc\") { return length(); }", 0, 3},
      {"the inner with hides the outer", U"with (\"ab\") { with (\"wxyz\") { return length(); } }", 0, 4},
      {"a computed with value", U"String s = \"abcde\"; with (s) { a = length(); } return a;", 0, 5},
      {"synchronized and return", U"synchronized (x) { return 3; }", 0, 3},
      {"synchronized twice and break",
       U"long n = 0; for (long i = 0; i < 3; i++) { synchronized (x) { synchronized (x) { n++; if (i == 1) break; } } } return n;", 0, 2},
  };
  RUN_PROGRAM_ROWS(rows);
  Compile(U"synchronized (x) { a = 1; } return 0;");
  EXPECT_EQ(Count(opSynchronize), 1);
  Compile(U"with a) { } return 0;");
  ASSERT_FALSE(Codes().empty());
  EXPECT_EQ(Codes().front(), 129);
}

TEST_F(SorvathKeywordStatements, StatementsOutsideCodeAreRefusedWhole) {
  // Without a context there is no function to put code into. ParseStatement is called directly,
  // since Compile would create one.
  m_compiler.m_spContext.reset();
  Diagnostics().clear();
  LSourceFile source(U"while (a) { a++; } return 1;");
  LCurrentCompiler current(&m_compiler);
  m_compiler.ParseStatement(source, nullptr);
  EXPECT_EQ(Codes(), std::vector<int>{139});
  // Skipped over its block: the next statement starts behind it.
  EXPECT_TRUE(source.HasNextToken(U"return"));
}

TEST_F(SorvathKeywordStatements, TruncatedStatementsReportAndEnd) {
  // The texts break off after a keyword, inside a header, before a body or in the middle of nested
  // blocks. Even "return 1" counts as cut short, as its semicolon is missing.
  const char32_t *texts[] = {
      U"if", U"if (", U"if (a", U"if (a)", U"if (a) return 1; else", U"switch", U"switch (a) {",
      U"switch (a) { case", U"switch (a) { case 1", U"while (", U"do", U"do {", U"do { } while",
      U"for", U"for (", U"for (long i = 0;", U"for (long i = 0; i < 2;", U"for (i in", U"for (e : x",
      U"forever", U"break", U"continue", U"goto", U"return", U"return 1", U"try", U"try { } catch",
      U"try { } catch (", U"try { } catch (String", U"try { } catch (String s", U"try { } finally",
      U"throw", U"throw \"x\"", U"with", U"with (x", U"synchronized (", U"synchronized (x",
      U"for (; ; ) { for (i in x) { switch (i) { case 1: try { break; } catch { continue; }",
  };
  for (const char32_t *text : texts) {
    SCOPED_TRACE(std::string(text, text + std::char_traits<char32_t>::length(text)));
    Compile(text);
    EXPECT_FALSE(Codes().empty());
    // Finishing the function must put the compiler back to having no context, even when its nests
    // were never closed in the text.
    EXPECT_TRUE(m_compiler.m_spContext == nullptr);
  }
}

TEST_F(SorvathKeywordStatements, DeeplyNestedStatementsAreBounded) {
  std::u32string text;
  // Each if is the body of the one before it, so the statement is 300 levels deep. The compiler
  // has to stop with a diagnostic of its own rather than go down without limit.
  for (int i = 0; i < 300; ++i) text += U"if (a) ";
  text += U"a++; return 0;";
  Compile(text.c_str());
  ASSERT_FALSE(Codes().empty());
  EXPECT_EQ(Codes().front(), 38);
}

}  // namespace
