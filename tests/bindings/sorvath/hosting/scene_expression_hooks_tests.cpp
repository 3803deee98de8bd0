// The scene layer's Sorvath expressions through a composition manager, and the per-language
// tables of its script conditions.
#include <gtest/gtest.h>

#include <string>

#include "bindings/sorvath/hosting/engine_hosting.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/composer/s3d_script_condition_hooks.h"
#include "scene3d/composer/s3d_sorvath_hooks.h"
#include "sorvath/stdlib/file/l_url_schemer.h"
#include "sorvath/text/l_directory.h"
#include "sorvath/types/l_value.h"
#include "system/string/s_parser_error_interface.h"

namespace sorvath_hosting_test {
namespace {

// Runs Sorvath expressions through a composition manager and checks that script conditions reach
// the table of their language. The fixture installs the engine hosting before it asks the manager
// for its machines; a compile then fills a holder that evaluation reads, and a tracer gathers the
// parse errors as strings. The second test needs no manager: it installs two counting tables and
// tells from their counts and answers which was asked. The hooks are process-wide, so both tests
// clear them at the end.
struct TracerCapture : SSystem::SParserErrorInterface {
  void ReportError(SSystem::SStringParser *, const wchar_t *message) override { errors.emplace_back(message); }
  std::vector<std::wstring> errors;
};

class SceneExpressions : public ::testing::Test {
 protected:
  void SetUp() override {
    Sorvath::InstallEngineHosting();
    manager = std::make_unique<MovenaGL::S3DCompositionManager>();
    manager->InitializeScriptMachines(nullptr, nullptr, 0, nullptr);
  }
  void TearDown() override {
    // The manager goes while the hooks are still installed; the lines after it put the
    // process-wide hooks and file opener back for the next test.
    manager.reset();
    MovenaGL::InstallSorvathHooks(nullptr);
    MovenaGL::InstallScriptConditionHooks(MovenaGL::S3DScriptConditionHooks::languageSorvath, nullptr);
    Sorvath::g_pfnOpenFile.store(&Sorvath::LURLSchemer::OpenURLFile);
    Sorvath::g_pHostFileSystem.store(nullptr);
  }
  std::unique_ptr<MovenaGL::S3DCompositionManager> manager;
};

TEST_F(SceneExpressions, CompileOnceEvaluateOftenAndReportFailures) {
  ASSERT_NE(manager->GetSorvathMachine(), nullptr);
  MovenaGL::S3DScriptExpression holder;
  TracerCapture tracer;
  ASSERT_EQ(manager->CompileSorvathExpression(holder, L"6 * 7", &tracer), 1u);
  // One compile serves three evaluations, each into a fresh value, so a holder used up by its
  // first run would fail here.
  for (int i = 0; i < 3; ++i) {
    Sorvath::LValue result;
    manager->EvaluateSorvathExpression(holder, result);
    EXPECT_EQ(result.GetInt(), 42);
  }
  EXPECT_TRUE(tracer.errors.empty());

  MovenaGL::S3DScriptExpression faulty;
  // The right operand is missing, so the compile gives 0 instead of 1. The tracer was empty until
  // now, so its single message belongs to this text.
  EXPECT_EQ(manager->CompileSorvathExpression(faulty, L"6 *", &tracer), 0u);
  ASSERT_EQ(tracer.errors.size(), 1u);
  EXPECT_FALSE(tracer.errors[0].empty());

  Sorvath::LValue literal;
  manager->ParseSorvathLiteral(L"2.5", literal);
  EXPECT_DOUBLE_EQ(literal.GetDouble(), 2.5);
}

// A table that answers every text with a code it marks as its own.
struct CountingTable : MovenaGL::S3DScriptConditionHooks {
  explicit CountingTable(int32_t answer) : answer(answer) {}
  MovenaGL::S3DScriptCondition *Compile(MovenaGL::S3DSceneComposer::Composition *, int32_t, const wchar_t *,
                                        SSystem::SParserErrorInterface *) override {
    ++compiles;
    // The condition carries no mark of this table, so a caller can't tell from it who compiled it.
    // The caller owns it.
    return new MovenaGL::S3DScriptCondition();
  }
  int32_t Evaluate(MovenaGL::S3DScriptCondition &, SSystem::SParserErrorInterface *) override { return answer; }
  MovenaGL::S3DScriptCondition *EvaluateReference(MovenaGL::S3DSceneComposer::Composition *c, int32_t l,
                                                  const wchar_t *t, SSystem::SParserErrorInterface *e) override {
    // Goes through Compile so that a reference is counted like a compiled text.
    return Compile(c, l, t, e);
  }
  int32_t ReadTruth(MovenaGL::S3DScriptCondition &) override { return answer; }
  int32_t answer;
  int compiles = 0;
};

TEST(ScriptConditionTables, EachLanguagesTextsAndCodesReachItsOwnTable) {
  using Hooks = MovenaGL::S3DScriptConditionHooks;
  CountingTable shared(Hooks::truthFalse);
  CountingTable sorvath(Hooks::truthTrue);
  EXPECT_EQ(MovenaGL::GetScriptConditionHooks(), nullptr);
  MovenaGL::InstallScriptConditionHooks(&shared);
  EXPECT_EQ(MovenaGL::GetScriptConditionHooks(), &shared);
  MovenaGL::InstallScriptConditionHooks(Hooks::languageSorvath, &sorvath);
  Hooks *hooks = MovenaGL::GetScriptConditionHooks();
  std::unique_ptr<MovenaGL::S3DScriptCondition> own(hooks->Compile(nullptr, Hooks::languageSorvath, L"x", nullptr));
  std::unique_ptr<MovenaGL::S3DScriptCondition> other(hooks->Compile(nullptr, Hooks::languageCalmeth, L"x", nullptr));
  std::unique_ptr<MovenaGL::S3DScriptCondition> held(
      hooks->EvaluateReference(nullptr, Hooks::languageSorvath, L"x", nullptr));
  // Two for "own" and "held", whose language is Sorvath; the Calmeth text falls to the shared
  // table.
  EXPECT_EQ(sorvath.compiles, 2);
  EXPECT_EQ(shared.compiles, 1);
  // Evaluate is given no language, so the condition alone has to lead back to the table that
  // compiled it.
  EXPECT_EQ(hooks->Evaluate(*own, nullptr), Hooks::truthTrue);
  EXPECT_EQ(hooks->Evaluate(*other, nullptr), Hooks::truthFalse);
  EXPECT_EQ(hooks->ReadTruth(*held), Hooks::truthTrue);
  // Both tables are locals of this test, so neither may stay installed after it.
  MovenaGL::InstallScriptConditionHooks(Hooks::languageSorvath, nullptr);
  MovenaGL::InstallScriptConditionHooks(nullptr);
  EXPECT_EQ(MovenaGL::GetScriptConditionHooks(), nullptr);
}

}  // namespace
}  // namespace sorvath_hosting_test
