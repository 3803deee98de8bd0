// Statement words, operator tokens, options, include files and the reading and dispatch of
// source lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/compiler/text/name_text.h"
#include "system/file/file_confinement.h"
#include "tests/lindrel/compiler/support/code_bytes.h"
#include "tests/lindrel/compiler/support/recording_compiler.h"

using compilertest::Code;
using compilertest::Hex;
using compilertest::RecordingCompiler;

TEST(StatementWords, ReservedWordCaseOptions) {
  const struct {
    std::uint32_t options;
    const wchar_t* text;
    int pseudo;
    int statement;
  } rows[] = {
      {0, L"@Macro", 12, -1},
      {0, L"@MACRO", 12, -1},
      {0, L"@macro", 12, -1},
      {0, L"@Macros", -1, -1},
      {0, L"@Mac", -1, -1},
      {0, L"include", -1, 0},
      {0, L"ENDIF", -1, 31},
      {BVSCompiler::kRealReservedWord, L"@Macro", 12, -1},
      {BVSCompiler::kRealReservedWord, L"@macro", -1, -1},
      {BVSCompiler::kRealReservedWord, L"include", -1, -1},
      {BVSCompiler::kSmallReservedWord, L"@macro", 12, -1},
      {BVSCompiler::kSmallReservedWord, L"@Macro", -1, -1},
      {BVSCompiler::kSmallReservedWord, L"include", -1, 0},
      {BVSCompiler::kSmallReservedWord, L"EndIf", -1, -1},
      // words that share their first character and length with others
      {0, L"endwhile", -1, 46},
      {BVSCompiler::kSmallReservedWord, L"endwhile", -1, 46},
      {0, L"EndWhilex", -1, -1},
      {0, L"EndUnion", -1, 19},
      {0, L"Ends", -1, -1},
  };
  for (const auto& row : rows) {
    BVSCompiler c;
    c.Options = row.options;
    EXPECT_EQ(c.FindPseudoInstruction(row.text), row.pseudo) << row.options << " " << row.text;
    EXPECT_EQ(c.FindStatementWord(row.text), row.statement) << row.options << " " << row.text;
  }
  BVSCompiler c;
  EXPECT_EQ(c.FindStatementWord(nullptr), -1);
}

TEST(OperatorTokens, InfixAndPrefixPositions) {
  using T = BVSOperatorToken;
  const struct {
    const wchar_t* text;
    std::uint32_t prefix;
    int cls;  // -1: refused
    int code;
  } rows[] = {
      {L"MOD", 0, T::kBinary, 4},     {L"Lnot", 0, T::kUnary, 3},      {L"Shift_Left", 0, T::kBinary, 11},
      {L"+", 0, T::kBinary, 0},       {L"+", 1, T::kUnary, 0},         {L"-", 1, T::kUnary, 1},
      {L"*", 1, T::kKeyword, 10},     {L"&", 1, T::kKeyword, 9},       {L"/", 1, -1, 0},
      {L",", 1, -1, 0},               {L"?", 1, -1, 0},                {L"==", 1, -1, 0},
      {L"===", 0, T::kComparison, 7}, {L">>=", 0, T::kAssignment, 10}, {L"::=", 0, T::kSpecial, 2},
      {L"mod=", 0, -1, 0},            {L"::", 0, -1, 0},               {L"", 0, -1, 0},
      {L"sizeof", 1, T::kKeyword, 2}, {L"new", 1, T::kNew, 0},         {L"Not", 1, T::kUnary, 2},
      {L"XOR", 0, T::kBinary, 7},     {L"xor", 1, -1, 0},              {L"x", 1, -1, 0},
      {L"s", 1, -1, 0},               {L"\u00e9", 0, -1, 0},
      // two characters: infix and prefix readings differ
      {L":=", 0, T::kAssignment, -1}, {L":=", 1, -1, 0},               {L"==", 0, T::kComparison, 1},
      {L"<=", 0, T::kComparison, 3},  {L"&&", 0, T::kBinary, 8},       {L"&&", 1, -1, 0},
      {L"->", 1, T::kArrow, 0},       {L".*", 0, T::kMemberPointer, 0}, {L"++", 1, T::kUnary, 4},
      {L"--", 0, T::kUnary, 5},       {L"+=", 1, -1, 0},               {L"<>", 0, -1, 0},
      {L"Or", 0, T::kBinary, 6},      {L"+\u00e9", 0, -1, 0},         {L"-", 0, T::kBinary, 1},
      {L"*", 0, T::kBinary, 2},
  };
  for (const auto& row : rows) {
    BVSCompiler c;
    T token;
    token.Class = 77;
    token.Arithmetic = token.Unary = token.Comparison = token.Special = token.Keyword = 77;
    const char* m = c.ParseOperator(token, row.text, row.prefix);
    if (row.cls < 0) {
      EXPECT_STREQ(m, "定義されていない演算子が指定されました。") << row.text;
      // A refused token leaves the descriptor as the caller had it.
      EXPECT_EQ(token.Class, 77) << row.text;
      EXPECT_EQ(token.Arithmetic, 77) << row.text;
      continue;
    }
    ASSERT_EQ(m, nullptr) << row.text;
    EXPECT_EQ(token.Class, row.cls) << row.text;
    // A binary operator's unary reading: "+" and "-" are also signs, the others none.
    if (token.Class == T::kBinary) {
      EXPECT_EQ(token.Unary, row.code <= 1 ? row.code : 8) << row.text;
    }
    const int code = token.Class == T::kBinary || token.Class == T::kAssignment ? token.Arithmetic
                     : token.Class == T::kUnary                                 ? token.Unary
                     : token.Class == T::kComparison                            ? token.Comparison
                     : token.Class == T::kSpecial                               ? token.Special
                     : token.Class == T::kKeyword                               ? token.Keyword
                                                                                : 0;
    EXPECT_EQ(code, row.code) << row.text;
  }
  BVSCompiler c;
  T spare;
  EXPECT_STREQ(c.ParseOperator(spare, nullptr, 0), "定義されていない演算子が指定されました。");
}

