// Template instances: names from the arguments however written, one compilation per
// instance, argument errors, the pending instance of a class still being defined, the
// placeholder while a definition is recorded, and the cap on self-instantiating templates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lindrel/compiler/front/bvs_compiler.h"
#include "tests/lindrel/compiler/support/recording_compiler.h"

using compilertest::RecordingCompiler;

namespace {

constexpr std::int32_t kClass = 14;
constexpr std::int32_t kEndClass = 15;
constexpr std::int32_t kWarning = 59;

struct Fixture {
  BVSExecutionImage image;
  RecordingCompiler c;
  BVSCompiler::ETemplateDefinition* definition = nullptr;

  Fixture() {
    c.BeginModule(&image, "A");
    c.WarningLevel = 0;
  }
  // A class template `name` with the parameters ("class T", "int N") and body statements.
  void Define(const wchar_t* name, std::vector<std::pair<std::uint32_t, const wchar_t*>> parameters,
              std::vector<std::pair<std::int32_t, const wchar_t*>> body) {
    definition = new BVSCompiler::ETemplateDefinition;
    definition->Kind = 1;
    for (const auto& [kind, parameter] : parameters) {
      auto* a = new BVSCompiler::ETemplateArgument;
      a->Kind = kind;
      a->Name = parameter;
      definition->Arguments.Add(a);
    }
    std::int32_t line = 1;
    for (const auto& [code, text] : body) {
      auto* s = new BVSCompiler::ETemplateStatement;
      s->Code = code;
      s->Text = text;
      s->SourceName = "B";
      s->Line = line++;
      definition->Statements.Add(s);
    }
    c.TemplateDefinitions.InsertElement(name, definition);
  }
  // Instantiates `name` with the text after it; the name it ends with.
  std::wstring Use(const wchar_t* name, const wchar_t* arguments, bool renameOnly = false) {
    BVSCompiler::EQualifiedName record;
    record.FullName = name;
    record.Name = name;
    BVSSourceStream stream(arguments);
    c.InstantiateTemplate(record, stream, renameOnly, false, -1);
    return record.FullName.GetText();
  }
};

}  // namespace

TEST(TemplateInstantiation, InstanceNamesIgnoreHowArgumentsAreWritten) {
  Fixture f;
  f.Define(L"Vec", {{0, L"T"}, {1, L"N"}},
           {{kClass, L"Vec< T, N >"}, {kWarning, L"\"compiled\""}, {kEndClass, L""}});
  EXPECT_EQ(f.Use(L"Vec", L"<Integer,4>"), L"Vec<Integer,4>");
  EXPECT_EQ(f.Use(L"Vec", L"< Integer , 2*3 >"), L"Vec<Integer,6>");
  EXPECT_EQ(f.Use(L"Vec", L"<Integer,6>"), L"Vec<Integer,6>");
  EXPECT_EQ(f.Use(L"Vec", L"<Integer,-2>", true), L"Vec<Integer,-2>");
  EXPECT_TRUE(f.c.errors.empty()) << f.c.FirstError();
  EXPECT_NE(f.image.FindClassInfo(L"Vec<Integer,4>"), nullptr);
  EXPECT_NE(f.image.FindClassInfo(L"Vec<Integer,6>"), nullptr);
  EXPECT_EQ(f.c.warnings.size(), 2u) << "the third use compiles nothing, a rename compiles nothing";
  EXPECT_EQ(f.c.ControlNests.GetLength(), 0u);
  EXPECT_EQ(f.c.Output, &f.c.ModuleCode);

  EXPECT_EQ(f.Use(L"Vec", L" x"), L"Vec") << "no argument list: the name stays";
  EXPECT_EQ(f.Use(L"Other", L"<Integer,4>"), L"Other") << "not a template";
}

TEST(TemplateInstantiation, ArgumentErrorsLeaveTheNameWithoutArguments) {
  struct Row {
    const wchar_t* arguments;
    std::vector<std::string> errors;
    bool threeParameters = false;
  };
  const Row rows[] = {
      {L"<Integer,4", {"テンプレート引数が '>' で閉じられていません"}},
      {L"<Integer 4>", {"テンプレート引数が ',' で区切られていません"}},
      {L"<Integer,\"x\">", {"テンプレート引数が整数ではありません"}},
      // An error does not stop the list: each missing separator is reported.
      {L"<Integer 4 Real>", {"テンプレート引数が ',' で区切られていません", "テンプレート引数が ',' で区切られていません"}, true},
  };
  for (const Row& row : rows) {
    Fixture f;
    if (row.threeParameters) {
      f.Define(L"Vec", {{0, L"T"}, {1, L"N"}, {0, L"U"}}, {{kClass, L"Vec< T, N, U >"}, {kEndClass, L""}});
    } else {
      f.Define(L"Vec", {{0, L"T"}, {1, L"N"}}, {{kClass, L"Vec< T, N >"}, {kEndClass, L""}});
    }
    EXPECT_EQ(f.Use(L"Vec", row.arguments), L"Vec");
    std::vector<std::string> errors;
    for (const auto& e : f.c.errors) errors.push_back(e.message);
    EXPECT_EQ(errors, row.errors);
    EXPECT_EQ(f.image.FindClassInfo(L"Vec<Integer,4>"), nullptr);
  }
}

