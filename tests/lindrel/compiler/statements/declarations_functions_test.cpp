// Prototype, Function and EndFunc: declarations checked against definitions, the function
// nest, and the return supplied at the end of a body.
#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#include "lindrel/compiler/text/name_text.h"
#include "lindrel/runtime/types/bvs_prototype_info.h"
#include "tests/lindrel/compiler/statements/declarations_support.h"
#include "tests/lindrel/compiler/support/code_bytes.h"

using compilertest::Code;
using compilertest::Hex;
using compilertest::Module;

namespace {

std::string Tail(const BVSExecutionImageCompiler& out, std::size_t n) {
  std::vector<std::uint8_t> code = Code(out);
  if (code.size() > n) code.erase(code.begin(), code.end() - static_cast<std::ptrdiff_t>(n));
  return Hex(code);
}

}  // namespace

TEST(FunctionStatements, ObjectFormBodyOpensAndClosesItsNest) {
  Module m;
  ASSERT_EQ(m.Statement(L"Function void f( Integer a, String s )"), "");
  EXPECT_EQ(m.c.CurrentBlock, 26);
  ASSERT_NE(m.c.ObjectFunctions.FindValue(L"f"), nullptr);
  ASSERT_NE(m.c.ModuleCode.FindFunction(L"f"), nullptr);
  ASSERT_EQ(m.Statement(L"EndFunc"), "");
  EXPECT_EQ(m.c.CurrentBlock, -1);
  // No result: legacy return 18 with the byte 0.
  EXPECT_EQ(Tail(m.c.ModuleCode, 2), "12 00 ");
  const FunctionEntry* entry = m.c.ModuleCode.FindFunction(L"f");
  EXPECT_EQ(entry->entry.address + entry->entry.size, m.c.ModuleCode.GetCodeLength());
}

TEST(FunctionStatements, ResultsWithoutReturn) {
  Module m;
  m.c.Options &= ~BVSCompiler::kStrictType;
  ASSERT_EQ(m.Errors(L"Function Reference r()\nEndFunc"), std::vector<std::string>{});
  // A pure reference returns the integer 0 with legacy 9.
  EXPECT_EQ(Tail(m.c.ModuleCode, 2), "09 00 ");

  Module strict;
  EXPECT_EQ(strict.Errors(L"Function Reference r()\nEndFunc\nEndFunc"),
            (std::vector<std::string>{"関数の終端に Return 文が見つかりません。",
                                      "EndFunc 文が Function 文と対応していません。"}));
  Module integer;
  EXPECT_EQ(integer.Statement(L"Function Integer g()\nEndFunc"), "関数の終端に Return 文が見つかりません。");
  EXPECT_EQ(integer.c.CurrentBlock, -1);
  // Only a pure reference may fall off its end, whatever the options.
  Module loose;
  loose.c.Options &= ~BVSCompiler::kStrictType;
  EXPECT_EQ(loose.Statement(L"Function Integer g()\nEndFunc"), "関数の終端に Return 文が見つかりません。");
}

TEST(FunctionStatements, NakedBodyPatchesItsFrameAndReturns) {
  Module m;
  // Two locals whose addresses are handed on, so their slots hold them: locals kept in
  // registers all through would leave the frame no room.
  ASSERT_EQ(m.Errors(L"Function void g( Integer * v ) naked\nEndFunc\n"
                     L"Function void f( Integer a ) naked\nVariable Integer x, y\ng( & x )\ng( & y )\nEndFunc"),
            std::vector<std::string>{});
  // A naked top-level function is entered under "naked " + its name.
  const FunctionEntry* entry = m.c.ModuleCode.FindFunction(L"naked f");
  ASSERT_NE(entry, nullptr);
  EXPECT_NE(entry->entry.flags & 0x20u, 0u);
  // The prologue's add.sp (9A and 32 bits) takes the two locals: -16.
  const std::vector<std::uint8_t> code = Code(m.c.ModuleCode);
  bool found = false;
  for (std::size_t i = entry->entry.address; i + 5 <= code.size(); ++i) {
    if (code[i] == 0x9A && code[i + 1] == 0xF0 && code[i + 2] == 0xFF && code[i + 3] == 0xFF && code[i + 4] == 0xFF) {
      found = true;
    }
  }
  EXPECT_TRUE(found) << Hex(code);
  EXPECT_EQ(m.c.NakedMode, 0);
}

