/*
 * Checks how the compiler words, places and counts its diagnostics, and how it looks up reserved
 * words and operators, without compiling a script. The diagnostic tests call the reporting methods
 * directly on a compiler whose callback collects each finished line, so text and position can be
 * compared exactly. Counts and the pending error live in the compiler object, while the current
 * compiler and the report hooks are static pointers that outlast a call. The final test applies
 * the same idea of a current object to packages, which nest through scoped holders.
 */
#include "sorvath/compiler/l_compiler.h"

#include <gtest/gtest.h>

#include "sorvath/classes/l_package.h"
#include "sorvath/compiler/message_table.h"
#include "sorvath/compiler/operator_table.h"
#include "sorvath/compiler/reserved_words.h"
#include "sorvath/text/compile_report_hooks.h"
#include "sorvath/text/l_text_file_parser.h"

namespace {

using Sorvath::LCompiler;
using Sorvath::LCompilerToReceiveOutput;
using Sorvath::LString;
using Sorvath::OperatorDesc;
using Sorvath::ReservedWordDesc;
using Sorvath::s_OperatorTable;
using Sorvath::s_ReservedWords;

class SorvathCompilerDiagnostics : public ::testing::Test {
 protected:
  // With a file name set, lines from this source start with name(line:column). Parsers without a
  // name take a different form, which the first test also covers.
  void SetUp() override {
    m_source.m_strFileName = LString(U"a.svs");
  }
  // The callback captures this, so a compiler made here must not outlive the fixture. A null
  // source is allowed and gives lines without a position.
  LCompilerToReceiveOutput Make(Sorvath::LStringParser *source) {
    return LCompilerToReceiveOutput(nullptr, source,
                                    [this](const LString &line) { m_lines.push_back(line.Text()); });
  }