// A token read where it stands in the stream is its first characters only, up to a zero.
TEST(OperatorTokens, ATokenInPlaceEndsAtItsLengthOrAZero) {
  using T = BVSOperatorToken;
  const struct {
    std::wstring text;
    std::uint32_t length;
    int cls;  // -1: refused
    int code;
  } rows[] = {
      {L"+=1", 1, T::kBinary, 0},          {L"+=1", 2, T::kAssignment, 0},
      {L":=x", 2, T::kAssignment, -1},     {L"<<=", 2, T::kBinary, 11},
      {L"mod(", 3, T::kBinary, 4},         {L"==", 0, -1, 0},
      {std::wstring(L"=\0=", 3), 3, T::kAssignment, -1},
      {std::wstring(L"<\0=", 3), 3, T::kComparison, 2},
      {std::wstring(L"an\0d", 4), 4, -1, 0},
  };
  for (const auto& row : rows) {
    BVSCompiler c;
    T token;
    const char* m = c.ParseOperator(token, row.text.data(), row.length, 0);
    if (row.cls < 0) {
      EXPECT_STREQ(m, "定義されていない演算子が指定されました。") << NameToUTF8(row.text.c_str());
      continue;
    }
    ASSERT_EQ(m, nullptr) << NameToUTF8(row.text.c_str()) << " " << row.length;
    EXPECT_EQ(token.Class, row.cls) << NameToUTF8(row.text.c_str()) << " " << row.length;
    const int code = token.Class == T::kComparison ? token.Comparison : token.Arithmetic;
    EXPECT_EQ(code, row.code) << NameToUTF8(row.text.c_str()) << " " << row.length;
  }
}

