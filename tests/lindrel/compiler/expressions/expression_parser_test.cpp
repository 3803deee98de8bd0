// The expression entry, its primary forms and the operator loop, read from the code they write
// in object mode and from the operands they leave.
#include <gtest/gtest.h>

#include <cwchar>
#include <string>

#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/objects/bvs_object.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "tests/lindrel/compiler/expressions/expression_support.h"
#include "lindrel/compiler/text/name_text.h"
#include "tests/lindrel/compiler/support/code_bytes.h"

using compilertest::CompileExpression;
using compilertest::Compiled;
using compilertest::Hex;
using compilertest::RecordingCompiler;

namespace {

struct Module {
  explicit Module(bool naked = false) {
    c.BeginModule(nullptr, "m");
    c.NakedMode = naked ? 1 : 0;
  }
  Compiled Run(const wchar_t* text, const wchar_t* terminators = nullptr) {
    return CompileExpression(c, text, terminators);
  }
  RecordingCompiler c;
};

// Object-mode bytes of small integer constants.
std::string Int(int v) {
  char text[40];
  std::snprintf(text, sizeof text, "02 00 04 %02X %02X %02X %02X ", v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF,
                (v >> 24) & 0xFF);
  return text;
}

std::int64_t RangeOf(const BVSTypeInfo& o) { return static_cast<BVSInteger*>(o.TypeObject)->GetMask(); }

}  // namespace

TEST(ExpressionParser, OperatorsGroupByPrecedence) {
  const struct {
    const wchar_t* text;
    std::string bytes;
  } rows[] = {
      // a + (b * c), (a - b) - c
      {L"2 + 3 * 4", Int(2) + Int(3) + Int(4) + "0C 02 0C 00 "},
      {L"9 - 3 - 1", Int(9) + Int(3) + "0C 01 " + Int(1) + "0C 01 "},
      // (a & b) == c: "&" binds more tightly than "=="
      {L"6 & 3 == 2", Int(6) + Int(3) + "0C 05 " + Int(2) + "0E 01 "},
      // a << (1 + 2): shifts bind more loosely than "+"
      {L"1 << 1 + 2", Int(1) + Int(1) + Int(2) + "0C 00 0C 0B "},
      {L"1 < 2 << 3", Int(1) + Int(2) + Int(3) + "0C 0B 0E 02 "},
      // operator words in any case
      {L"6 AND 3", Int(6) + Int(3) + "0C 05 "},
      {L"7 Mod 2", Int(7) + Int(2) + "0C 04 "},
      {L"1 SHIFT_LEFT 2", Int(1) + Int(2) + "0C 0B "},
      {L"(2 + 3) * 4", Int(2) + Int(3) + "0C 00 " + Int(4) + "0C 02 "},
      // operators read where they stand, the next operand right after them
      {L"2+3*4", Int(2) + Int(3) + Int(4) + "0C 02 0C 00 "},
      {L"1<<(1+2)", Int(1) + Int(1) + Int(2) + "0C 00 0C 0B "},
      {L"7 mod(2)", Int(7) + Int(2) + "0C 04 "},
      // comma: the left value is dropped
      {L"1, 2", Int(1) + "01 " + Int(2)},
  };
  for (const auto& row : rows) {
    Module m;
    const Compiled r = m.Run(row.text);
    EXPECT_EQ(r.message, "");
    EXPECT_EQ(Hex(r.code), row.bytes);
  }
}

// Each primary form is told by its first character: a word goes straight to the word reader,
// so every other form's first character must still reach its own reader.
TEST(ExpressionParser, EachPrimaryFormIsToldByItsFirstCharacter) {
  const struct {
    const wchar_t* text;
    std::uint32_t options;
    const wchar_t* same;  // compiles as this, without the options
  } rows[] = {
      {L".5", 0, L"0.5"},
      {L"+7", 0, L"7"},
      {L"L\"ab\"", BVSCompiler::kCStyleNumber, L"\"ab\""},
      {L"L'ab'", BVSCompiler::kCStyleNumber, L"'ab'"},
      {L"Lx", BVSCompiler::kCStyleNumber, L"Lx"},
      {L"(1)", 0, L"1"},
  };
  for (const auto& row : rows) {
    Module m;
    m.c.Options |= row.options;
    const Compiled r = m.Run(row.text);
    Module plain;
    const Compiled expected = plain.Run(row.same);
    EXPECT_EQ(r.message, expected.message) << NameToUTF8(row.text);
    EXPECT_EQ(Hex(r.code), Hex(expected.code)) << NameToUTF8(row.text);
    EXPECT_EQ(r.stopped, std::wcslen(row.text)) << NameToUTF8(row.text);
  }
}

