// "@import" as a script meets it: a name no producer knows is unknown; with a producer a test
// installs, each name is asked for once per machine; the plug-in exporter's modules come in
// by their names, or all of them at once.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "compiler/machine_codegen_fixture.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/text/l_source_file.h"
#include "sorvath/objects/l_namespace.h"
#include "sorvath/objects/l_string_obj.h"
#include "sorvath/vm/l_module_producer.h"
#include "sorvath/vm/l_plugin_exporter.h"
#include "sorvath/vm/l_virtual_machine.h"
#include "tests/sorvath/stdlib/script_run.h"

namespace {

using namespace Sorvath;

struct EmptyModule : LModule {
  void ImportTo(LVirtualMachine *) override { ++imports; }
  int imports = 0;
};

class SorvathImport : public sorvath_test::MachineCodegenTest {
 protected:
  std::vector<std::u32string> Compile(const char32_t *text) {
    std::vector<std::u32string> lines;
    LCompilerToReceiveOutput compiler(&vm(), nullptr, [&](const LString &line) { lines.push_back(line.Text()); });
    LSourceFile source{LString(text)};
    source.m_strFileName = LString(U"m.sv");
    compiler.CompileSource(source);
    compiler.m_spContext.reset();
    return lines;
  }
  static bool Mentions(const std::vector<std::u32string> &lines, const std::u32string &text) {
    for (const auto &line : lines) {
      if (line.find(text) != std::u32string::npos) return true;
    }
    return false;
  }
};

TEST(SorvathModuleImport, WithoutAProducerEveryModuleIsMissing) {
  const auto ran = SorvathTest::RunScript("@import \"net\"\n@import gfx\n");
  EXPECT_EQ(ran.exitCode, 1);
  ASSERT_EQ(ran.errors.size(), 2u) << ran.AllErrors();
  EXPECT_NE(ran.errors[0].find("モジュールが見つかりません"), std::string::npos) << ran.errors[0];
  EXPECT_NE(ran.errors[0].find("net"), std::string::npos) << ran.errors[0];
}

TEST_F(SorvathImport, AProducerIsAskedOncePerNameAndAgainForOtherCaseOrNothing) {
  auto module = std::make_shared<EmptyModule>();
  std::vector<std::u32string> asked;
  vm().m_modules.m_vecProducers.push_back([&](const char32_t *name) -> std::shared_ptr<LModule> {
    asked.emplace_back(name);
    return std::u32string(name) == U"net" ? module : nullptr;
  });
  EXPECT_TRUE(Compile(U"@import net\n@import \"net\"\n").empty());
  EXPECT_EQ(module->imports, 1);
  EXPECT_TRUE(Mentions(Compile(U"@import Net\n@import Net\n"), U"モジュールが見つかりません"));
  EXPECT_EQ(asked, (std::vector<std::u32string>{U"net", U"Net", U"Net"}));
  EXPECT_EQ(module->imports, 1);
}

TEST_F(SorvathImport, AnEmptyProducerReportsTheModuleMissingInsteadOfThrowing) {
  vm().m_modules.m_vecProducers.push_back(LModuleProducer::Producer());
  std::vector<std::u32string> lines;
  EXPECT_NO_THROW(lines = Compile(U"@import net\nint after = 1;\n"));
  EXPECT_TRUE(Mentions(lines, U"モジュールが見つかりません"));
  EXPECT_EQ(lines.size(), 1u);
}

// The directives read the rest of their line only: a quoted name may hold spaces, an unclosed
// quote is reported and what it held is still tried, text after an imported module is reported
// once, and nothing of the line is checked for a module imported before.
TEST_F(SorvathImport, ADirectiveTakesItsOwnLineAndReportsWhatIsLeftOnIt) {
  auto module = std::make_shared<EmptyModule>();
  std::vector<std::u32string> asked;
  vm().m_modules.m_vecProducers.push_back([&](const char32_t *name) -> std::shared_ptr<LModule> {
    asked.emplace_back(name);
    return std::u32string(name).starts_with(U"my ") ? module : nullptr;
  });
  auto lines = Compile(U"@import \"my net\" extra words\n@import \"my net\" again\n");
  EXPECT_EQ(module->imports, 1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(Mentions(lines, U"処理できない余分な記述があります"));
  EXPECT_TRUE(Mentions(lines, U"m.sv(1"));

  lines = Compile(U"@import \"my gfx\nint after = 1;\n");
  EXPECT_EQ(asked.back(), U"my gfx");
  EXPECT_EQ(module->imports, 2);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(Mentions(lines, U"文字列がダブルクォーテーションが閉じられていません"));
}

TEST_F(SorvathImport, ErrorAndTodoReportTheRestOfTheirLine) {
  struct Row {
    const char32_t *source;
    const char32_t *expected;
  } rows[] = {
      {U"@error   stop here\n", U"stop here"},
      {U"@todo  later\n", U"  later"},
      {U"@import\n", U"構文エラーです"},
      {U"@include \n", U"構文エラーです"},
  };
  for (const Row &row : rows) {
    const auto lines = Compile(row.source);
    std::string shown;
    for (const auto &line : lines) shown += std::string(line.begin(), line.end()) + "|";
    ASSERT_EQ(lines.size(), 1u) << shown;
    EXPECT_TRUE(Mentions(lines, row.expected)) << shown;
  }
  // A blank rest of line still stops the text.
  EXPECT_EQ(Compile(U"@error\nint after = 1;\n").size(), 1u);
}

// A module a plug-in exports: it declares one global String.
struct GlobalTextModule : LModule {
  GlobalTextModule(const char32_t *name, const char32_t *text) : name(name), text(text) {}
  void ImportTo(LVirtualMachine *vm) override {
    ++imports;
    LObjPtr value = LObjPtr::Adopt(new LStringObj(vm->m_pStringClass, text));
    vm->GetGlobal()->DeclareObjectAs(name, LType(LType::typeObject, 0, vm->m_pStringClass), value);
  }
  const char32_t *name;
  const char32_t *text;
  int imports = 0;
};

TEST(SorvathPluginExporter, ImportBringsInAnExportedModuleOrAllOfThem) {
  auto greeting = std::make_shared<GlobalTextModule>(U"greeting", U"hello");
  auto farewell = std::make_shared<GlobalTextModule>(U"farewell", U"bye");
  LPluginExporter &exporter = LPluginExporter::Instance();
  ASSERT_TRUE(exporter.AddModule(U"greeting", greeting));
  ASSERT_TRUE(exporter.AddModule(U"farewell", farewell));
  // A name keeps its first module.
  EXPECT_FALSE(exporter.AddModule(U"greeting", farewell));

  auto ran = SorvathTest::RunScript("@import greeting\n@import \"greeting\"\nif (greeting != \"hello\") throw \"one\";\n");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // Once a machine: the second directive found it imported.
  EXPECT_EQ(greeting->imports, 1);
  ran = SorvathTest::RunScript("@import plugins\nif (greeting + farewell != \"hellobye\") throw \"all\";\n");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(greeting->imports, 2);
  EXPECT_EQ(farewell->imports, 1);
  ran = SorvathTest::RunScript("@import Greeting\n");
  EXPECT_EQ(ran.exitCode, 1);
  EXPECT_NE(ran.AllErrors().find("モジュールが見つかりません"), std::string::npos) << ran.AllErrors();
}

}  // namespace