// The parser asks the operator reader about a word in operand position only when the gate lets
// it through: the gate must never rule out a word the reader takes as a prefix operator.
TEST(OperatorTokens, PrefixGateLetsThroughEveryPrefixOperator) {
  BVSCompiler c;
  BVSOperatorToken token;
  std::vector<std::wstring> words;
  for (wchar_t a = 1; a < 140; ++a) {
    words.push_back(std::wstring(1, a));
    for (wchar_t b = 1; b < 140; ++b) words.push_back(std::wstring{a, b});
  }
  // Every operator text in both cases and with a character after it.
  for (const wchar_t* text : {L"not", L"lnot", L"new", L"deselect", L"boolean", L"sizeof", L"typeof", L"->*", L"++",
                              L"--", L".*", L"mod", L"shift_right", L"nOt", L"NEW", L"SizeOf", L"TYPEOF", L"Deselect"}) {
    words.push_back(text);
    words.push_back(std::wstring(text) + L"x");
  }
  std::size_t prefixOperators = 0;
  std::size_t ruledOut = 0;
  for (const std::wstring& word : words) {
    const bool reads = c.ParseOperator(token, word.c_str(), 1) == nullptr;
    const bool gate = MayReadAsPrefixOperator(word.c_str());
    if (reads) {
      ++prefixOperators;
      EXPECT_TRUE(gate) << NameToUTF8(word.c_str());
    }
    if (!gate) ++ruledOut;
  }
  EXPECT_GE(prefixOperators, 20u);
  // The gate is worth its place only if it rules out most names.
  EXPECT_GT(ruledOut, words.size() * 9 / 10);
  for (const wchar_t* name : {L"count", L"index", L"nCount", L"total", L"sum", L"value"}) {
    EXPECT_FALSE(MayReadAsPrefixOperator(name)) << NameToUTF8(name);
  }
}

TEST(OperatorTokens, PlainEqualWarnsUnlessSilenced) {
  const struct {
    std::uint32_t options;
    int level;
    size_t warnings;
  } rows[] = {{0, 2, 1}, {BVSCompiler::kNoWarningMoveByEqual, 2, 0}, {0, 1, 0}};
  for (const auto& row : rows) {
    RecordingCompiler c;
    c.Options = row.options;
    c.WarningLevel = row.level;
    BVSOperatorToken token;
    ASSERT_EQ(c.ParseOperator(token, L"=", 0), nullptr);
    EXPECT_EQ(token.Class, BVSOperatorToken::kAssignment);
    EXPECT_EQ(token.Arithmetic, -1);
    ASSERT_EQ(c.warnings.size(), row.warnings);
    if (row.warnings != 0) {
      EXPECT_EQ(c.warnings[0].message, "代入演算子に = が使用されています。:= を用いてください。（推奨）");
    }
  }
}

TEST(OptionStatement, WordsMatchWholeAndChangeOneBit) {
  RecordingCompiler c;
  c.Compile(L"Option loose type\nOption Strict Type\nOption strict type now\nOption strict\n"
            L"Option small reserved word\nOption c style number\noption c style number\noption real reserved word");
  EXPECT_NE(c.Options & BVSCompiler::kStrictType, 0u);
  ASSERT_EQ(c.errors.size(), 3u);
  EXPECT_EQ(c.errors[0].message, "不正な Option 引数です。");
  EXPECT_EQ(c.errors[0].line, 3);
  EXPECT_EQ(c.errors[1].message, "不正な Option 引数です。");
  EXPECT_EQ(c.errors[2].line, 6);  // 'Option' is no statement word under small reserved words
  EXPECT_NE(c.Options & BVSCompiler::kCStyleNumber, 0u);
  EXPECT_NE(c.Options & BVSCompiler::kRealReservedWord, 0u);
  EXPECT_EQ(c.Options & BVSCompiler::kSmallReservedWord, 0u);
}

TEST(SourceLines, CommentsContinuationAndTrailingText) {
  RecordingCompiler c;
  c.Symbols.InsertElement(L"S", new BVSString);
  c.Define(L"X", 0);
  c.Compile(L"   \n; only a comment\n@Let S := \"a;b\" ; the comment\n@Let X := 1 +\n  2 +\n  3\n"
            L"@Let X := X \\\n * 2\n@If 1\n@EndIf junk\n@Let X := ( \n");
  EXPECT_EQ(NameToUTF8(static_cast<BVSString*>(c.Symbols.FindValue(L"S"))->GetText()), "a;b");
  EXPECT_EQ(c.IntegerSymbol(L"X"), 12);
  ASSERT_EQ(c.errors.size(), 2u);
  EXPECT_EQ(c.errors[0].message, "ステートメントの末尾に謎の構文 'junk' を発見しました。");
  EXPECT_EQ(c.errors[0].line, 10);
  EXPECT_EQ(c.errors[1].line, 11);  // the continued statement keeps its first line
  EXPECT_EQ(c.errors[1].file, "test");
}

