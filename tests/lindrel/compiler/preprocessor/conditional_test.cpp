// Conditional compilation, @Let, @Error, @Warning and @Compile.
#include <gtest/gtest.h>

#include "tests/lindrel/compiler/support/recording_compiler.h"

using compilertest::RecordingCompiler;

// X starts at 0 and each branch assigns its own number, so the final X names the branch that was
// compiled. In the first row, 2 shows that the first true @ElseIf ran and that neither the later
// true one nor @Else did.
TEST(ConditionalCompilation, OnlyTheFirstTrueBranchIsCompiled) {
  const struct {
    const wchar_t* source;
    std::int64_t x;
  } rows[] = {
      {L"@If 0\n@Let X := 1\n@ElseIf 1\n@Let X := 2\n@ElseIf 1\n@Let X := 3\n@Else\n@Let X := 4\n@EndIf", 2},
      {L"@If 0\n@Let X := 1\n@Else\n@Let X := 4\n@EndIf", 4},
      {L"@If 1\n@Let X := 1\n@Else\n@Let X := 4\n@EndIf", 1},
      // A block inside a skipped branch: its condition is not evaluated, its @Else skipped.
      {L"@If 0\n@If Undefined\n@Let X := 5\n@Else\n@Let X := 6\n@EndIf\n@EndIf", 0},
      {L"@If 1 then X := 7", 7},
      {L"@If 0 then X := 7 else X := 8", 8},
      {L"@If 0 then X := 7", 0},
      {L"@If 0\nThis is no statement at all\n@EndIf", 0},
      // In a skipped branch the one-line form takes neither of its texts.
      {L"@If 0\n@If 1 then X := 5 else X := 6\n@EndIf", 0},
  };
  for (const auto& row : rows) {
    RecordingCompiler c;
    c.Define(L"X", 0);
    c.Compile(row.source);
    EXPECT_EQ(c.IntegerSymbol(L"X"), row.x) << NameToUTF8(row.source);
    EXPECT_TRUE(c.errors.empty()) << NameToUTF8(row.source) << ": " << c.FirstError();
    // Each block form must have removed its record at @EndIf, including the nested @If of a
    // skipped branch, and the one-line form must leave none behind.
    EXPECT_EQ(c.MacroNests.GetLength(), 0u);
  }
}

TEST(ConditionalCompilation, MisplacedBranches) {
  const struct {
    const wchar_t* source;
    const char* message;
  } rows[] = {
      {L"@If 1\n@Else\n@ElseIf 1\n@EndIf", "@ElseIf に対応する @If がありません。"},
      {L"@If 1\n@Else\n@Else\n@EndIf", "@Else に対応する @If がありません。"},
      {L"@EndIf", "@EndIf に対応する @If がありません。"},
      {L"@ElseIf 1", "@ElseIf に対応する @If がありません。"},
      {L"@If 1 +", "定数式の解析中に行末に到達しました。"},
      {L"@If \"x\"", nullptr},
      {L"@If Undefined\n@EndIf", "定数式の中で使用できないシンボル 'Undefined' があります。"},
      // Inside an @For the record on top is the loop's: the loop names its round.
      {L"@For to 0\n@EndIf\n@Next", "@For(1): @EndIf に対応する @If がありません。"},
      {L"@If {1}\n@EndIf", "条件式の型が不正です。"},
  };
  for (const auto& row : rows) {
    RecordingCompiler c;
    c.Compile(row.source);
    // A null message marks a row that is only compiled, with its errors left unchecked.
    if (row.message == nullptr) continue;
    EXPECT_EQ(c.FirstError(), row.message) << NameToUTF8(row.source);
  }
}

TEST(CompileTimeDiagnostics, ErrorsWarningsAndCompile) {
  RecordingCompiler c;
  c.Define(L"X", 0);
  c.Compile(L"@Error \"stop \" + \"here\"\n@Warning \"careful\"\n@Error 1\n@Warning\n"
            L"@Compile \"@Let X := 7\"\n@Compile 5\n@Let X := X + 1");
  // X goes from 0 to 7 through the compiled text and to 8 through the last line, so the errors in
  // between do not stop the compilation.
  EXPECT_EQ(c.IntegerSymbol(L"X"), 8);
  ASSERT_EQ(c.errors.size(), 4u);
  EXPECT_EQ(c.errors[0].message, "stop here");
  // Line numbers count from 1.
  EXPECT_EQ(c.errors[0].line, 1);
  EXPECT_EQ(c.errors[1].message, "エラーメッセージに文字列が指定されていません。");
  EXPECT_EQ(c.errors[2].message, "定数式の解析中に行末に到達しました。");
  // @Compile 5 fails on its type, and @Warning without an expression counts as an error, not as a
  // warning.
  EXPECT_EQ(c.errors[3].message, "@Compile 文に文字列が指定されていません。");
  ASSERT_EQ(c.warnings.size(), 1u);
  EXPECT_EQ(c.warnings[0].message, "careful");
  EXPECT_EQ(c.ErrorCount, 4);
}

TEST(CompileTimeDiagnostics, SelfCompilingTextEndsAtTheDepthLimit) {
  RecordingCompiler c;
  // S holds the very statement that compiles S, so each level opens another.
  c.Symbols.InsertElement(L"S", new BVSString(L"@Compile S"));
  c.Compile(L"@Compile S");
  // A single error means that the enclosing levels add none of their own while the nesting
  // unwinds.
  ASSERT_EQ(c.errors.size(), 1u);
  EXPECT_EQ(c.errors[0].message, BVSCompiler::kNestingTooDeep);
}