TEST(ExpressionParser, ConditionalGroupsToTheLeft) {
  Module m;
  const Compiled r = m.Run(L"1 ? 0 : 5 ? 7 : 9");
  ASSERT_EQ(r.message, "");
  // (1 ? 0 : 5) ? 7 : 9: the first part's jump skips only the 5, not the second conditional.
  const std::string expected = Int(1) + "07 00 0C 00 00 00 " + Int(0) + "06 07 00 00 00 " + Int(5) +
                               "07 00 0C 00 00 00 " + Int(7) + "06 07 00 00 00 " + Int(9);
  EXPECT_EQ(Hex(r.code), expected);
}

TEST(ExpressionParser, ShortCircuitKeepsTheLeftBooleanWhenItJumps) {
  const struct {
    const wchar_t* text;
    const char* flags;
  } rows[] = {{L"0 land 1", "02 "}, {L"0 && 1", "02 "}, {L"1 lor 0", "03 "}, {L"1 || 0", "03 "}};
  for (const auto& row : rows) {
    Module m;
    const Compiled r = m.Run(row.text);
    ASSERT_EQ(r.message, "");
    // Load, boolean, CJump with the keep bit, over the right side's Load and boolean (9 bytes).
    EXPECT_EQ(Hex(r.code).substr(3 * 7, 3 * 8), std::string("10 01 07 ") + row.flags + "09 00 00 00 ");
    EXPECT_EQ(Hex(r.code).size(), 3u * (7 + 2 + 6 + 7 + 2));
    EXPECT_EQ(r.operand.Flags, 0u);
    EXPECT_EQ(RangeOf(r.operand), BVSInteger::kBoolean);
  }
}

TEST(ExpressionParser, ErrorsAndWhereTheStreamStops) {
  const struct {
    const wchar_t* text;
    const wchar_t* terminators;
    const char* message;
    std::uint32_t stopped;
  } rows[] = {
      {L"1 b", nullptr, "「b」は有効な演算子ではありません。", 1},
      {L")", L")", "式の解析中に ')' 記号を発見しました", 1},
      {L"   ", nullptr, "式の解析中に行末に到達しました。", 3},
      {L"(1 + 2", nullptr, "'(' に対応する ')' が見つかりません。", 6},
      {L"{1, 2", nullptr, "'{' に対応する '}' が見つかりません。", 5},
      {L"1 ? 2", nullptr, "'?' に対応する ':' が見つかりません", 5},
      {L"x + 1", nullptr, "定義されていない変数名 'x' が指定されています。", 2},
      {L"{1, 2} + 1", nullptr, "配列への不正な演算子です。", 8},
      {L"1 : 2", nullptr, "不正な演算子です。", 3},
      // Prefix words after an operand: a unary operator other than ++ and --, and "new".
      {L"1 not", nullptr, "不正な後置単項演算子です。", 5},
      {L"1 new", nullptr, "不正な演算子です。", 5},
      {L". 1", nullptr, "単項演算子で内部エラーが発生しました。", 1},
      {L"->x", nullptr, "単項演算子で内部エラーが発生しました。", 2},
  };
  for (const auto& row : rows) {
    Module m;
    const Compiled r = m.Run(row.text, row.terminators);
    EXPECT_EQ(r.message, row.message);
    EXPECT_EQ(r.stopped, row.stopped) << r.message;
  }
}

TEST(ExpressionParser, IntegerLiteralsTakeTheNarrowestRange) {
  const struct {
    const wchar_t* text;
    std::int64_t range;
  } rows[] = {
      {L"0", BVSInteger::kBoolean},    {L"-1", BVSInteger::kBoolean},         {L"100", BVSInteger::kInt8},
      {L"128", BVSInteger::kUInt8},    {L"-200", BVSInteger::kInt16},         {L"65535", BVSInteger::kUInt16},
      {L"-70000", BVSInteger::kInt32}, {L"4294967295", BVSInteger::kUInt32}, {L"4294967296", BVSInteger::kFull},
      {L"-3000000000", BVSInteger::kFull},
  };
  for (const auto& row : rows) {
    Module m(true);
    const Compiled r = m.Run(row.text);
    ASSERT_EQ(r.message, "");
    EXPECT_EQ(r.operand.Flags, BVSTypeInfo::kConstant);
    EXPECT_EQ(RangeOf(r.operand), row.range);
    EXPECT_TRUE(r.code.empty()) << "naked literals wait for their consumer";
  }
}

