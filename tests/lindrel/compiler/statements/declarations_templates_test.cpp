// Template and EndTemplate: the recorded header, the recording of the body, the nests, and
// the refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lindrel/compiler/statements/declarations_support.h"

using compilertest::Module;
using Errors = std::vector<std::string>;

namespace {

std::wstring Header(Module& m, const wchar_t* name) {
  BVSCompiler::ETemplateDefinition* definition = m.c.TemplateDefinitions.FindValue(name);
  if (definition == nullptr || definition->Statements.GetLength() == 0) return L"<none>";
  const EWideString& text = definition->Statements.GetAt(0)->Text;
  return std::wstring(text.GetText(), text.GetLength());
}

}  // namespace

TEST(TemplateStatements, FunctionHeaderBecomesAnInlineInstanceHeader) {
  Module m;
  ASSERT_EQ(m.Errors(L"Template < class T > Function Integer Get ( T x )\nVariable T y\nEndFunc\nEndTemplate"), Errors{});
  EXPECT_EQ(Header(m, L"Get"), L" Integer Get<T> ( T x ) inline");
  BVSCompiler::ETemplateDefinition* definition = m.c.TemplateDefinitions.FindValue(L"Get");
  ASSERT_NE(definition, nullptr);
  EXPECT_EQ(definition->Statements.GetAt(0)->Code, 26);
  // The body was recorded, not compiled, up to its EndFunc.
  ASSERT_EQ(definition->Statements.GetLength(), 3u);
  EXPECT_EQ(definition->Statements.GetAt(2)->Code, 27);
  EXPECT_EQ(m.c.RecordingTemplate, nullptr);
  EXPECT_EQ(m.c.ControlNests.GetLength(), 0u);
}

TEST(TemplateStatements, ClassHeaderKeepsParentsAsWritten) {
  Module m;
  ASSERT_EQ(m.Errors(L"Class Base\nEndClass\nTemplate < class T , int N > Class Vec : Public Base\nEndClass\nEndTemplate"),
            Errors{});
  EXPECT_EQ(Header(m, L"Vec"), L" Vec<T,N> : Public Base");
  EXPECT_EQ(m.c.TemplateDefinitions.FindValue(L"Vec")->Statements.GetAt(0)->Code, 14);

  // "Naked" before the name is the class's qualifier, not its name.
  Module naked;
  ASSERT_EQ(naked.Errors(L"Template < class T > Structure Naked Cell\nEndStruct\nEndTemplate"), Errors{});
  EXPECT_EQ(Header(naked, L"Cell"), L" Naked Cell<T>");
  EXPECT_EQ(naked.c.TemplateDefinitions.FindValue(L"Naked"), nullptr);
}

TEST(TemplateStatements, NamespaceScopesTheName) {
  Module m;
  ASSERT_EQ(m.Errors(L"Namespace A\nNamespace B\nTemplate < class T > Structure S"), Errors{});
  ASSERT_NE(m.c.TemplateDefinitions.FindValue(L"A::B::S"), nullptr);
  const BVSCompiler::EControlNest* nest = m.c.ControlNests.GetAt(2);
  ASSERT_EQ(nest->Kind, 54);
  ASSERT_EQ(nest->UsingNamespaces.GetLength(), 2u);
  EXPECT_EQ(*nest->UsingNamespaces.GetAt(0), L"A::B");
  EXPECT_EQ(*nest->UsingNamespaces.GetAt(1), L"A");
}

TEST(TemplateStatements, Refusals) {
  const struct {
    const wchar_t* text;
    Errors errors;
  } cases[] = {
      {L"Template < > Function void f()", {"テンプレート引数がありません"}},
      {L"Template Function void f()", {"テンプレート引数が見つかりません"}},
      {L"Template < Class T > Function void f()", {"\"Class\" は不正なテンプレート引数型です"}},
      {L"Template < class T Function void f()", {"テンプレート引数が '>' で閉じられていません"}},
      {L"Template < class T > Function", {"テンプレート関数名が見つかりません"}},
      {L"Template < class T > Variable x", {"'Variable' は不正なテンプレート構文です"}},
      {L"Template < class T > Class V\nEndClass\nEndTemplate\nTemplate < class T > Class V",
       {"'V' が重複してテンプレート宣言されています"}},
      {L"Template < class T > Class V\nTemplate < class U > Class W", {"テンプレート内でテンプレートが定義されています"}},
      {L"EndTemplate", {"EndTemplate 文が Template 文と対応していません"}},
      // A member body written in its class block is being recorded too.
      {L"Class A\nFunction void f()\nTemplate < class T > Function void g( T x )",
       {"テンプレート内でテンプレートが定義されています"}},
  };
  for (const auto& c : cases) {
    Module m;
    EXPECT_EQ(m.Errors(c.text), c.errors) << std::string(c.text, c.text + std::wcslen(c.text));
  }
}
