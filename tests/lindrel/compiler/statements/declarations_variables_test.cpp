// The Variable statement: storage chosen from modifiers and the open block, globals with
// constant initial values, file-private statics, locals with their creation and
// initialisation code, and the refusals.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "lindrel/runtime/globals/bvs_global.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "tests/lindrel/compiler/statements/declarations_support.h"
#include "tests/lindrel/compiler/support/code_bytes.h"
#include "tests/lindrel/compiler/support/whole_program.h"

using compilertest::Code;
using compilertest::Hex;
using compilertest::Module;

TEST(VariableStatement, GlobalsTakeConstantInitialValues) {
  Module m;
  ASSERT_EQ(m.Errors(L"Variable Integer a, b := 1 + 2, c\nString s := \"x\""), std::vector<std::string>{});
  BVSGlobal& globals = m.c.ModuleCode.GetGlobalPrototypes();
  std::int32_t index = -1;
  ASSERT_EQ(globals.ResolveElementName(&index, L"b"), nullptr);
  std::int64_t value = 0;
  ASSERT_EQ(globals.GetElementAt(index)->ToInteger(&value), nullptr);
  EXPECT_EQ(value, 3);
  for (const wchar_t* name : {L"a", L"c", L"s"}) EXPECT_EQ(globals.ResolveElementName(&index, name), nullptr);
}

TEST(VariableStatement, FileLevelStaticIsFilePrivate) {
  Module m;
  ASSERT_EQ(m.Statement(L"Variable static Integer n"), "");
  EXPECT_TRUE(m.Warned("グローバルな変数に static 修飾されています"));
  const EWideString* alias = m.c.NameAliases.FindValue(L"n");
  ASSERT_NE(alias, nullptr);
  EXPECT_EQ(*alias, L"<test>::n");
  std::int32_t index = -1;
  EXPECT_EQ(m.c.ModuleCode.GetGlobalPrototypes().ResolveElementName(&index, L"<test>::n"), nullptr);
}

TEST(VariableStatement, Refusals) {
  const struct {
    const wchar_t* text;
    std::string error;
  } cases[] = {
      {L"Variable Integer a(1)", "変数が , 記号で区切られていません。"},
      {L"Variable Integer a b", "変数が , 記号で区切られていません。"},
      {L"Variable Integer 1a", "変数名に不正な文字が使われています。"},
      {L"Variable Integer a\nVariable Integer a", "大域変数 'a' は既に定義されています。"},
      {L"Function void f()\nInteger x\nInteger x", "局所変数 'x' は既に定義されています。"},
      {L"Variable Integer Nowhere::x", "Nowhere は無効な名前空間の指定です"},
      {L"Variable Integer a := f()", "objected モードで初期値式が指定されています"},
      {L"Function void f()\nInteger x( 1 )", "クラス情報の無いオブジェクトの構築関数を呼び出そうとしています。"},
      {L"Function void f()\nSwitch 1\nInteger x", "Switch ブロック内で変数を生成しようとしています"},
      {L"Variable void x", "void 変数を定義しようとしています。"},
      {L"Class S\nPrototype void f() abstract\nEndClass\nVariable S s", "抽象クラスを生成しようとしています。"},
      {L"Function void f()\nGoto L\nInteger x", "局所名前空間の中で Goto 文の後に局所変数が定義されています。"},
      // Only a type that builds an object of its own takes constructor arguments.
      {L"Function void f()\nInteger* p( 1 )", "変数が , 記号で区切られていません。"},
      {L"Class A\nEndClass\nFunction void f()\nReference<A> r( 1 )", "変数が , 記号で区切られていません。"},
      {L"Class A\nEndClass\nFunction void f() naked\nReference<A> r( 1 )", "変数が , 記号で区切られていません。"},
      {L"Class A\nEndClass\nFunction void f()\nArray<A> r( 1 )", "変数が , 記号で区切られていません。"},
  };
  for (const auto& c : cases) {
    Module m;
    EXPECT_EQ(m.Statement(c.text), c.error) << std::string(c.text, c.text + std::wcslen(c.text));
  }
}