// The source's last line has no next line to go on with: a final '\\' is still dropped, while a
// final '+' stays (and is the expression's own fault).
TEST(SourceLines, TheLastLineDropsItsContinuationBackslash) {
  const struct {
    const char* name;
    const wchar_t* text;
    std::int64_t x;
    std::size_t errors;
  } rows[] = {
      {"one line", L"@Let X := 2 \\", 2, 0},
      {"one line, blanks after", L"@Let X := 2 \\  ", 2, 0},
      {"continued", L"@Let X := 1 +\n 2 \\", 3, 0},
      {"continued, comment after", L"@Let X := 1 +\n 2 \\ ; note", 3, 0},
      {"plus", L"@Let X := 2 +", -1, 1},
  };
  for (const auto& row : rows) {
    RecordingCompiler c;
    c.Define(L"X", -1);
    c.Compile(row.text);
    EXPECT_EQ(c.errors.size(), row.errors) << row.name << ": " << c.FirstError();
    EXPECT_EQ(c.IntegerSymbol(L"X"), row.x) << row.name;
  }
}

TEST(SourceLines, BuiltInSymbolsAnswerForTheStatementBeingCompiled) {
  RecordingCompiler c;
  c.Define(L"X", 0);
  c.Define(L"Y", 0);
  c.Symbols.InsertElement(L"F", new BVSString);
  c.Compile(L"\n\n@Let X := @LineNum\n@Let Y := 1 +\n @linenum\n@Let F := @FILENAME\n");
  ASSERT_EQ(c.errors.size(), 0u) << c.FirstError();
  EXPECT_EQ(c.IntegerSymbol(L"X"), 3);
  EXPECT_EQ(c.IntegerSymbol(L"Y"), 5);  // the line a continued statement starts on
  EXPECT_EQ(NameToUTF8(static_cast<BVSString*>(c.Symbols.FindValue(L"F"))->GetText()), "test");
}

TEST(SourceLines, EveryLineBreakFormEndsALineAndCodesThatAreNoCharactersAreReplaced) {
  RecordingCompiler c;
  // CR, CR LF, LF CR and LF; the fifth statement goes on over a CR LF.
  std::wstring text = L"@Error \"a\"\r@Error \"b\"\r\n@Error \"c\"\n\r@Error \"d";
  text += static_cast<wchar_t>(0xD800);
  text += L"\"\n@Error \"e\" +\r\n\"";
  text += static_cast<wchar_t>(0x110000);
  text += L"\"\n\n@Error \"f\"";
  c.Compile(text.c_str());
  const std::string replaced = "\xEF\xBF\xBD";
  const struct {
    std::string message;
    int line;
  } rows[] = {{"a", 1}, {"b", 2}, {"c", 3}, {"d" + replaced, 4}, {"e" + replaced, 5}, {"f", 8}};
  ASSERT_EQ(c.errors.size(), std::size(rows));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(c.errors[i].message, rows[i].message) << i;
    EXPECT_EQ(c.errors[i].line, rows[i].line) << i;
  }
}