  Sorvath::LTextFileParser m_source{U"first line\nsecond\nthird line here\n"};
  std::vector<std::u32string> m_lines;
};

TEST_F(SorvathCompilerDiagnostics, LinesCarryTheFileAndAPositionPastTheFirstLine) {
  struct Row {
    const char *name;
    uint64_t index;
    std::u32string line;
  };
  // Lines count from 1 and columns from 0. The third line starts at index 18 (ten characters, a
  // newline, six characters, a newline), so index 25 is 3:7. Index 34 lies behind the last newline
  // and counts as the start of a fourth line.
  const Row rows[] = {
      {"first line", 3, U"a.svs(1:3):error: 'x' : 未定義シンボルです\n"},
      {"line 3 column 7", 25, U"a.svs(3:7):error: 'x' : 未定義シンボルです\n"},
      {"line 2 column 0", 11, U"a.svs(2:0):error: 'x' : 未定義シンボルです\n"},
      {"end of text", 34, U"a.svs(4:0):error: 'x' : 未定義シンボルです\n"},
      {"start of text", 0, U"a.svs(1:0):error: 'x' : 未定義シンボルです\n"},
  };
  for (const Row &row : rows) {
    m_lines.clear();
    m_source.m_index = row.index;
    // Each row needs a new compiler: the error of the row before would stay pending in a shared
    // one and suppress this one.
    auto compiler = Make(&m_source);
    compiler.OnError(56, U"x", nullptr);
    ASSERT_EQ(m_lines.size(), 1u) << row.name;
    EXPECT_EQ(m_lines[0], row.line) << row.name;
  }
  // An expression text has no file name: the line starts with the kind word.
  Sorvath::LStringParser text(U"1 +");
  text.m_index = 2;
  m_lines.clear();
  auto compiler = Make(&text);
  compiler.OnError(67, nullptr, nullptr);
  EXPECT_EQ(m_lines, (std::vector<std::u32string>{U"error: 数式が記述されていないか途切れています\n"}));
  // Past its first line such a text still tells the line and column; its end tells nothing.
  Sorvath::LStringParser lines(U"long a = 1;\nlong b = y;\n");
  // The second line starts at index 12, so index 21 is column 9, the y itself. Index 24 is the end
  // of the text.
  const struct {
    uint64_t index;
    std::u32string line;
  } unnamed[] = {{21, U"(2:9):error: 'y' : 未定義シンボルです\n"}, {24, U"error: 'y' : 未定義シンボルです\n"}};
  for (const auto &row : unnamed) {
    lines.m_index = row.index;
    m_lines.clear();
    auto other = Make(&lines);
    other.OnError(56, U"y", nullptr);
    EXPECT_EQ(m_lines, (std::vector<std::u32string>{row.line}));
  }
}

TEST_F(SorvathCompilerDiagnostics, ArgumentsFillPlaceholdersOrAreQuotedAround) {
  struct Row {
    uint32_t code;
    const char32_t *text0;
    const char32_t *text1;
    std::u32string message;
  };
  // One argument either fills a placeholder in the message or is quoted in front of it, and a
  // second one without a placeholder follows in parentheses. For code 12 the argument is the whole
  // message. A code without a message, here 999, leaves just the kind word.
  const Row rows[] = {
      {56, U"x", nullptr, U"error: 'x' : 未定義シンボルです"},
      {57, U"x", nullptr, U"error: 'x' はユーザー定義名として使用できません"},
      {124, U"int", U"String", U"error: 'int' を 'String' に変換できません"},
      {24, U"a", U"b", U"error: 'a' : 二重定義です (b)"},
      {12, U"自由な文", nullptr, U"error: 自由な文"},
      {999, nullptr, nullptr, U"error: "},
  };
  for (const Row &row : rows) {
    EXPECT_EQ(LCompiler::FormatErrorMessage(U"error", row.code, row.text0, row.text1).Text(),
              row.message)
        << row.code;
  }
  // A null kind drops the colon as well as the word.
  EXPECT_EQ(LCompiler::FormatErrorMessage(nullptr, 9, nullptr, nullptr).Text(), U"ゼロで除算しています");
  // The table text is returned raw, with its %(0) placeholder unfilled.
  EXPECT_EQ(std::u32string(Sorvath::MessageText(177)),
            U"%(0).operator := は定義されていないので = 演算子として実行します");
}

TEST_F(SorvathCompilerDiagnostics, OneErrorPerStatementAndWarningsWithinTheLevel) {
  auto compiler = Make(nullptr);
  // Level 4 is above the compiler's default level, so this one is neither written nor counted;
  // levels 3 and 2 are.
  compiler.OnWarning(165, 4, U"a", U"b");
  compiler.OnWarning(165, 3, U"double", U"int");
  compiler.OnWarning(159, 2, nullptr, nullptr);
  EXPECT_EQ(compiler.m_nWarningCount, 2u);
  compiler.OnError(60, nullptr, nullptr);
  // The error before this is still pending, so this error and the level 1 warning after it are
  // dropped. That leaves three lines: two warnings and one error.
  compiler.OnError(31, nullptr, nullptr);
  compiler.OnWarning(165, 1, U"a", U"b");
  EXPECT_EQ(compiler.m_nErrorCount, 1u);
  EXPECT_EQ(compiler.m_nWarningCount, 2u);
  ASSERT_EQ(m_lines.size(), 3u);
  EXPECT_EQ(m_lines[0], U"warning: 'double' を 'int' に暗黙に変換しています\n");
  EXPECT_EQ(m_lines[2], U"error: '(' 括弧が ')' と対応していません\n");
  // The static router keeps to the statement's first error too.
  LCompiler::t_pCurrent = &compiler;
  LCompiler::ReportError(38);
  EXPECT_EQ(compiler.m_nErrorCount, 1u);
  EXPECT_EQ(m_lines.size(), 3u);
  // Clearing the pending error is what begins a new statement for the reporter, so the next error
  // counts again.
  compiler.m_nPendingError = 0;
  LCompiler::ReportError(38);
  EXPECT_EQ(compiler.m_nErrorCount, 2u);
  EXPECT_EQ(m_lines.back(), U"error: 数式が複雑すぎて正常な命令を生成できませんでした\n");
  compiler.m_nPendingError = 0;
  // The hooks let code that knows no compiler class report through free functions, which end at
  // the current compiler.
  Sorvath::InstallCompilerReportHooks();
  Sorvath::ReportCompileError(72);
  EXPECT_EQ(compiler.m_nErrorCount, 3u);
  // The hooks are global and would otherwise stay installed for the tests that follow.
  Sorvath::g_pfnReportError = nullptr;
  Sorvath::g_pfnReportWarning = nullptr;
}

// Relies on the destructor clearing the static pointer, so that a later report cannot reach a
// destroyed compiler.
TEST_F(SorvathCompilerDiagnostics, ADyingCompilerStopsBeingCurrentAndReportsWithoutOneAreDropped) {
  {
    LCompiler compiler;
    LCompiler::t_pCurrent = &compiler;
  }
  EXPECT_EQ(LCompiler::t_pCurrent, nullptr);
  // Neither a compiler nor a context: nothing to write to, nothing thrown back.
  LCompiler::ReportError(56, U"x");
  LCompiler::ReportWarning(1, 165);
}

TEST_F(SorvathCompilerDiagnostics, TheTablesFindWordsAndOperatorsByText) {
  LCompiler compiler;
  // Every row is found by its own text.
  for (const Sorvath::ReservedWordDesc &row : Sorvath::s_ReservedWords) {
    EXPECT_EQ(compiler.FindReservedWordIndex(row.word), static_cast<int32_t>(row.id));
  }
  for (const Sorvath::OperatorDesc &row : Sorvath::s_OperatorTable) {
    EXPECT_EQ(compiler.FindOperatorIndex(row.symbol), static_cast<int32_t>(row.index));
  }
  struct Row {
    const char32_t *text;
    int32_t word;
    int32_t op;
  };
  // Columns are the text, its reserved word index and its operator index, with -1 for not found.
  // The two lookups are independent: function is found in both, as word 10 and operator 44.
  const Row rows[] = {
      {U"@import", 0, -1}, {U"true", 70, -1},     {U"uint64", 64, -1},     {U"+", -1, 0},
      {U";", -1, 48},      {U"sizeof", -1, 42},   {U"function", 10, 44},   {U"foo", -1, -1},
      {U">>=", -1, 34},    {U"instanceof", -1, 41},
  };
  for (const Row &row : rows) {
    EXPECT_EQ(compiler.FindReservedWordIndex(row.text), row.word) << std::string(row.text, row.text + 1);
    EXPECT_EQ(compiler.FindOperatorIndex(row.text), row.op);
  }
  // The lookup result is used directly as a table index, so the ids must stay equal to the row
  // positions.
  EXPECT_EQ(Sorvath::s_ReservedWords[compiler.FindReservedWordIndex(U"private")].value, 3u);
  EXPECT_EQ(Sorvath::s_ReservedWords[compiler.FindReservedWordIndex(U"@deprecated")].value, 0x20000u);
  // Every row's index is its code; compound assignments name the operator they apply.
  for (int i = 0; i < Sorvath::kOperatorCount; ++i) {
    const auto &row = Sorvath::s_OperatorTable[i];
    EXPECT_EQ(row.index, static_cast<uint64_t>(i));
    // A negative base marks an operator that is no compound assignment. Those with a base must
    // also carry flag bit 1.
    if (row.baseOperator >= 0) {
      EXPECT_EQ(row.flags & 1u, 1u) << i;
    }
  }
  EXPECT_EQ(Sorvath::s_OperatorTable[Sorvath::FindOperatorIndex(U"<<=")].baseOperator, 10);
}

}  // namespace

namespace {

// Each holder remembers the package that was current before it and puts it back when destroyed, so
// holders must end in reverse order of creation.
TEST(SorvathPackage, TheCurrentPackageReturnsWhenItsHolderGoes) {
  Sorvath::LPackage outer(Sorvath::LPackage::typeImport, U"outer");
  Sorvath::LPackage inner(Sorvath::LPackage::typeInclude, nullptr);
  {
    const Sorvath::LPackage::Current first(&outer);
    {
      const Sorvath::LPackage::Current second(&inner);
      EXPECT_EQ(Sorvath::LPackage::t_pCurrent, &inner);
    }
    EXPECT_EQ(Sorvath::LPackage::t_pCurrent, &outer);
  }
  EXPECT_EQ(Sorvath::LPackage::t_pCurrent, nullptr);
  // A null name is stored as an empty string.
  EXPECT_EQ(inner.m_name.Text(), U"");
  EXPECT_EQ(outer.m_nType, 2u);
}

}  // namespace
