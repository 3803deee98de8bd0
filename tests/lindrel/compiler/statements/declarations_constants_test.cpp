// Constant, Data and EndData: constants in the symbol table, data tables filled by their
// lines, shared variables declared by Data, and the refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/e_memory_file.h"
#include "lindrel/runtime/globals/bvs_global.h"
#include "tests/lindrel/compiler/statements/declarations_support.h"

using compilertest::Module;

namespace {

BVSGlobal* Table(Module& m, const wchar_t* name) {
  BVSGlobal& data = m.c.ModuleCode.GetDataTable();
  std::int32_t index = -1;
  if (data.ResolveElementName(&index, name) != nullptr) return nullptr;
  return dynamic_cast<BVSGlobal*>(data.GetElementAt(index));
}

}  // namespace

TEST(ConstantStatement, LaterDefinitionsSeeEarlierOnes) {
  Module m;
  ASSERT_EQ(m.Statement(L"Constant A := 1, B := A + 1"), "");
  EXPECT_EQ(m.c.IntegerSymbol(L"A"), 1);
  EXPECT_EQ(m.c.IntegerSymbol(L"B"), 2);
  EXPECT_EQ(m.Statement(L"Constant A := 2"), "大域定数 'A' は既に定義されています。");
  EXPECT_EQ(m.c.IntegerSymbol(L"A"), 1);
}

TEST(ConstantStatement, Refusals) {
  const struct {
    const wchar_t* text;
    std::string error;
  } cases[] = {
      {L"Constant 1x := 1", "定数名に不正な文字が使用されています。"},
      {L"Constant A 1", "定数値を := で結び付けてください。"},
      {L"Constant := 1", "Data ブロックの外の Constant 文では、定数名を省略できません。"},
      {L"Constant A := 1 B := 2", "定数数が , 記号で区切られていません。"},
      {L"EndData", "EndData 文が Data 文と対応していません。"},
      {L"Data T\nEndData\nData T", "定数テーブル名 'T' は既に定義されています。"},
      {L"Data T <Integer", "Data テーブル要素型が '>' で閉じられていません。"},
      {L"Data T ?", "Data 文に不正なトークン '?' が記述されています。"},
      {L"Function void f()\nData T", "Data 構文が他の制御ブロックの中に記述されています。"},
  };
  for (const auto& c : cases) {
    Module m;
    EXPECT_EQ(m.Statement(c.text), c.error) << std::string(c.text, c.text + std::wcslen(c.text));
  }
}

// "=" warns from level 2 unless the option silences it; a data line of another type than its
// table's warns from level 1 under strict type only. Neither stops the statement.
TEST(ConstantStatement, WarningsFollowTheLevelAndTheOptions) {
  const std::string equal = "定数値の定義に = が使われています。:= を使用してください（推奨）。";
  const std::string mismatch = "Data テーブル要素の型が一致しません";
  const struct {
    const char* name;
    const wchar_t* text;
    std::int32_t level;
    std::uint32_t setOptions, clearOptions;
    std::string warning;  // empty: none
  } rows[] = {
      {"= at level 2", L"Constant A = 1", 2, 0, 0, equal},
      {"= at level 1", L"Constant A = 1", 1, 0, 0, ""},
      {"= silenced", L"Constant A = 1", 2, BVSCompiler::kNoWarningMoveByEqual, 0, ""},
      {"mismatch at level 1", L"Data T <Integer>\nA := 1.5\nEndData", 1, BVSCompiler::kStrictType, 0, mismatch},
      {"mismatch at level 0", L"Data T <Integer>\nA := 1.5\nEndData", 0, BVSCompiler::kStrictType, 0, ""},
      {"mismatch, loose type", L"Data T <Integer>\nA := 1.5\nEndData", 1, 0, BVSCompiler::kStrictType, ""},
  };
  for (const auto& row : rows) {
    Module m;
    m.c.WarningLevel = row.level;
    m.c.Options = (m.c.Options | row.setOptions) & ~row.clearOptions;
    EXPECT_EQ(m.Errors(row.text), std::vector<std::string>{}) << row.name;
    if (row.warning.empty()) {
      EXPECT_TRUE(m.c.warnings.empty()) << row.name;
    } else {
      EXPECT_TRUE(m.Warned(row.warning.c_str())) << row.name;
    }
  }
}