// The reader passes runs of ordinary characters several at a time: a line break, a comment, a
// zero character or a code that may be no character must be seen wherever it stands, and codes
// that only look alike (from U+7FFF up, valid characters from U+E000 up) must come through as
// they are.
TEST(SourceLines, TheReaderSeesEveryStopAndCodeWhereverItStands) {
  struct StatementRecorder : RecordingCompiler {
    std::vector<std::pair<std::wstring, int>> statements;
    const char* CompileStatement(BVSSourceStream& statement, std::int32_t line, const char*, bool) override {
      statements.emplace_back(std::wstring(statement.GetText(), statement.GetLength()), line);
      return nullptr;
    }
  };
  const wchar_t kReplaced = 0xFFFD;
  const struct {
    const char* name;
    std::wstring middle;    // written after the leading run
    std::wstring first;     // the first statement after that run
    int secondLine;
  } rows[] = {
      {"LF", L"x\ny", L"x", 2},
      {"CR", L"x\ry", L"x", 2},
      {"CR LF", L"x\r\ny", L"x", 2},
      {"LF CR", L"x\n\ry", L"x", 2},
      {"comment", L"x ; c\ny", L"x", 2},
      {"zero", std::wstring(L"x") + L'\0' + L"z\ny", L"x", 2},
      {"surrogate", std::wstring(1, static_cast<wchar_t>(0xD800)) + L"x\ny", std::wstring(1, kReplaced) + L"x", 2},
      {"above U+10FFFF", std::wstring(1, static_cast<wchar_t>(0x110000)) + L"x\ny", std::wstring(1, kReplaced) + L"x", 2},
      {"negative", std::wstring(1, static_cast<wchar_t>(-5)) + L"x\ny", std::wstring(1, kReplaced) + L"x", 2},
      {"look-alikes", std::wstring{static_cast<wchar_t>(0x7FFF), static_cast<wchar_t>(0x9000),
                                   static_cast<wchar_t>(0xD7FF), static_cast<wchar_t>(0xE000),
                                   static_cast<wchar_t>(0xFFFF), L'x', L'\n', L'y'},
       std::wstring{static_cast<wchar_t>(0x7FFF), static_cast<wchar_t>(0x9000), static_cast<wchar_t>(0xD7FF),
                    static_cast<wchar_t>(0xE000), static_cast<wchar_t>(0xFFFF), L'x'},
       2},
      {"continued", L"x +\n  z\ny", L"x +  z", 3},
  };
  for (const auto& row : rows) {
    // Every offset of the stop within and across runs of several characters.
    for (std::size_t lead = 0; lead < 20; ++lead) {
      const std::wstring run(lead, L'a');
      const std::wstring text = run + row.middle + L"   ";
      StatementRecorder c;
      BVSSourceStream source;
      source.AssignChars(text.data(), static_cast<std::uint32_t>(text.size()));
      c.CompileSource(source, "test");
      ASSERT_EQ(c.statements.size(), 2u) << row.name << " after " << lead;
      EXPECT_EQ(c.statements[0].first, run + row.first) << row.name << " after " << lead;
      EXPECT_EQ(c.statements[0].second, 1) << row.name << " after " << lead;
      EXPECT_EQ(c.statements[1].first, L"y") << row.name << " after " << lead;
      EXPECT_EQ(c.statements[1].second, row.secondLine) << row.name << " after " << lead;
    }
  }
}

