/*
 * Compiles statements into the body of a void function and checks the words, diagnostics, block
 * nesting and flow state that result; a second fixture compiles and runs whole texts through the
 * compiler's entry points. In the first, Open() starts a fresh function and Compile() feeds it
 * statement by statement. Several Compile() calls after one Open() continue the same function, so
 * its locals and labels carry over. Tests with independent rows therefore call Open() for each row
 * and also clear the diagnostics. Listings include the words written before the body, which is why
 * some checks start from m_iBodyCode.
 */
#include <gtest/gtest.h>

#include <string>

#include "machine_codegen_fixture.h"
#include "sorvath/classes/l_prototype.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/objects/l_function_obj.h"
#include "sorvath/text/l_source_file.h"
#include "sorvath/types/l_local_var_array.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_opcode.h"

namespace {

using namespace Sorvath;
using sorvath_test::Diagnostic;
using sorvath_test::Line;

// Statements compiled into a void function's body.
class SorvathStatements : public sorvath_test::MachineCodegenTest {
 protected:
  void SetUp() override {
    MachineCodegenTest::SetUp();
    Open();
  }
  void Open() {
    // The old context is dropped before the new one is created, so the new function is not nested
    // in the last one.
    m_compiler.m_spContext.reset();
    m_code = std::make_shared<LCodeBuffer>();
    auto prototype = std::make_shared<LPrototype>();
    m_top = m_compiler.CreateFunctionContext(prototype, m_code, nullptr, LCompiler::nestFunction);
    // The function's outermost nest. Tests compare the current nest with it to see that every
    // block was closed again.
    m_function = m_top->m_spNest;
  }
  void Compile(const char32_t *text) {
    m_source = LSourceFile(text);
    LCurrentCompiler current(&m_compiler);
    while (m_source.PassSpace()) {
      const uint64_t before = m_source.m_index;
      m_compiler.ParseStatement(m_source, nullptr);
      m_compiler.m_nPendingError = 0;
      // Stops at a statement that consumed nothing, which would otherwise be parsed without end.
      // The rest of the text is then left uncompiled.
      if (m_source.m_index == before) break;
    }
  }
  std::vector<Line> Listing() { return sorvath_test::Listing(*m_code); }
  std::vector<int> Codes() {
    std::vector<int> codes;
    for (const auto &d : Diagnostics()) codes.push_back(d.code);
    return codes;
  }
  std::shared_ptr<LCodeBuffer> m_code;
  std::shared_ptr<LCompiler::Context> m_top;
  std::shared_ptr<LCompiler::CodeNest> m_function;
  LSourceFile m_source;
};

TEST_F(SorvathStatements, EmptyStatementsAndBlocksEmitNothingAndKeepTheStatementState) {
  m_compiler.m_nPendingError = 31;
  m_compiler.m_strComment = LString(U"kept");
  m_source = LSourceFile(U";;;");
  // Calls the parser directly because Compile clears m_nPendingError after each statement, which
  // would hide whether an empty statement touched it.
  for (int i = 0; i < 3; ++i) m_compiler.ParseStatement(m_source, nullptr);
  EXPECT_EQ(m_compiler.m_nPendingError, 31u);
  EXPECT_EQ(m_compiler.m_strComment.Text(), U"kept");
  m_compiler.m_nPendingError = 0;

  Compile(U"{ } { { } }");
  // The body still ends where it began, so no word was written for any of the blocks.
  EXPECT_TRUE(m_code->m_code.size() == m_top->m_iBodyCode);
  EXPECT_EQ(Ctx().m_spNest, m_function);
  EXPECT_TRUE(Diagnostics().empty());
}

TEST_F(SorvathStatements, AnUnclosedBlockIsReportedOnceAndStillClosed) {
  // The last statement's own error does not hide the block's.
  Compile(U"{ long a; a +");
  // The unfinished expression gives 67 first; the block must still add its own 62 although an
  // error is already pending.
  EXPECT_EQ(Codes(), (std::vector<int>{67, 62}));
  Reset();
  Open();
  Compile(U"{ int a; int b;");
  EXPECT_EQ(Codes(), (std::vector<int>{62}));
  EXPECT_EQ(Ctx().m_spNest, m_function);
  // Closing the block at the end of the text still frees the two int slots, as a written brace
  // would.
  EXPECT_EQ(Listing().back(), (Line{opFreeStack, 0, 0, 0, 2}));
}

TEST_F(SorvathStatements, BlocksNestAtMostTwoHundredFiftySixDeep) {
  // With 300 levels the text goes 44 past the limit of 256. Beyond the error itself, the nest and
  // the depth counter must be back at their starting values.
  std::u32string text(300, U'{');
  text += std::u32string(300, U'}');
  Compile(text.c_str());
  ASSERT_FALSE(Diagnostics().empty());
  EXPECT_EQ(Diagnostics()[0].code, 38);
  EXPECT_EQ(Ctx().m_spNest, m_function);
  EXPECT_EQ(m_compiler.m_nStatementDepth, 0u);
}

TEST_F(SorvathStatements, LocalsReserveTheirSlotsAndTakeTheirInitialValues) {
  // The slots are a = 0, b = 1 and c = 2. The sum 2 + 3 is folded to 5 before it is stored, b gets
  // a slot but no store, and c loads slot 0 as int32 and stores slot 2 as uint8.
  Compile(U"int a = 2 + 3; uint8 b, c = a;");
  const std::vector<Line> all = Listing();
  const std::vector<Line> words(all.begin() + static_cast<std::ptrdiff_t>(m_top->m_iBodyCode), all.end());
  EXPECT_EQ(words, (std::vector<Line>{
                       {opAllocLocals, 0, 0, 0, 1},
                       {opPushImmediate, 0, 0, LType::typeInt32, 0, 5},
                       {opStoreLocal, 0, 0, LType::typeInt32, 1, 0},
                       {opAllocLocals, 0, 0, 0, 1},
                       {opAllocLocals, 0, 0, 0, 1},
                       {opLoadLocal, 0, 0, LType::typeInt32, 0, 0},
                       {opStoreLocal, 0, 0, LType::typeUint8, 1, 2},
                   }));

  // The int narrows into uint8 implicitly.
  EXPECT_EQ(Diagnostics(), (std::vector<Diagnostic>{{165, 2, U"int", U"uint8"}}));

  // An object local takes two slots, the second linked into the frame's object list.
  Diagnostics().clear();
  Code().clear();
  m_compiler.DeclareLocalVar(U"s", LType(LType::typeObject, 0, vm().m_pStringClass));
  // Slots 0 to 2 are taken, so s gets 3 and 4, and the link word names 4, the second of the pair.
  EXPECT_EQ(Words(), (std::vector<Line>{{opAllocLocals, 0, 0, 0, 2}, {opLinkLocalObject, 0, 0, 0, 0, 4}}));
  EXPECT_TRUE(Diagnostics().empty());
}

TEST_F(SorvathStatements, LocalNamesMustNotCollideInTheirBlock) {
  Compile(U"int a; int a; { int a; }");
  // The same name in the same block is an error, 27 at level 0; hiding an outer name in an inner
  // block only gives 170 at level 3.
  EXPECT_EQ(Diagnostics(), (std::vector<Diagnostic>{{27, 0, U"a"}, {170, 3, U"a"}}));
  // A name shadowed twice over is reported once, by the nearest block that has it.
  Diagnostics().clear();
  // Three nested declarations give two reports: the second b hides the first, and the third is
  // reported against the second only.
  Compile(U"{ int b; { int b; { int b; } } }");
  EXPECT_EQ(Diagnostics(), (std::vector<Diagnostic>{{170, 3, U"b"}, {170, 3, U"b"}}));
}

TEST_F(SorvathStatements, ALocalTakesNoDeclarationModifiersAndFetchesAddressesOnlyOfWhatHasOne) {
  struct Row {
    const char32_t *text;
    std::vector<int> codes;
  };
  const Row rows[] = {
      {U"static int s;", {171}},
      {U"fetch_addr String f = null;", {113}},
      {U"fetch_addr int* p = null;", {}},
  };
  for (const Row &row : rows) {
    // A new function for each row, so that locals of earlier rows cannot add diagnostics.
    Open();
    Diagnostics().clear();
    Compile(row.text);
    const std::u32string text = row.text;
    EXPECT_EQ(Codes(), row.codes) << std::string(text.begin(), text.end());
  }
}

TEST_F(SorvathStatements, ModifierRunsStopAtTheFirstOtherWordOrAnExcludedModifier) {
  struct Row {
    uint32_t excluded, flags;
    // Both modifiers are read in the first row: "static " is 7 characters and "const " 6, so the
    // parser stands at 13, on "int", with two flags set. In the second row the first word is
    // excluded, so parsing stops at 0 and const is not read either.
    uint64_t stop;  // where the parser stands afterwards
  } rows[] = {{0, 0x500, 13}, {0x100, 0, 0}};
  for (const Row &row : rows) {
    LStringParser source(U"static const int x;");
    EXPECT_EQ(m_compiler.ParseModifiers(source, 0, row.excluded), row.flags) << row.excluded;
    EXPECT_EQ(source.m_index, row.stop) << row.excluded;
  }
}

TEST_F(SorvathStatements, LabelsAreStatementsOfTheirOwn) {
  Compile(U"top: ; top: a::b();");
  EXPECT_EQ(Ctx().m_mapLabels.size(), 1u);
  ASSERT_EQ(Ctx().m_mapLabels.count(U"top"), 1u);
  // Nothing was written before the label, so it points at the first position of the body.
  EXPECT_EQ(Ctx().m_mapLabels.at(U"top").m_spPoint->m_iCode, static_cast<int64_t>(m_top->m_iBodyCode));
  // The second is reported; "a::b" is an expression, not a label "a".
  EXPECT_EQ(Codes(), (std::vector<int>{29, 56}));
}

// After a return the flow has ended; a statement that writes code, or a label, makes what
// follows reachable again (a function then needs a return at its end).
TEST_F(SorvathStatements, AReturnEndsTheFlowUntilCodeOrALabelFollows) {
  const struct {
    const char32_t *text;
    bool ended;
  } rows[] = {
      {U"return;", true},
      {U"return; ;", true},
      {U"return; long x = 2;", false},
      {U"return; back: ;", false},
      {U"return; back:", false},
  };
  for (const auto &row : rows) {
    Reset();
    Open();
    Compile(row.text);
    const std::u32string text = row.text;
    EXPECT_TRUE(Diagnostics().empty()) << std::string(text.begin(), text.end());
    // An empty statement writes no word and leaves the flow ended, while the initialised local and
    // the labels clear the flag, even a label with nothing after it.
    EXPECT_EQ(m_function->m_bFlowEnded, row.ended) << std::string(text.begin(), text.end());
  }
}

TEST_F(SorvathStatements, StatementErrorsAreEachTheirOwn) {
  struct Row {
    const char32_t *text;
    // Level, code and texts are compared in order. The array rows show a level 4 notice with the
    // name and full type ahead of the error, and the row with x and y gives two errors because
    // Compile clears the pending one in between.
    std::vector<Diagnostic> diagnostics;
  };
  const Row rows[] = {
      {U"else 1;", {{31, 0, U"else"}}},
      {U"1 + 2", {{127, 0}}},
      {U"int 5;", {{57, 0, U"5"}}},
      {U"int a b;", {{129, 0, U","}}},
      {U"x = 1; y = 2;", {{56, 0, U"", U"x"}, {56, 0, U"", U"y"}}},
      // A word and an assignment or a step is an expression, whether the word is a type.
      {U"String = 1; long += 2; int a; a++; a -= 3; String--;", {{107, 0}, {35, 0, U"long"}, {92, 0, U"Class", U"--"}}},
      // Local arrays: dimensions after the name, and their lists.
      {U"int a[3] = [1, 2, 3, 4];", {{172, 4, U"a", U"int[3]"}, {40, 0}}},
      {U"int a[2] = 5;", {{172, 4, U"a", U"int[2]"}, {39, 0}}},
      {U"int a[0];", {{22, 0, U"0"}}},
      {U"int a[2;", {{61, 0}}},
      {U"int a[2][2] = [[1, 2], [3, 4, 5]];", {{172, 4, U"a", U"int[2][2]"}, {40, 0}}},
      // An element is a whole expression: a value after it with no operator between is the
      // expression's own error, reported first; a list that ends without ',' is the list's.
      {U"int a[3] = [1 2];", {{172, 4, U"a", U"int[3]"}, {85, 0, U"2"}}},
      {U"int a[2][2] = [[1, 2] [3, 4]];", {{172, 4, U"a", U"int[2][2]"}, {80, 0}}},
  };
  for (const Row &row : rows) {
    Reset();
    Open();
    Compile(row.text);
    const std::u32string text = row.text;
    EXPECT_EQ(Diagnostics(), row.diagnostics) << std::string(text.begin(), text.end());
  }
}

class SorvathScripts : public sorvath_test::MachineCodegenTest {
 protected:
  // The base fixture's open context is dropped, because these tests let the compiler create its
  // own for each text.
  void SetUp() override {
    MachineCodegenTest::SetUp();
    m_compiler.m_spContext.reset();
  }
};

TEST_F(SorvathScripts, TopLevelStatementsRunOnceCompiledAndReportWhatTheyThrow) {
  std::vector<std::u32string> lines;
  // Reported lines go to the lambda, which appends to lines by reference, so lines must be
  // declared before the compiler and outlive it.
  LCompilerToReceiveOutput compiler(&vm(), nullptr, [&](const LString &line) { lines.push_back(line.Text()); });
  // Top-level declarations are the namespace's: the locals sit in a block.
  LSourceFile source(U"{ int a = 0;\nint b = 7 / a; }\n");
  compiler.CompileSource(source);
  // The text compiles, then fails when it runs, since a is 0 in 7 / a. The exception arrives as
  // one line that has both its class name and its message.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(U"ArithmeticException"), std::u32string::npos);
  EXPECT_NE(lines[0].find(U"ゼロで除算しています"), std::u32string::npos);
  // The run must put back the context that was current before, and leave no compiler set as
  // current.
  EXPECT_EQ(LContext::t_pCurrent, m_context.get());
  EXPECT_EQ(LCompiler::t_pCurrent, nullptr);

  // Nothing that emits a word: nothing runs.
  LSourceFile quiet(U";\n;\n");
  compiler.CompileSource(quiet);
  // The one error counted is the exception above; the quiet text adds none.
  EXPECT_EQ(compiler.m_nErrorCount, 1u);
}

TEST_F(SorvathScripts, TextsBecomeFunctionsThatReturnTheirValue) {
  LString output;
  // The caller owns the returned function, so Adopt takes it over. On failure the pointer is null
  // and the messages are in output.
  LObjPtr function = LObjPtr::Adopt(LCompiler::CompileExpressionAsFunc(vm(), U"2 * 21", nullptr, &output, nullptr));
  ASSERT_NE(function.Get(), nullptr) << std::string(output.Text().begin(), output.Text().end());
  auto result = m_context->SyncCallFunction(static_cast<LFunctionObj *>(function.Get()), nullptr, 0);
  EXPECT_EQ(result.m_pException.Get(), nullptr);
  EXPECT_EQ(result.m_valResult.AsInteger(0), 42);

  LString empty;
  EXPECT_EQ(LCompiler::CompileExpressionAsFunc(vm(), U"", nullptr, &empty, nullptr), nullptr);
  EXPECT_NE(empty.Text().find(U"error: 数式が記述されていないか途切れています"), std::u32string::npos);

  LString statementsOutput;
  LObjPtr body = LObjPtr::Adopt(LCompiler::CompileStatementsAsFunc(
      vm(), U"int a = 4; { int b = a; a += b; }", LType(LType::typeObject), nullptr, &statementsOutput));
  // There is no return statement, yet with an Object return type a function still comes back and
  // runs without an exception. The int32 case below is refused for the same omission.
  ASSERT_NE(body.Get(), nullptr);
  auto ran = m_context->SyncCallFunction(static_cast<LFunctionObj *>(body.Get()), nullptr, 0);
  EXPECT_EQ(ran.m_pException.Get(), nullptr);

  // A value function without return reports 77 and gives nothing.
  LString missing;
  EXPECT_EQ(LCompiler::CompileStatementsAsFunc(vm(), U"int a = 1;", LType(LType::typeInt32), nullptr, &missing),
            nullptr);
  // The reason for the null result is found only in the output text, which must mention return.
  EXPECT_NE(missing.Text().find(U"return"), std::u32string::npos);
}

}  // namespace