TEST(ExpressionParser, SingleQuotesAsCharacterCodes) {
  const struct {
    const wchar_t* text;
    std::int64_t value;
  } rows[] = {{L"'AB'", 0x410042}, {L"'ABCDE'", 0x0041004200430044LL}, {L"''", 0}};
  for (const auto& row : rows) {
    Module m(true);
    m.c.Options |= BVSCompiler::kCharacterCodeBySingleQuote;
    const Compiled r = m.Run(row.text);
    ASSERT_EQ(r.message, "");
    EXPECT_EQ(static_cast<BVSInteger*>(r.operand.TypeObject)->GetValue(), row.value);
    EXPECT_EQ(RangeOf(r.operand), BVSInteger::kUInt16);
  }
}

TEST(ExpressionParser, ArrayLiteralsAreTypedOnlyWhenAllElementsAgree) {
  const struct {
    const wchar_t* text;
    bool typed;
  } rows[] = {{L"{}", false}, {L"{1, 2}", true}, {L"{1, \"a\"}", false}};
  for (const auto& row : rows) {
    Module m;
    const Compiled r = m.Run(row.text);
    ASSERT_EQ(r.message, "");
    ASSERT_EQ(r.operand.TypeObject->GetKind(), BVSKind::kArray);
    EXPECT_EQ(static_cast<BVSArray*>(r.operand.TypeObject)->GetTemplate() != nullptr, row.typed);
  }
  Module m;
  EXPECT_EQ(Hex(m.Run(L"{7}").code), "02 00 02 " + Int(7) + "0C 00 ");
}

TEST(ExpressionParser, TypedContainersHaveNoValueComparison) {
  for (const auto* text : {L"{1, 2} == {3, 4}", L"{1, 2} < 3", L"{1, 2} != {1, 2}"}) {
    Module m;
    EXPECT_EQ(m.Run(text).message, "不正な比較演算子です。") << text;
  }
  // The same object or not is still asked of them.
  Module m;
  m.c.WarningLevel = 0;
  EXPECT_EQ(m.Run(L"{1, 2} === {1, 2}").message, "");
}

// A value with no class behind it is compared by the context at run time: object mode writes
// only Compare, which naked code has no way to do.
TEST(ExpressionParser, ComparisonWithoutClassInformation) {
  Module object;
  const Compiled r = object.Run(L"[\"name\"] < 1");
  ASSERT_EQ(r.message, "");
  const std::string bytes = Hex(r.code);
  EXPECT_EQ(bytes.substr(bytes.size() - 6), "0E 02 ");
  EXPECT_EQ(bytes.find("0E "), bytes.size() - 6) << "Compare is written once";
  EXPECT_EQ(RangeOf(r.operand), BVSInteger::kBoolean);

  Module naked(true);
  const BVSTypeInfo dynamic(0, new BVSReference());
  const BVSTypeInfo one(BVSTypeInfo::kConstant, new BVSInteger(1, BVSInteger::kFull));
  BVSTypeInfo result;
  const std::uint32_t before = naked.c.Output->GetCodeLength();
  EXPECT_STREQ(naked.c.CompileComparison(result, dynamic, one, 2), "naked モードでクラス情報の無い比較です");
  EXPECT_EQ(naked.c.Output->GetCodeLength(), before);
}

TEST(ExpressionParser, NakedModeRefusesDynamicFormsBeforeWriting) {
  for (const auto* text : {L"[1]", L"{1}"}) {
    Module m(true);
    const Compiled r = m.Run(text);
    EXPECT_NE(r.message, "");
    EXPECT_TRUE(r.code.empty());
  }
  Module m(true);
  EXPECT_EQ(m.Run(L"[1]").message, "naked モードで動的変数参照はサポートされません");
  EXPECT_EQ(m.Run(L"{1}").message, "naked モードで配列即値はサポートされません");
}