TEST(SourceLines, ModulePrologueAndClosing) {
  BVSExecutionImage image;
  RecordingCompiler c;
  c.BeginModule(&image, "main");
  EXPECT_EQ(Hex(Code(c.ModuleCode)), Hex({0x04, 0, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(c.ModuleCode.GetConstantStrings().GetLength(), 1u);
  ASSERT_EQ(c.EndModule(0), nullptr);
  // The module's start-up call returns even when nothing follows the prologue.
  const std::vector<uint8_t> closed = Code(image);
  ASSERT_EQ(closed.size(), 15u);
  EXPECT_EQ(Hex({closed[13], closed[14]}), Hex({0x09, 0x01}));
  EXPECT_EQ(image.GetStartupList(BVSExecutionImage::kObjectPrologue).GetLength(), 1u);

  BVSExecutionImage second;
  c.BeginModule(&second, "main");
  c.ModuleCode.WriteOpcode(0x01);
  ASSERT_EQ(c.EndModule(0), nullptr);
  const std::vector<uint8_t> code = Code(second);
  ASSERT_EQ(code.size(), 16u);
  EXPECT_EQ(Hex({code[13], code[14], code[15]}), Hex({0x01, 0x09, 0x01}));
}

TEST(SourceLines, ANewModuleDropsTheBlocksLeftOpenAndKeepsTheMacros) {
  BVSExecutionImage first;
  RecordingCompiler c;
  c.BeginModule(&first, "first");
  c.Compile(L"@Macro seven()\n@ExitMacro 7\n@EndMacro\nIf 1\n");
  ASSERT_EQ(c.errors.size(), 0u);
  ASSERT_EQ(c.CurrentBlock, 28);
  BVSExecutionImage second;
  c.BeginModule(&second, "second");
  c.Define(L"X", 0);
  c.Compile(L"EndIf\n@Let X := seven()\n");
  ASSERT_EQ(c.errors.size(), 1u);
  EXPECT_EQ(c.errors[0].message, "EndIf 文が If 文と対応していません。");
  EXPECT_EQ(c.IntegerSymbol(L"X"), 7);
}

TEST(SourceLines, EndModuleRunsTheEpilogueAndReportsOpenBlocks) {
  BVSExecutionImage image;
  RecordingCompiler c;
  c.BeginModule(&image, "main");
  c.Compile(L"@Macro @epilogue\n@Error \"closing\"\n@EndMacro");
  auto* nest = new BVSCompiler::EControlNest;
  nest->Kind = 29;  // an ElseIf branch left open
  c.ControlNests.Add(nest);
  c.CurrentBlock = 29;
  ASSERT_EQ(c.EndModule(0), nullptr);
  ASSERT_EQ(c.errors.size(), 2u);
  EXPECT_EQ(c.errors[0].message, "closing");
  EXPECT_EQ(c.errors[1].message, "If ブロックが閉じられていません。");
}

TEST(SourceLines, InlineFunctionsJoinWhenReferenced) {
  BVSExecutionImage image;
  RecordingCompiler c;
  c.BeginModule(&image, "main");
  const auto inlineFunction = [&](const wchar_t* name, const wchar_t* calls) {
    auto* writer = new BVSExecutionImageCompiler;
    if (calls != nullptr) writer->EmitCall(calls);
    writer->EmitReturn();
    writer->AddFunction(name, 0, 0);
    c.InlineFunctions.InsertElement(name, writer);
    return writer;
  };
  c.ModuleCode.EmitCall(L"first");
  inlineFunction(L"first", L"second");  // referenced by the module
  inlineFunction(L"second", nullptr);    // referenced only by "first": a later pass
  inlineFunction(L"unused", nullptr);
  // A writer that cannot join: its function lies outside its code.
  BVSExecutionImageCompiler* broken = inlineFunction(L"broken", nullptr);
  broken->GetFunctionTable().FindValue(L"broken")->entry.size = 100;
  c.ModuleCode.EmitCall(L"broken");
  ASSERT_EQ(c.EndModule(0), nullptr);
  EXPECT_NE(image.FindFunction(L"first"), nullptr);
  EXPECT_NE(image.FindFunction(L"second"), nullptr);
  EXPECT_EQ(image.FindFunction(L"unused"), nullptr);
  ASSERT_EQ(c.errors.size(), 1u);
  EXPECT_EQ(c.errors[0].message, "インライン関数のマージ処理でエラーが発生しました。");
  ASSERT_EQ(c.InlineFunctions.GetLength(), 1u);  // only the unreferenced one stays
}

TEST(SourceLines, TextMacros) {
  RecordingCompiler c;
  c.Define(L"X", 0);
  c.Compile(L"@<\"@Let X := \" + \"5\">\n@<1>\n@<\"x\"\n@Let X := X + @<\"1\"> ; '@<' in \"@<quotes>\" stays");
  EXPECT_EQ(c.IntegerSymbol(L"X"), 6);
  ASSERT_EQ(c.errors.size(), 2u);
  EXPECT_EQ(c.errors[0].message, "テキストマクロ演算子のパラメータが文字列型でありません。");
  EXPECT_EQ(c.errors[1].message, "テキストマクロ演算子が '>' 括弧で閉じられていません。");

  // Quoted texts of either kind keep an '@<' as it is written.
  RecordingCompiler quoted;
  quoted.Symbols.InsertElement(L"S", new BVSString);
  quoted.Symbols.InsertElement(L"T", new BVSString);
  quoted.Compile(L"@Let S := \"@<1>\"\n@Let T := '@<1>'\n");
  EXPECT_EQ(quoted.errors.size(), 0u) << quoted.FirstError();
  EXPECT_EQ(NameToUTF8(static_cast<BVSString*>(quoted.Symbols.FindValue(L"S"))->GetText()), "@<1>");
}

// The reader tells the statement whether its lines held an '@' or a zero character: a text
// macro anywhere in any line of the statement must still reach the text macro pass.
TEST(SourceLines, TextMacroPassSeesEveryLineOfTheStatement) {
  const std::string notString = "テキストマクロ演算子のパラメータが文字列型でありません。";
  // The test compiler has no handler for expression statements.
  const std::string noHandler = "このステートメントはまだ使用できません。";
  const struct {
    const wchar_t* text;
    std::string error;  // the first error
  } rows[] = {
      {L"x := 1 @<1>", notString},
      {L"  @<1>", notString},
      {L"x := @<1>", notString},
      {L"x := 1 +\n@<1>", notString},
      {L"x := 1 +\r@<1>", notString},
      {L"x := 1 +\r\n  @<1> ; comment", notString},
      {L"x := 1 ; @<1>", noHandler},
  };
  for (const auto& row : rows) {
    RecordingCompiler c;
    c.Define(L"x", 0);
    c.Compile(row.text);
    EXPECT_EQ(c.FirstError(), row.error) << std::wstring(row.text);
  }
}

// A compiler derived from this one may expand more than '@' texts: its own pass sees every
// statement, plain lines included, and what it writes is what the statement then reads.
TEST(SourceLines, ADerivedTextMacroPassSeesPlainLines) {
  struct ExpandingCompiler : RecordingCompiler {
    int calls = 0;
    const char* ExpandTextMacros(BVSSourceStream& statement) override {
      ++calls;
      if (std::wstring(statement.GetText()) == L"x := 1") statement.AssignLine(L"x := 1 @<1>", 11);
      return BVSCompiler::ExpandTextMacros(statement);
    }
  };
  ExpandingCompiler c;
  c.Define(L"x", 0);
  c.Compile(L"x := 1\n");
  EXPECT_GE(c.calls, 1);
  EXPECT_EQ(c.FirstError(), "テキストマクロ演算子のパラメータが文字列型でありません。")
      << "the base pass expands what the derived pass wrote";
}

// The pass scans a statement several characters at a time for an '@' or a zero character:
// either must be found wherever it stands.
TEST(SourceLines, TextMacroPassFindsAnAtSignOrAZeroWhereverItStands) {
  struct WatchingCompiler : RecordingCompiler {
    std::wstring seen;
    const char* ExpandTextMacros(BVSSourceStream& statement) override {
      const char* m = BVSCompiler::ExpandTextMacros(statement);
      seen.assign(statement.GetText(), statement.GetLength());
      return m;
    }
  };
  for (std::size_t lead = 0; lead < 20; ++lead) {
    const std::wstring run(lead, L'a');
    const struct {
      const char* name;
      std::wstring text;
      std::wstring seen;  // the statement after the pass
    } rows[] = {
        {"text macro", run + L" @<\"b\"> c", run + L" b c"},
        {"zero", run + L'\0' + L"z", run},
        {"neither", run + L"?:;", run + L"?:;"},
    };
    for (const auto& row : rows) {
      WatchingCompiler c;
      BVSSourceStream statement;
      statement.AssignChars(row.text.data(), static_cast<std::uint32_t>(row.text.size()));
      c.CompileStatement(statement, 1, "test", true);
      EXPECT_EQ(c.seen, row.seen) << row.name << " after " << lead;
    }
  }
}

TEST(SourceLines, StatementsWithoutHandlerAreRefused) {
  RecordingCompiler c;
  c.Compile(L"While 1\nx := 1\n");
  ASSERT_EQ(c.errors.size(), 2u);
  EXPECT_EQ(c.errors[0].message, "このステートメントはまだ使用できません。");

  // Inside a class block a line that is no declaration is refused as such.
  RecordingCompiler inClass;
  auto* nest = new BVSCompiler::EControlNest;
  nest->Kind = 14;
  inClass.ControlNests.Add(nest);
  inClass.CurrentBlock = 14;
  inClass.Compile(L"x := 1\n");
  ASSERT_EQ(inClass.errors.size(), 1u);
  EXPECT_EQ(inClass.errors[0].message, "Class ブロック内で不正な文です。");

  // Inside a Data block even a pseudo-free line that reads like a statement is data.
  RecordingCompiler inData;
  auto* data = new BVSCompiler::EControlNest;
  data->Kind = 8;
  inData.ControlNests.Add(data);
  inData.CurrentBlock = 8;
  inData.Compile(L"Option loose type\n@Let X := 1\n");
  EXPECT_NE(inData.Options & BVSCompiler::kStrictType, 0u);  // not run as an Option statement
  ASSERT_EQ(inData.errors.size(), 2u);                        // @Let still runs (X is undefined)
  EXPECT_EQ(inData.errors[0].message, "予約語がユーザー定義名に指定されています。");  // a data line
}

namespace {

class IncludeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("ruxal_include_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    SSystem::SetConfinementRoots({dir_.string()}, {});
  }
  void TearDown() override {
    SSystem::ClearConfinementRoots();
    std::filesystem::remove_all(dir_);
  }
  std::string Write(const std::string& name, const std::string& text) {
    const std::filesystem::path path = dir_ / name;
    std::ofstream(path) << text;
    return path.string();
  }
  std::filesystem::path dir_;
};

std::wstring Widen(const std::string& s) { return std::wstring(s.begin(), s.end()); }

}  // namespace

TEST_F(IncludeTest, IncludedFileCompilesInPlace) {
  const std::string path = Write("add.txt", "@Let X := X + 1\n@Let Y\n");
  RecordingCompiler c;
  c.Define(L"X", 0);
  c.Compile(Widen("Include \"" + path + "\"\nInclude <" + path + ">\n").c_str());
  EXPECT_EQ(c.IntegerSymbol(L"X"), 2);
  ASSERT_EQ(c.errors.size(), 2u);
  EXPECT_EQ(c.errors[0].file, path);  // reported with the included file's name and line
  EXPECT_EQ(c.errors[0].line, 2);
  EXPECT_EQ(c.FileName.GetText(), std::string("test"));
}

TEST_F(IncludeTest, AnIncludedFileSharesTheBlocksAndOptionsOfItsModule) {
  const std::string path = Write("open.txt", "Option c style number\nIf 1\n");
  BVSExecutionImage image;
  RecordingCompiler c;
  c.BeginModule(&image, "main");
  c.Compile(Widen("Include \"" + path + "\"\nEndIf\nInclude \"" + path + "\" junk\nEndIf\n").c_str());
  ASSERT_EQ(c.errors.size(), 1u) << c.FirstError();
  EXPECT_EQ(c.errors[0].message, "ステートメントの末尾に謎の構文 'junk' を発見しました。");
  EXPECT_EQ(c.errors[0].line, 3);
  EXPECT_EQ(c.CurrentBlock, -1);
  EXPECT_NE(c.Options & BVSCompiler::kCStyleNumber, 0u);
}

TEST_F(IncludeTest, MissingOrOutsideFilesAreNotOpened) {
  const std::filesystem::path outside = std::filesystem::temp_directory_path() / "ruxal_outside_include.txt";
  std::ofstream(outside) << "@Let X := 1\n";
  RecordingCompiler c;
  c.Define(L"X", 0);
  c.Compile(Widen("Include \"" + (dir_ / "none.txt").string() + "\"\nInclude \"" + outside.string() +
                  "\"\nInclude\nInclude 'x'")
                .c_str());
  std::filesystem::remove(outside);
  EXPECT_EQ(c.IntegerSymbol(L"X"), 0);
  ASSERT_EQ(c.errors.size(), 4u);
  EXPECT_EQ(c.errors[0].message, "'" + (dir_ / "none.txt").string() + "' ファイルを開けませんでした。");
  EXPECT_EQ(c.errors[1].message, "'" + outside.string() + "' ファイルを開けませんでした。");
  EXPECT_EQ(c.errors[2].message, "インクルードするファイル名が指定されていません。");
  EXPECT_EQ(c.errors[3].message, "インクルードするファイル名が指定されていません。");
}

TEST_F(IncludeTest, AnIncludeReplayedByALoopSpendsTheWorkBudget) {
  // Each pass reads 80,000 characters through one line: the text read in a loop is work, and
  // never adds to what the module may do.
  std::string lines;
  for (int i = 0; i < 5000; ++i) lines += "@Let X := X + 1\n";
  const std::string path = Write("many.txt", lines);
  RecordingCompiler c;
  c.Define(L"X", 0);
  c.Compile(Widen("@For\nInclude \"" + path + "\"\n@Next\n").c_str());
  ASSERT_FALSE(c.errors.empty());
  EXPECT_NE(c.errors.back().message.find(BVSCompiler::kExpansionBudgetSpent), std::string::npos)
      << c.errors.back().message;
  EXPECT_LT(c.IntegerSymbol(L"X"), 1000000);
  EXPECT_EQ(c.MacroNests.GetLength(), 0u);
}

TEST_F(IncludeTest, SelfIncludeEndsAtTheDepthLimit) {
  const std::filesystem::path path = dir_ / "self.txt";
  Write("self.txt", "Include \"" + path.string() + "\"\n");
  RecordingCompiler c;
  c.Compile(Widen("Include \"" + path.string() + "\"").c_str());
  ASSERT_FALSE(c.errors.empty());
  EXPECT_EQ(c.errors.front().message, BVSCompiler::kNestingTooDeep);
}