TEST(DataStatement, LinesAppendNamedAndUnnamedElements) {
  Module m;
  ASSERT_EQ(m.Errors(L"Data T <Integer>\n:= 1, := 2, X := 3\nEndData"), std::vector<std::string>{});
  BVSGlobal* table = Table(m, L"T");
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->GetCount(), 3u);
  EXPECT_EQ(table->GetElementName(0), nullptr);
  ASSERT_NE(table->GetElementName(2), nullptr);
  EXPECT_EQ(EWideString(table->GetElementName(2)), L"X");
  EXPECT_EQ(m.c.CurrentBlock, -1);
  // A line without names is refused; so is a statement word taken as a name.
  Module bad;
  EXPECT_EQ(bad.Errors(L"Data T\n1, 2\nIf := 1\nEndData"),
            (std::vector<std::string>{"定数名に不正な文字が使用されています。", "予約語がユーザー定義名に指定されています。"}));
}

TEST(DataStatement, StrictTypeWarnsOnAMismatchAndStillAppends) {
  Module m;
  ASSERT_EQ(m.Errors(L"Data T <Integer>\nA := 1.5\nEndData"), std::vector<std::string>{});
  EXPECT_TRUE(m.Warned("Data テーブル要素の型が一致しません"));
  EXPECT_EQ(Table(m, L"T")->GetCount(), 1u);
}

TEST(DataStatement, TypedFormDeclaresASharedVariableAndOpensNoBlock) {
  Module m;
  EXPECT_EQ(m.Errors(L"Data S : Integer\nEndData"),
            std::vector<std::string>{"EndData 文が Data 文と対応していません。"});
  std::int32_t index = -1;
  EXPECT_EQ(m.c.ModuleCode.GetDataTable().ResolveElementName(&index, L"S"), nullptr);
}

// Codes that are no characters (above U+10FFFF, as a decoder of broken UTF-8 leaves them, or
// lone surrogates) cannot be written into the image's UTF-16 names.
constexpr wchar_t kNoCharacters[] = {static_cast<wchar_t>(0x85BA4121), static_cast<wchar_t>(0x110000),
                                     static_cast<wchar_t>(0xDC00)};

// The statement refuses such a table name however the text reached it.
TEST(DataStatement, NamesTheImageCannotHoldAreRefused) {
  for (const wchar_t bad : kNoCharacters) {
    for (const std::wstring &text : {std::wstring(L"T") + bad, std::wstring(L"S") + bad + L" : Integer"}) {
      Module m;
      BVSSourceStream statement(text.c_str());
      EXPECT_STREQ(m.c.StatementData(statement), "定数テーブル名に不正な文字が使用されています。")
          << std::hex << static_cast<std::uint32_t>(bad);
    }
  }
}

// Source text reaches the statements with such codes replaced by U+FFFD, so a module that
// names them anywhere (a table, a function called by name, a text) is still written.
TEST(DataStatement, SourceCodesThatAreNoCharactersBecomeReplacementCharacters) {
  for (const wchar_t bad : kNoCharacters) {
    Module m;
    const std::wstring source = std::wstring(L"Option loose type\nData T") + bad + L"\nEndData\nFunction main( )\n\tPad" +
                                bad + L"( \"x" + bad + L"\" )\nEndFunc\n";
    EXPECT_EQ(m.Errors(source.c_str()), std::vector<std::string>{});
    EXPECT_NE(Table(m, L"T\uFFFD"), nullptr);
    ASSERT_EQ(m.c.EndModule(0), nullptr);
    EMemoryFile file;
    file.SetBufferLength(256);
    EXPECT_EQ(m.image.WriteExecution(&file), 0) << std::hex << static_cast<std::uint32_t>(bad);
  }
}