TEST(VariableStatement, ModifiersThatDoNotFitTheirPlaceWarn) {
  const struct {
    const wchar_t* text;
    std::string warning;
  } cases[] = {
      {L"Function void f()\nVariable naked Integer x", "ローカル変数の宣言に naked が指定されています"},
      {L"Class K\nVariable naked Integer x\nEndClass", "メンバ変数の宣言に naked が指定されています"},
      {L"Class Naked K\nVariable objected Integer x\nEndClass", "メンバ変数の宣言に objected が指定されています"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compilertest::WarnsWithoutErrors(c.text, c.warning), "") << std::string(c.text, c.text + std::wcslen(c.text));
  }
  Module fitting;
  ASSERT_EQ(fitting.Errors(L"Class Naked K\nVariable naked Integer x\nEndClass\nFunction void f() naked\n"
                           L"Variable naked Integer y\nEndFunc"),
            std::vector<std::string>{});
  EXPECT_TRUE(fitting.c.warnings.empty());
}

TEST(VariableStatement, WhatNeedsNoInstanceOfAnAbstractClassIsDeclared) {
  Module m;
  EXPECT_EQ(m.Errors(L"Class S\nPrototype void f() abstract\nEndClass\n"
                     L"Variable S* p\nVariable Reference<S> r\nVariable Array<S> a\nVariable S[3] b"),
            std::vector<std::string>{});
}

TEST(VariableStatement, ASharedVariableOfAFunctionIsFilePrivate) {
  Module m;
  ASSERT_EQ(m.Errors(L"Function void f()\nVariable shared Integer s\nEndFunc"), std::vector<std::string>{});
  const EWideString* alias = m.c.NameAliases.FindValue(L"s");
  ASSERT_NE(alias, nullptr);
  EXPECT_EQ(*alias, L"<test>::s");
}

TEST(VariableStatement, DeclaresNothingWithoutDeclarators) {
  Module m;
  ASSERT_EQ(m.Statement(L"Variable Integer"), "");
  EXPECT_EQ(m.c.ModuleCode.GetGlobalPrototypes().GetCount(), 0u);
}

TEST(VariableStatement, EqualSignWarnsUnlessOptionSaysOtherwise) {
  Module m;
  ASSERT_EQ(m.Statement(L"Integer a = 1"), "");
  EXPECT_TRUE(m.Warned("変数の初期値の指定に = が用いられています。:= を使ってください（推奨）。"));
  Module quiet;
  quiet.c.Options |= BVSCompiler::kNoWarningMoveByEqual;
  ASSERT_EQ(quiet.Statement(L"Integer a = 1"), "");
  EXPECT_TRUE(quiet.c.warnings.empty());
}

TEST(VariableStatement, ObjectFormLocalsAreCreatedAndAssigned) {
  Module m;
  ASSERT_EQ(m.Statement(L"Function void f()"), "");
  const std::uint32_t start = m.c.Output->GetCodeLength();
  ASSERT_EQ(m.Statement(L"Integer x := 5"), "");
  std::vector<std::uint8_t> code = Code(*m.c.Output);
  code.erase(code.begin(), code.begin() + start);
  // create-variable (0) on the object stack (1) of a full Integer (4) and its name, then the
  // local loaded (02 01 04 index 0), the constant pushed, stored (03 FF) and dropped (01).
  ASSERT_GE(code.size(), 12u);
  EXPECT_EQ(Hex({code[0], code[1], code[2]}), "00 01 04 ");
  const std::string rest = Hex(std::vector<std::uint8_t>(code.begin() + 11, code.end()));
  EXPECT_EQ(rest.substr(0, 3 * 7), "02 01 04 00 00 00 00 ") << rest;
  EXPECT_EQ(rest.substr(rest.size() - 3 * 3), "03 FF 01 ") << rest;
  ASSERT_EQ(m.c.ControlNests.GetLength(), 1u);
  EXPECT_GE(m.c.ControlNests.GetAt(0)->LocalNames.FindTag(L"x"), 0);
}