TEST(FunctionStatements, DeclarationsAndDefinitionsAgree) {
  const struct {
    const wchar_t* text;
    std::vector<std::string> errors;
  } cases[] = {
      {L"Prototype Integer f()\nPrototype Integer f()", {"既に同名の関数が定義されています。"}},
      // Naked and object-form functions live in separate tables.
      {L"Prototype Integer f()\nPrototype Integer f() naked", {}},
      {L"Prototype Integer f() const\nFunction Integer f()", {"関数のプロトタイプが宣言と異なります。"}},
      {L"Prototype void f( Integer a )\nFunction void f( Integer b )\nEndFunc", {}},
      {L"Prototype Integer A::f()", {"メンバ関数を宣言する場合は Class 構文ブロック内でなければなりません。"}},
      // A scoped name in a class block must name that class or one around it.
      {L"Class A\nPrototype Integer B::f()\nEndClass", {"メンバ関数を宣言する場合は Class 構文ブロック内でなければなりません。"}},
      // One that names a block around the class is taken as the member's own name.
      {L"Namespace N\nClass A\nPublic\nPrototype Integer N::f()\nEndClass\nEndNamespace\n"
       L"Function Integer N::A::f()\nReturn 3\nEndFunc",
       {}},
      {L"Prototype Integer f( Integer a, ... )", {"可変長引数が定義されています。"}},
      // Only a native class declares variable arguments; its body is refused for them first.
      {L"Class Native N\nPrototype Integer f( Integer a, ... )\nEndClass\nFunction Integer N::f( Integer a )",
       {"関数修飾子が一致しません。"}},
      {L"Class Native N\nPrototype Integer f()\nEndClass\nFunction Integer N::f()", {"Native クラスのメンバ関数を実装しようとしています。"}},
      {L"Function f()\nFunction g()", {"関数が関数内に記述されています"}},
      {L"Function Nowhere::f()", {"Nowhere は定義されていないクラス名です。"}},
      {L"EndFunc", {"EndFunc 文が Function 文と対応していません。"}},
      {L"Prototype void f( Integer a )\nFunction void f()", {"関数のプロトタイプが宣言と異なります。"}},
      // An exception a call may raise must be caught or named in the function's own list.
      {L"Class E\nEndClass\nPrototype void g() naked throw( E )\nFunction void f() naked\ng()\nEndFunc",
       {"例外 'E' は処理されません"}},
      {L"Class E\nEndClass\nPrototype void g() naked throw( E )\nFunction void f() naked throw( E )\ng()\nEndFunc", {}},
  };
  for (const auto& c : cases) {
    Module m;
    m.c.WarningLevel = 0;
    EXPECT_EQ(m.Errors(c.text), c.errors) << std::string(c.text, c.text + std::wcslen(c.text));
  }
}

TEST(FunctionStatements, MemberBodiesThatDepartFromTheirClassWarn) {
  const struct {
    const wchar_t* text;
    std::string warning;
  } cases[] = {
      {L"Class A\nEndClass\nFunction void A::g()\nEndFunc", "定義されていないメンバ関数です。"},
      {L"Class Naked A\nFunction void ~A()\nReturn\nEndFunc\nEndClass", "naked クラスのデストラクタが途中で return されています"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compilertest::WarnsWithoutErrors(c.text, c.warning), "") << std::string(c.text, c.text + std::wcslen(c.text));
  }
  Module declared;
  ASSERT_EQ(declared.Errors(L"Class Naked A\nPrototype void g()\nEndClass\nFunction void A::g()\nEndFunc\n"
                            L"Class Naked B\nFunction void ~B()\nEndFunc\nEndClass"),
            std::vector<std::string>{});
  EXPECT_TRUE(declared.c.warnings.empty());
}

TEST(FunctionStatements, StaticFunctionIsFilePrivate) {
  Module m;
  ASSERT_EQ(m.Statement(L"Function void s() static"), "");
  ASSERT_NE(m.c.ObjectFunctions.FindValue(L"s"), nullptr);
  EXPECT_EQ(m.c.ObjectFunctions.FindValue(L"s")->FullName, L"<test>::s");
  EXPECT_NE(m.c.ModuleCode.FindFunction(L"<test>::s"), nullptr);
}