TEST(TemplateInstantiation, ErrorsInTheBodyNameTheInstanceAndThePlaceOfUse) {
  Fixture f;
  f.Define(L"Bad", {{1, L"N"}}, {{60, L"N"}});
  f.c.FileName = "A";
  f.c.LineNumber = 40;
  f.Use(L"Bad", L"<1>");
  ASSERT_EQ(f.c.errors.size(), 2u);
  EXPECT_EQ(f.c.errors[0].message, "テンプレートのインスタンス化 : Bad<1>");
  EXPECT_EQ(f.c.errors[0].file, "A");
  EXPECT_EQ(f.c.errors[0].line, 40);
  EXPECT_EQ(f.c.errors[1].file, "B");
  EXPECT_EQ(f.c.errors[1].line, 1);
}

TEST(TemplateInstantiation, SelfInstantiationStopsAtTheCap) {
  Fixture f;
  f.Define(L"Deep", {{1, L"N"}}, {{kClass, L"Deep< N > : Public Deep< N + 1 >"}, {kEndClass, L""}});
  f.Use(L"Deep", L"<0>");
  bool capped = false;
  for (const auto& e : f.c.errors) capped |= e.message == BVSCompiler::kInstantiationTooDeep;
  EXPECT_TRUE(capped) << f.c.FirstError();
  EXPECT_EQ(f.c.InstantiationDepth, 0);
  EXPECT_EQ(f.c.ControlNests.GetLength(), 0u);
}

TEST(TemplateInstantiation, InstanceOfTheClassBeingDefinedWaitsForIt) {
  Fixture f;
  f.Define(L"List", {{0, L"T"}}, {{kClass, L"List< T >"}, {kWarning, L"\"declared\""}, {kEndClass, L""}});
  f.c.Compile(L"Class Foo\n");
  ASSERT_EQ(f.c.ControlNests.GetLength(), 1u) << f.c.FirstError();
  EXPECT_EQ(f.Use(L"List", L"<Foo>"), L"List<Foo>");
  EXPECT_EQ(f.Use(L"List", L"<Foo>"), L"List<Foo>");
  const BVSCompiler::EControlNest* foo = f.c.ControlNests.GetAt(0);
  ASSERT_EQ(foo->PendingInstances.GetLength(), 1u);
  EXPECT_EQ(*foo->PendingInstances.GetAt(0), L"List<Foo>");
}

TEST(TemplateInstantiation, UseWhileRecordingMakesAPlaceholderType) {
  Fixture f;
  f.Define(L"List", {{0, L"T"}}, {{kWarning, L"\"compiled\""}});
  BVSCompiler::ERecordedBlock recording;
  f.c.BeginRecording(&recording, 55);
  auto* templateNest = new BVSCompiler::EControlNest;
  templateNest->Kind = 54;
  f.c.ControlNests.Add(templateNest);
  EXPECT_EQ(f.Use(L"List", L"<Integer>"), L"List<Integer>");
  EXPECT_NE(templateNest->LocalTypes.FindValue(L"List<Integer>"), nullptr);
  // Inside a definition an integer argument keeps its source text: its names may be the
  // definition's own parameters, which have no value yet.
  f.Define(L"Vec", {{0, L"T"}, {1, L"N"}}, {{kWarning, L"\"compiled\""}});
  EXPECT_EQ(f.Use(L"Vec", L"<Integer,2 * 3>"), L"Vec<Integer,2 * 3>");
  EXPECT_NE(templateNest->LocalTypes.FindValue(L"Vec<Integer,2 * 3>"), nullptr);
  // The placeholder names the instance by text of its own: the name being read, whose text it
  // was made from, has gone by the time the type is told (a nested instance's type text).
  // A second instance read after it takes the storage the first name let go of.
  EXPECT_EQ(f.Use(L"List", L"<Real>"), L"List<Real>");
  EXPECT_EQ(f.Use(L"List", L"<Hash>"), L"List<Hash>");
  for (const wchar_t* name : {L"List<Real>", L"List<Hash>"}) {
    const BVSTypeInfo* placeholder = templateNest->LocalTypes.FindValue(name);
    ASSERT_NE(placeholder, nullptr);
    EWideString text;
    placeholder->GetTypeText(text);
    EXPECT_EQ(std::wstring(text.GetText()), name);
  }
  EXPECT_TRUE(f.c.warnings.empty()) << "nothing is compiled";
}

// A member body without its EndFunc is still being recorded when the instance's replay ends;
// its class nest, which owns the recording, goes with the instance. The recording must stop
// there, with an error, instead of taking the statements after the use into a deleted block.
TEST(TemplateInstantiation, MemberBodyLeftOpenEndsWithTheInstance) {
  Fixture f;
  f.Define(L"Box", {{0, L"T"}},
           {{kClass, L"Box< T >"}, {22, L""}, {26, L"Integer Size( )"}, {kWarning, L"\"body\""}, {kEndClass, L""}});
  f.c.FileName = "A";
  f.c.LineNumber = 7;
  EXPECT_EQ(f.Use(L"Box", L"<Integer>"), L"Box<Integer>");
  EXPECT_EQ(f.c.RecordingTemplate, nullptr);
  EXPECT_EQ(f.c.ControlNests.GetLength(), 0u);
  ASSERT_GE(f.c.errors.size(), 2u);
  const auto& last = f.c.errors.back();
  EXPECT_EQ(last.message, "Function ブロックが閉じられていません。");
  EXPECT_EQ(last.file, "A");
  EXPECT_EQ(last.line, 7);
  EXPECT_EQ(f.c.errors[f.c.errors.size() - 2].message, "テンプレートのインスタンス化 : Box<Integer>");
}