TEST(ExpressionParser, DynamicReferenceIndexesTheElementStorage) {
  Module m;
  const Compiled r = m.Run(L"[\"name\"]");
  ASSERT_EQ(r.message, "");
  const std::string bytes = Hex(r.code);
  EXPECT_EQ(bytes.substr(0, 9), "02 05 01 ");
  EXPECT_EQ(bytes.substr(bytes.size() - 3), "0B ");
  ASSERT_EQ(r.operand.TypeObject->GetKind(), BVSKind::kReference);
  EXPECT_EQ(static_cast<BVSReference*>(r.operand.TypeObject)->GetTarget(), nullptr);
}

TEST(ExpressionParser, ConditionalTypesThatDiffer) {
  Module object;
  object.c.WarningLevel = 1;
  const Compiled r = object.Run(L"true ? 1 : 2.0");
  ASSERT_EQ(r.message, "");
  ASSERT_EQ(object.c.warnings.size(), 1u);
  EXPECT_EQ(object.c.warnings[0].message, " ? : 演算子で型が一致しません");
  EXPECT_EQ(r.operand.TypeObject->GetKind(), BVSKind::kReference);

  // Same kind, other range: the first part's type.
  Module ranges;
  const Compiled same = ranges.Run(L"true ? 1 : 300");
  ASSERT_EQ(same.message, "");
  EXPECT_EQ(RangeOf(same.operand), BVSInteger::kInt8);
  EXPECT_TRUE(ranges.c.warnings.empty());
}

TEST(ExpressionParser, NakedConditionalSharesOneRegister) {
  Module m(true);
  const Compiled r = m.Run(L"1 ? 2 : 3");
  ASSERT_EQ(r.message, "");
  EXPECT_EQ(OperandLocation::ValueRegister(r.operand), 16);
  EXPECT_EQ(m.c.TempRegisterCount, 1);
  EXPECT_EQ(m.Run(L"1 ? 2 : 3.5").message, " ? : 演算子で型が一致しません");
}

TEST(ExpressionParser, IdentityComparisonOfConstantsWarnsAndCompiles) {
  Module m;
  m.c.WarningLevel = 1;
  const Compiled r = m.Run(L"1 === 2");
  ASSERT_EQ(r.message, "");
  EXPECT_EQ(m.c.warnings.size(), 1u);
  EXPECT_EQ(Hex(r.code), Int(1) + Int(2) + "0E 07 ");
  EXPECT_EQ(RangeOf(r.operand), BVSInteger::kBoolean);
  // At warning level 0 the same comparison is not remarked on.
  Module quiet;
  quiet.c.WarningLevel = 0;
  EXPECT_EQ(quiet.Run(L"1 === 2").message, "");
  EXPECT_TRUE(quiet.c.warnings.empty());
}

TEST(ExpressionParser, AVoidOperandHasNoValueComparison) {
  Module m;
  const BVSTypeInfo one(BVSTypeInfo::kConstant, new BVSInteger(1, BVSInteger::kFull));
  BVSTypeInfo result;
  EXPECT_STREQ(m.c.CompileComparison(result, BVSTypeInfo(), one, 1), "不正な比較演算子です。");
  EXPECT_STREQ(m.c.CompileComparison(result, one, BVSTypeInfo(), 2), "不正な比較演算子です。");
}

TEST(ExpressionParser, ComputedValuesAreNoLongerConstants) {
  Module m;
  const Compiled r = m.Run(L"2 + 3");
  ASSERT_EQ(r.message, "");
  EXPECT_EQ(r.operand.Flags & BVSTypeInfo::kConstant, 0u);
  const Compiled mixed = m.Run(L"2 + 0.5");
  EXPECT_EQ(mixed.operand.TypeObject->GetKind(), BVSKind::kReal);
}

TEST(ExpressionParser, DeepNestingStopsWithAMessage) {
  std::wstring text(400, L'(');
  text += L"1";
  text += std::wstring(400, L')');
  Module m;
  EXPECT_EQ(m.Run(text.c_str()).message, BVSCompiler::kNestingTooDeep);
}

TEST(ExpressionParser, ConstantWords) {
  Module m;
  const Compiled t = m.Run(L"true");
  ASSERT_EQ(t.message, "");
  EXPECT_EQ(static_cast<BVSInteger*>(t.operand.TypeObject)->GetValue(), -1);
  EXPECT_EQ(RangeOf(t.operand), BVSInteger::kBoolean);
  const Compiled n = m.Run(L"null");
  ASSERT_EQ(n.message, "");
  EXPECT_EQ(n.operand.TypeObject->GetKind(), BVSKind::kReference);
  // They are constants of the compiler: an index after one is taken while compiling.
  EXPECT_EQ(m.Run(L"false[0]").message, "定数式の参照している配列要素がありません。");
}