TEST(FunctionStatements, UndefinedLabelIsReportedOnceAndTheBodyStillCloses) {
  Module m;
  EXPECT_EQ(m.Errors(L"Function void f()\nGoto nowhere\nGoto nowhere\nEndFunc"),
            std::vector<std::string>{"ラベル 'nowhere' は定義されていないラベルです。"});
  EXPECT_EQ(m.c.CurrentBlock, -1);
  // A label region still open at EndFunc closes with the function.
  Module region;
  EXPECT_EQ(region.Errors(L"Function void f() naked\nLabel here\nInteger x\nEndFunc"), std::vector<std::string>{});
  EXPECT_EQ(region.c.ControlNests.GetLength(), 0u);
}

namespace {

// What a call and the body read from a function's table entry, as one text.
std::string EntryText(const BVSPrototypeInfo& p) {
  EWideString declaration;
  p.GetDeclarationText(declaration);
  std::string out = NameToUTF8(declaration.GetText()) + " | " + NameToUTF8(p.FullName.GetText()) + " | " +
                    std::to_string(p.Flags) + " " + std::to_string(p.ResultType.Flags);
  for (std::uint32_t i = 0; i < p.ArgumentTypes.GetLength(); ++i) {
    const BVSTypeInfo* type = p.ArgumentTypes.GetAt(i);
    EWideString text;
    if (type != nullptr) type->GetTypeText(text);
    out += " | " + NameToUTF8(text.GetText()) + " " + std::to_string(type != nullptr ? type->Flags : 0u);
  }
  for (const EWideString* name : p.ArgumentNames) out += " name " + NameToUTF8(name != nullptr ? name->GetText() : L"-");
  for (std::uint32_t i = 0; i < p.DefaultValues.GetLength(); ++i) {
    const BVSObject* value = p.DefaultValues.GetAt(i);
    out += value != nullptr ? " default " + std::to_string(static_cast<int>(value->GetKind())) : " default -";
  }
  for (const EWideString* name : p.ThrowList) out += " throws " + NameToUTF8(name->GetText());
  return out;
}

}  // namespace

// A function defined without a declaration enters its own head into the table: the entry
// must be the one a Prototype statement of the same head makes, defaults and names included,
// and its body must read its parameters by those names.
TEST(FunctionStatements, ADefinitionWithoutDeclarationEntersTheSameHeadAsAPrototype) {
  const wchar_t* heads[] = {
      L"void f( )",
      L"void f( Integer a, String s )",
      L"void f( Integer a, Integer b := 3, String s := \"x\" )",
      L"Integer f( Integer a := 1, Real r ) throw( )",
      L"void f( Integer a ) naked",
      L"void f( Integer a ) static",
  };
  for (const wchar_t* head : heads) {
    const std::string what = NameToUTF8(head);
    Module declared;
    declared.c.WarningLevel = 0;
    ASSERT_EQ(declared.Statement((std::wstring(L"Prototype ") + head).c_str()), "") << what;
    Module defined;
    defined.c.WarningLevel = 0;
    ASSERT_EQ(defined.Statement((std::wstring(L"Function ") + head).c_str()), "") << what;
    const bool naked = std::wcsstr(head, L"naked") != nullptr;
    const BVSPrototypeInfo* a = (naked ? declared.c.NakedFunctions : declared.c.ObjectFunctions).FindValue(L"f");
    const BVSPrototypeInfo* b = (naked ? defined.c.NakedFunctions : defined.c.ObjectFunctions).FindValue(L"f");
    ASSERT_NE(a, nullptr) << what;
    ASSERT_NE(b, nullptr) << what;
    EXPECT_EQ(EntryText(*b), EntryText(*a)) << what;
    // The body's parameters are its locals under the entry's names.
    const BVSCompiler::EControlNest* function = defined.c.InnermostNest();
    ASSERT_NE(function, nullptr) << what;
    for (const EWideString* name : b->ArgumentNames) EXPECT_GE(function->LocalNames.FindTag(name->GetText()), 0) << what;
  }
  Module body;
  ASSERT_EQ(body.Errors(L"Function Integer f( Integer a, Integer b := 3 )\nReturn a + b\nEndFunc"), std::vector<std::string>{});
}