TEST(VariableStatement, ANewLocalIsLoadedByItsFrameNumberBelowOuterBlocks) {
  // The local's number counts the locals of every enclosing block of the function, and a later
  // declaration in the same block comes after the earlier one.
  Module m;
  ASSERT_EQ(m.Errors(L"Function void f()\nInteger a, b\nIf 1\nInteger c"), std::vector<std::string>{});
  const std::vector<std::tuple<const wchar_t*, std::string>> cases = {
      {L"Integer x := 5", "02 01 04 03 00 00 00 "},   // constant initial value
      {L"Integer y := a", "02 01 04 04 00 00 00 "},   // initialised by code
      {L"Integer z := x", "02 01 04 05 00 00 00 "},
  };
  for (const auto& [line, load] : cases) {
    const std::uint32_t start = m.c.Output->GetCodeLength();
    ASSERT_EQ(m.Statement(line), "");
    std::vector<std::uint8_t> code = Code(*m.c.Output);
    code.erase(code.begin(), code.begin() + start);
    EXPECT_NE(Hex(code).find(load), std::string::npos) << Hex(code);
  }
}

TEST(VariableStatement, EnumerationLocalIsCreatedAsAFreshInteger) {
  // An Integer-based enumeration is stored as an Integer: its local is a full Integer (kind 4),
  // not an object of the enumeration's class.
  Module m;
  const std::wstring source = compilertest::PreludeSource() +
                              L"\nEnumerator Color <Integer>\nRed, Green := 5\nEndEnum\nFunction void f()";
  ASSERT_EQ(m.Errors(source.c_str()), std::vector<std::string>{});
  const std::uint32_t start = m.c.Output->GetCodeLength();
  ASSERT_EQ(m.Statement(L"Color c"), "");
  std::vector<std::uint8_t> code = Code(*m.c.Output);
  code.erase(code.begin(), code.begin() + start);
  ASSERT_GE(code.size(), 3u);
  EXPECT_EQ(Hex({code[0], code[1], code[2]}), "00 01 04 ");
}

TEST(VariableStatement, NakedLocalsTakeFrameSlots) {
  Module m;
  ASSERT_EQ(m.Errors(L"Function void f() naked\nInteger a := 2, b\nInteger c"), std::vector<std::string>{});
  BVSCompiler::EControlNest* nest = m.c.ControlNests.GetAt(0);
  EXPECT_EQ(nest->LocalNames.FindTag(L"c") >= 0, true);
  EXPECT_EQ(nest->FrameSize, 24);
}

TEST(VariableStatement, MembersGoToTheClassOfTheBlock) {
  Module m;
  auto* info = new BVSClassInfo;
  info->SetName(L"K");
  info->SetFullName(L"K");
  m.image.AddClassInfo(info);
  auto* nest = new BVSCompiler::EControlNest;
  nest->Kind = 14;
  nest->Name = L"K";
  nest->ScopeName = L"K";
  nest->Access = 0x200;
  m.c.ControlNests.Add(nest);
  m.c.CurrentBlock = 14;
  ASSERT_EQ(m.Statement(L"Variable Integer n := 4, k"), "");
  EXPECT_EQ(m.Statement(L"Variable Integer n"), "n は既に定義されているメンバ変数です。");
  EXPECT_EQ(m.Statement(L"Variable static Integer s := 1"), "static メンバの宣言に初期値が指定されています");
  const int n = info->MemberNames.FindTag(L"n");
  ASSERT_GE(n, 0);
  EXPECT_EQ(info->MemberTypes.GetAt(static_cast<std::uint32_t>(n))->Flags & 0x40000200u, 0x40000200u);
}

TEST(VariableStatement, FirstLocalOfABlockOpensItsNameSpaceInObjectForm) {
  Module m;
  ASSERT_EQ(m.Errors(L"Function void f()\nIf 1"), std::vector<std::string>{});
  const auto firstByteOf = [&](const wchar_t* line) {
    const std::uint32_t start = m.c.Output->GetCodeLength();
    EXPECT_EQ(m.Statement(line), "");
    const std::vector<std::uint8_t> code = Code(*m.c.Output);
    return start < code.size() ? code[start] : -1;
  };
  EXPECT_EQ(firstByteOf(L"Integer a"), 0x04);  // enter name space, then create
  EXPECT_EQ(firstByteOf(L"Integer b"), 0x00);  // create only
}

