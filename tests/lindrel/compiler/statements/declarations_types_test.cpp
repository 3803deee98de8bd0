// DeclareType, TypeDef, DeclareDef and ExternDef: type names, aliases and declared variables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lindrel/runtime/structures/bvs_structure.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "tests/lindrel/compiler/statements/declarations_support.h"

using compilertest::Module;
using Errors = std::vector<std::string>;

namespace {

// An empty class of the image, as the run time's own classes stand there.
void AddNamedClass(Module& m, const wchar_t* name) {
  auto* info = new BVSClassInfo;
  info->SetName(name);
  info->SetFullName(name);
  m.image.AddClassInfo(info);
}

}  // namespace

TEST(TypeStatements, DeclareTypeNamesAndEmptyClasses) {
  Module m;
  ASSERT_EQ(m.Errors(L"DeclareType A, B\nDeclareType C As Class\nDeclareType C As Class"), Errors{});
  EXPECT_GE(m.c.TypeNames.FindTag(L"A"), 0);
  EXPECT_GE(m.c.TypeNames.FindTag(L"B"), 0);
  EXPECT_EQ(m.image.FindClassInfo(L"A"), nullptr);
  ASSERT_NE(m.image.FindClassInfo(L"C"), nullptr);

  // Names declared in a namespace belong to it.
  Module scoped;
  ASSERT_EQ(scoped.Errors(L"Namespace N\nDeclareType A As Class\nEndNamespace"), Errors{});
  EXPECT_NE(scoped.image.FindClassInfo(L"N::A"), nullptr);
  EXPECT_EQ(scoped.image.FindClassInfo(L"A"), nullptr);

  Module bad;
  EXPECT_EQ(bad.Statement(L"DeclareType D As Object"), "型宣言の書式が不正です。");
  EXPECT_GE(bad.c.TypeNames.FindTag(L"D"), 0);  // named before the form was refused
}

TEST(TypeStatements, DeclaredClassIsFilledByItsEnumeration) {
  Module m;
  AddNamedClass(m, L"Integer");
  EXPECT_EQ(m.Errors(L"DeclareType Color As Enumerator\nEnumerator Color <Integer>\nRed\nEndEnum"), Errors{});
  EXPECT_EQ(m.image.FindClassInfo(L"Color")->Flags, 0x90000000u);
}

TEST(TypeStatements, ADeclaredDataTableKeepsItsElementType) {
  Module m;
  AddNamedClass(m, L"Global");
  ASSERT_EQ(m.Errors(L"DeclareDef Data t <Integer>, u"), Errors{});
  const BVSTypeInfo* declared = m.c.DeclaredObjects.FindValue(L"t");
  ASSERT_NE(declared, nullptr);
  const auto* table = dynamic_cast<const BVSStructure*>(declared->TypeObject);
  ASSERT_NE(table, nullptr);
  const BVSObject* element = table->GetTemplate();
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(element->GetKind(), BVSKind::kInteger);
  EXPECT_EQ(m.c.DeclaredObjects.FindValue(L"u"), nullptr);  // no element type: nothing declared
  EXPECT_EQ(m.Statement(L"DeclareDef Data v <Integer"), "Data テーブル要素型の指定が '>' 記号で閉じられていません。");
}

TEST(TypeStatements, TypeDefOnceForANewName) {
  Module m;
  ASSERT_EQ(m.Statement(L"TypeDef T := Integer"), "");
  EXPECT_NE(m.c.DeclaredTypes.FindValue(L"T"), nullptr);
  EXPECT_EQ(m.Statement(L"TypeDef T := Real"), "'T' は既に定義されています。");
  EXPECT_EQ(m.Statement(L"TypeDef Integer := Real"), "'Integer' は既に定義されています。");
  EXPECT_EQ(m.Statement(L"TypeDef U Integer"), "TypeDef で := 記号が見つかりません。");
  ASSERT_EQ(m.Statement(L"Class K\nEndClass"), "");
  EXPECT_EQ(m.Statement(L"TypeDef K := Integer"), "'K' は既に定義されています。");
}

// The class before "::*" of a member-function type is found where any class name of a type
// is: from inside its namespace by its own name, from outside only with the namespace; a
// template's name with arguments names its instance.
TEST(TypeStatements, AFunctionTypesThisClassIsFoundThroughTheNamespacesInScope) {
  const struct {
    const wchar_t* text;
    Errors errors;
  } rows[] = {
      {L"Class B\nEndClass\nTypeDef M := Integer (B::*)( Integer )", {}},
      {L"Namespace N\nClass B\nEndClass\nTypeDef M := Integer (B::*)( Integer )\nEndNamespace", {}},
      {L"Namespace N\nClass B\nEndClass\nEndNamespace\nTypeDef M := Integer (N::B::*)( Integer )", {}},
      {L"Namespace N\nClass B\nEndClass\nEndNamespace\nTypeDef M := Integer (B::*)( Integer )",
       {"関数型の this 型が不正です。"}},
      {L"Template < class T > Class Box\nVariable T item\nEndClass\nEndTemplate\n"
       L"TypeDef M := Integer (Box<Integer>::*)( Integer )",
       {}},
  };
  for (const auto& row : rows) {
    Module m;
    EXPECT_EQ(m.Errors(row.text), row.errors) << NameToUTF8(row.text);
  }
}

TEST(TypeStatements, DeclareDefAndExternDef) {
  const struct {
    const wchar_t* text;
    Errors errors;
  } cases[] = {
      {L"DeclareDef naked x", {"naked 変数の宣言に型の指定がありません"}},
      {L"DeclareDef x", {}},
      {L"DeclareDef shared x, y : Integer", {}},
      {L"DeclareDef x : Integer\nDeclareDef x : Real", {"x が二重に定義されています。"}},
      {L"DeclareDef x : Integer y", {"変数名が , 記号で区切られていません。"}},
      {L"DeclareDef Data t <Integer>", {"Data 型の利用には Global 型の宣言が必要です"}},
      {L"ExternDef x : Integer\nExternDef x : Integer", {"x が二重に定義されています。"}},
      // A different type afterwards is accepted and the first declaration stays.
      {L"ExternDef x : Integer\nExternDef x : Real", {}},
      {L"ExternDef x : Integer\nExternDef x : const Integer", {}},
      {L"ExternDef x : Integer , y", {}},
      {L"ExternDef 1x", {"変数名に不正な文字が使われています。"}},
  };
  for (const auto& c : cases) {
    Module m;
    EXPECT_EQ(m.Errors(c.text), c.errors) << std::string(c.text, c.text + std::wcslen(c.text));
  }
  Module naked;
  naked.c.Options |= BVSCompiler::kDefaultNaked;
  EXPECT_EQ(naked.Statement(L"DeclareDef x"), "naked 変数の宣言に型の指定がありません");
  EXPECT_EQ(naked.Statement(L"DeclareDef objected x"), "");

  Module extern_;
  ASSERT_EQ(extern_.Errors(L"ExternDef x : Integer\nExternDef x : Real"), Errors{});
  EXPECT_GE(extern_.c.ExternNames.FindTag(L"x"), 0);
  EXPECT_EQ(extern_.c.DeclaredObjects.FindValue(L"x")->TypeObject->GetKind(), BVSKind::kInteger);
}
