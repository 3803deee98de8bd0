// Enumerator, enumerator lines and EndEnum: values and the counter, base types, the class
// made for the enumeration, and the refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lindrel/runtime/types/bvs_class_info.h"
#include "tests/lindrel/compiler/statements/declarations_support.h"

using compilertest::Module;

namespace {

// A module whose image has the native classes an enumeration can be based on.
struct EnumModule : Module {
  EnumModule() {
    for (const wchar_t* name : {L"Integer", L"Real", L"String"}) {
      auto* info = new BVSClassInfo;
      info->SetName(name);
      info->SetFullName(name);
      info->Flags = BVSClassInfo::kNative;
      image.AddClassInfo(info);
    }
  }
  std::int32_t OperatorCount(const wchar_t* enumeration) {
    std::int32_t n = 0;
    for (const BVSClassInfo::MemberFunction* f : image.FindClassInfo(enumeration)->MemberFunctions) {
      if (f != nullptr && f->Name == L"operator :=") ++n;
    }
    return n;
  }
};

}  // namespace

TEST(EnumeratorStatement, IntegerBaseCountsOnFromTheLastValue) {
  EnumModule m;
  ASSERT_EQ(m.Errors(L"Enumerator Color <Integer>\nRed, Green := 5, Blue\nEndEnum"), std::vector<std::string>{});
  EXPECT_EQ(m.c.IntegerSymbol(L"Red"), 0);
  EXPECT_EQ(m.c.IntegerSymbol(L"Green"), 5);
  EXPECT_EQ(m.c.IntegerSymbol(L"Blue"), 6);
  BVSClassInfo* color = m.image.FindClassInfo(L"Color");
  ASSERT_NE(color, nullptr);
  EXPECT_EQ(color->Flags, 0x90000000u);
  EXPECT_GE(color->MemberNames.FindTag(L"Blue"), 0);
  EXPECT_EQ(m.OperatorCount(L"Color"), 0);
  EXPECT_EQ(m.c.CurrentBlock, -1);
}

TEST(EnumeratorStatement, WithoutBaseTypeValuesMustBeGiven) {
  EnumModule m;
  ASSERT_EQ(m.Errors(L"Enumerator Mode\nA := 1, B := \"b\"\nEndEnum"), std::vector<std::string>{});
  EXPECT_EQ(m.OperatorCount(L"Mode"), 3);

  EnumModule omitted;
  EXPECT_EQ(omitted.Errors(L"Enumerator E\nA\nB, C\nEndEnum"),
            (std::vector<std::string>{"整数でない列挙子の値が省略されています", "整数でない列挙子の値が省略されています"}));
  EXPECT_EQ(omitted.c.IntegerSymbol(L"B"), 0);
}

// With the whole trailer the block's scope is the enclosing one, yet its lines still define the
// enumerators of the class the statement made.
TEST(EnumeratorStatement, TheWholeTrailerKeepsTheLinesOnTheirEnumeration) {
  EnumModule m;
  ASSERT_EQ(m.Errors(L"Enumerator Side <Integer> As C Namespace\nLeft, Right := 4, Up\nEndEnum"),
            std::vector<std::string>{});
  EXPECT_EQ(m.c.IntegerSymbol(L"Left"), 0);
  EXPECT_EQ(m.c.IntegerSymbol(L"Up"), 5);
  BVSClassInfo* side = m.image.FindClassInfo(L"Side");
  ASSERT_NE(side, nullptr);
  EXPECT_GE(side->MemberNames.FindTag(L"Up"), 0);
}

TEST(EnumeratorStatement, Refusals) {
  const struct {
    const wchar_t* text;
    std::vector<std::string> errors;
  } cases[] = {
      {L"Enumerator R <Real>\nA, B := 1.5\nEndEnum", {"列挙子の型が一致しません"}},
      {L"Enumerator E As C\nEndEnum", {"列挙型構文が不正です"}},
      {L"Enumerator E Of\nEndEnum", {"Of は不正な書式です"}},
      {L"Enumerator E <Array>\nEndEnum", {"列挙子型に指定することのできない型が指定されています", "EndEnum 文が Enumerator 文と対応していません。"}},
      {L"Enumerator E <Integer\nEndEnum", {"列挙子型が '>' で閉じられていません", "EndEnum 文が Enumerator 文と対応していません。"}},
      {L"Enumerator E <Integer>\nA B\nEndEnum", {"列挙子が , で区切られていません"}},
      {L"Enumerator E <Integer>\nA\nEndEnum\nEnumerator E <Integer>", {"既に定義されている列挙型を再定義しようとしています。"}},
      {L"Enumerator E <Integer>\nRed\nEndEnum\nEnumerator F <Integer>\nRed\nEndEnum", {"列挙子 'Red' は既に定義されています。"}},
      {L"EndEnum", {"EndEnum 文が Enumerator 文と対応していません。"}},
      {L"Enumerator E <Bogus>\nEndEnum", {"列挙子型の指定が不正です", "EndEnum 文が Enumerator 文と対応していません。"}},
      {L"Enumerator E\nA B\nEndEnum", {"列挙子の値を := で結び付けてください。"}},
      {L"Enumerator E\nA := null\nEndEnum", {"列挙子に使用できない型が記述されています"}},
  };
  for (const auto& c : cases) {
    EnumModule m;
    EXPECT_EQ(m.Errors(c.text), c.errors) << std::string(c.text, c.text + std::wcslen(c.text));
  }
}

TEST(EnumeratorStatement, AnEqualsSignWarnsAndStillDefines) {
  EnumModule m;
  EXPECT_EQ(m.Errors(L"Enumerator E\nA = 1\nEndEnum"), std::vector<std::string>{});
  EXPECT_TRUE(m.Warned("列挙子の定義に = が使われています。:= を使用してください（推奨）。"));
  EXPECT_EQ(m.c.IntegerSymbol(L"A"), 1);
}