TEST(VariableStatement, NakedGlobalInitialisedByCodeKeepsTheWriterAndMode) {
  Module m;
  ASSERT_EQ(m.Errors(L"Variable naked Integer a := 1\nVariable naked Integer b := a"), std::vector<std::string>{});
  EXPECT_GT(m.c.InitializerCode.GetCodeLength(), 0u);
  EXPECT_EQ(m.c.Output, &m.c.ModuleCode);
  EXPECT_EQ(m.c.NakedMode, 0);
  EXPECT_EQ(m.c.TempRegisterCount, 0);
}

TEST(VariableStatement, ClassStaticIsDeclaredInTheBlockAndDefinedAtTopLevel) {
  Module m;
  ASSERT_EQ(m.Errors(L"Class K\nVariable static Integer n\nEndClass\nVariable Integer K::n := 1"),
            std::vector<std::string>{});
  EXPECT_NE(m.c.DeclaredObjects.FindValue(L"K::n"), nullptr);
  std::int32_t index = -1;
  EXPECT_EQ(m.c.ModuleCode.GetGlobalPrototypes().ResolveElementName(&index, L"K::n"), nullptr);
  EXPECT_EQ(m.Statement(L"Variable Integer K::m"), "K::m は未定義のメンバ変数です");

  // Inside a namespace a variable without "naked" or "objected" is naked.
  Module space;
  ASSERT_EQ(space.Errors(L"Namespace N\nVariable Integer v\nEndNamespace"), std::vector<std::string>{});
  EXPECT_NE(space.c.DeclaredNaked.FindValue(L"N::v"), nullptr);
}

// A line that starts with a type declares what "Variable" and the same words declare: the
// same code, errors and warnings, whether the type is one the statement's first reading hands
// on or one read again. With a template defined, every declarator name goes through the full
// name reader; without one, a plain name is kept as written: both give the same code.
TEST(VariableStatement, DeclarationsWithoutTheirWordCompileAsWithIt) {
  const wchar_t* const kDeclarations[] = {
      L"Integer a := 1",        L"Integer   a   :=   4 , b",   L"Integer a , b := 2 + 3", L"String s:=\"x\"",
      L"Real r = 1.5",          L"Integer a( 1 )",            L"Integer N::x",           L"Integer a b",
      L"C c",                   L"N::D d",                    L"N :: D d := N::D( )",    L"Integer const k := 3",
      L"Array<Integer> list",   L"Hash<String> h",            L"Integer a [ 3 ]",        L"Integer a<",
      L"Reference r := c",      L"Integer x := a::b",         L"Integer",                L"Integer\ta\t:=\t7",
  };
  const wchar_t* const kPrelude = L"Class C\nEndClass\nNamespace N\nClass D\nEndClass\nEndNamespace\n";
  const wchar_t* const kTemplate = L"Template < class T > Class Box\nVariable T item\nEndClass\nEndTemplate\n";
  struct Outcome {
    std::string code;
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
  };
  const auto compile = [&](bool withTemplate, const std::wstring& line) {
    compilertest::Module m;
    std::wstring text = kPrelude;
    if (withTemplate) text += kTemplate;
    text += L"Function void f()\nC c\n";
    EXPECT_EQ(m.Errors(text.c_str()), std::vector<std::string>{});
    m.c.warnings.clear();
    const std::uint32_t start = m.c.Output->GetCodeLength();
    Outcome out;
    out.errors = m.Errors(line.c_str());
    std::vector<std::uint8_t> code = Code(*m.c.Output);
    code.erase(code.begin(), code.begin() + start);
    out.code = Hex(code);
    for (const auto& w : m.c.warnings) out.warnings.push_back(w.message);
    return out;
  };
  for (const wchar_t* declaration : kDeclarations) {
    const std::string what(declaration, declaration + std::wcslen(declaration));
    const Outcome worded = compile(false, std::wstring(L"Variable ") + declaration);
    for (const bool withTemplate : {false, true}) {
      const Outcome bare = compile(withTemplate, declaration);
      EXPECT_EQ(bare.code, worded.code) << what << (withTemplate ? " (template defined)" : "");
      EXPECT_EQ(bare.errors, worded.errors) << what << (withTemplate ? " (template defined)" : "");
      EXPECT_EQ(bare.warnings, worded.warnings) << what << (withTemplate ? " (template defined)" : "");
    }
  }
  // A type whose reading warns is read twice without the word, and warns each time.
  const Outcome worded = compile(false, L"Variable Reference& r");
  const Outcome bare = compile(false, L"Reference& r");
  ASSERT_EQ(worded.warnings.size(), 1u);
  EXPECT_EQ(bare.warnings, (std::vector<std::string>{worded.warnings[0], worded.warnings[0]}));
  EXPECT_EQ(bare.code, worded.code);
}