// A named constant is looked up before a function macro of the same name: the name is the
// constant, and the macro is expanded only where no constant answers.
TEST(ExpressionParser, ANamedConstantComesBeforeAFunctionMacro) {
  Module m;
  m.c.Compile(L"@Macro F(a)\n@ExitMacro 9\n@EndMacro\n@Macro G(a)\n@ExitMacro 8\n@EndMacro");
  ASSERT_TRUE(m.c.errors.empty()) << m.c.FirstError();
  m.c.Define(L"F", 5);
  Module direct;
  const Compiled constant = m.Run(L"F + 1");
  EXPECT_EQ(constant.message, "");
  EXPECT_EQ(Hex(constant.code), Hex(direct.Run(L"5 + 1").code));
  const Compiled macro = m.Run(L"G(1) + 1");
  EXPECT_EQ(macro.message, "");
  EXPECT_EQ(Hex(macro.code), Hex(direct.Run(L"8 + 1").code));
}

// What a function macro gives is a constant like a named one: an index after it selects the
// element while compiling.
// A call that gives no value cannot be an element of an array literal nor the index of a
// dynamic reference.
TEST(ExpressionParser, AVoidValueIsNoElementAndNoIndex) {
  const struct {
    const wchar_t* text;
    const char* message;
  } rows[] = {
      {L"{ 1, Nothing() }", "不正な void データ処理です。"},
      {L"[Nothing()]", "void データでの間接参照です。"},
  };
  for (const auto& row : rows) {
    Module m;
    m.c.Compile(L"Function void Nothing( )\nEndFunc");
    ASSERT_TRUE(m.c.errors.empty()) << m.c.FirstError();
    EXPECT_EQ(m.Run(row.text).message, row.message) << NameToUTF8(row.text);
  }
}

TEST(ExpressionParser, AFunctionMacroValueIsIndexedAsAConstant) {
  const struct {
    const wchar_t* text;
    const char* message;
    const wchar_t* same;
  } rows[] = {
      {L"Pair()[1] + 1", "", L"20 + 1"},
      {L"Pair()[0][0]", "定数式の参照している配列要素がありません。", nullptr},
      {L"Pair()[1", "']' 閉じ括弧がありません。", nullptr},
  };
  for (const auto& row : rows) {
    Module m;
    m.c.Compile(L"@Macro Pair()\n@ExitMacro { 10, 20 }\n@EndMacro");
    ASSERT_TRUE(m.c.errors.empty()) << m.c.FirstError();
    const Compiled c = m.Run(row.text);
    EXPECT_EQ(c.message, row.message) << NameToUTF8(row.text);
    if (row.same != nullptr) {
      Module direct;
      EXPECT_EQ(Hex(c.code), Hex(direct.Run(row.same).code)) << NameToUTF8(row.text);
    }
  }
}

// "@Compile( text )" compiles the constant text as an expression in its place: the same code
// as the text written there.
TEST(ExpressionParser, CompileWordCompilesItsText) {
  struct Row {
    const wchar_t* source;
    const char* message;
    const wchar_t* same;  // the expression it compiles like, when it succeeds
  } rows[] = {
      {L"@Compile( \"40 + 2\" )", "", L"40 + 2"},
      {L"@( \"7\" ) * 2", "", L"7 * 2"},
      {L"@Compile( \"  \" )", "", L"0"},
      {L"@Compile \"1\"", "@compile マクロ関数に引数がありません。", nullptr},
      {L"@Compile( 5 )", "@compile マクロ関数の引数が文字列型でありません。", nullptr},
      {L"@Compile( \"1\" ", "@compile マクロ関数の引数が ')' 括弧で閉じられていません。", nullptr},
  };
  for (const Row& row : rows) {
    Module m;
    const Compiled c = m.Run(row.source);
    EXPECT_EQ(c.message, row.message) << NameToUTF8(row.source);
    if (row.same != nullptr) {
      Module direct;
      EXPECT_EQ(Hex(c.code), Hex(direct.Run(row.same).code)) << NameToUTF8(row.source);
    }
  }
}