// An initial value that is no constant becomes code for a local or a global, and only a
// member reports the symbol the constant reading could not use. What a declaration left
// unsaid does not quieten the next evaluation: a Constant statement after it names its symbol.
TEST(VariableStatement, OnlyMembersReportTheSymbolTheirInitialValueCannotUse) {
  compilertest::Module m;
  ASSERT_EQ(m.Errors(L"Function void f()\nInteger a := 1\nInteger x := a + 1\nEndFunc"), std::vector<std::string>{});
  EXPECT_EQ(m.Statement(L"Constant K := a"), "定数式の中で使用できないシンボル 'a' があります。");
  EXPECT_EQ(m.Statement(L"Function void g()\nInteger y := Missing"), "定義されていない変数名 'Missing' が指定されています。");
  EXPECT_EQ(m.Statement(L"Constant L := Missing"), "定数式の中で使用できないシンボル 'Missing' があります。");
  EXPECT_EQ(m.Statement(L"EndFunc\nClass K2\nPublic\nInteger member := Unknown"),
            "定数式の中で使用できないシンボル 'Unknown' があります。");
}

// Function heads and declarator names read without the full name reader (no template
// defined) give what that reader gives (a template defined): the same code, errors and
// warnings, for plain, spaced, scoped and bracketed names.
TEST(VariableStatement, PlainNamesReadAsTheFullNameReaderReadsThem) {
  const wchar_t* const kStatements[] = {
      L"Function Integer Plain( Integer a )\nReturn a\nEndFunc",
      L"Function Integer   Spaced   ( Integer a )\nReturn a\nEndFunc",
      L"Function Plain2( )\nEndFunc",
      L"Function Integer C::Member( )\nReturn 1\nEndFunc",
      L"Function Integer C :: Member( )\nReturn 1\nEndFunc",
      L"Function Integer Nowhere::f( )\nEndFunc",
      L"Function Integer Odd<( )\nEndFunc",
      L"Function Integer Odd<T>( )\nEndFunc",
      L"Constant K := 1, L:=2",
      L"Constant C::K := 1",
      L"Constant K<1> := 1",
  };
  const wchar_t* const kTemplate = L"Template < class T > Class Box\nVariable T item\nEndClass\nEndTemplate\n";
  const auto compile = [&](bool withTemplate, const wchar_t* statement) {
    compilertest::Module m;
    std::wstring text = L"Class C\nPublic\nPrototype Integer Member( )\nEndClass\n";
    if (withTemplate) text += kTemplate;
    EXPECT_EQ(m.Errors(text.c_str()), std::vector<std::string>{});
    m.c.warnings.clear();
    const std::uint32_t start = m.c.Output->GetCodeLength();
    const std::vector<std::string> errors = m.Errors(statement);
    std::vector<std::uint8_t> code = Code(*m.c.Output);
    code.erase(code.begin(), code.begin() + start);
    std::vector<std::string> warnings;
    for (const auto& w : m.c.warnings) warnings.push_back(w.message);
    return std::make_tuple(Hex(code), errors, warnings);
  };
  for (const wchar_t* statement : kStatements) {
    EXPECT_EQ(compile(false, statement), compile(true, statement))
        << std::string(statement, statement + std::wcslen(statement));
  }
}
