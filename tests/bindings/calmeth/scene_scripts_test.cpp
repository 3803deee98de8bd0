// Scene scripts in a composition manager's own machine: a script asset of a scene file runs
// there with the classes of the machine the manager was set up from.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/s3d_script_condition_hooks.h"
#include "scene_fixture.h"
#include "tests/scene3d/composer/composer_files_support.h"
#include "tests/support/stop_margin.h"

namespace CalmethBindingsTest {
namespace {

using composer_test::MemoryFolder;
using composer_test::RecordingComposer;

// Loads small scene texts whose script assets run while the scene is read, then checks what they
// leave behind: a moved item, reported messages, or a stop that arrives in time. The tests that
// use the fixture's scene first call InitializeScriptMachines with machine_, which is how scripts
// in the manager's machine come to know the fixture's Probe class. The same machine also compiles
// and runs condition expressions through the condition hooks, and there failures go to an error
// sink instead of the loader's messages.
class SceneScripts : public SceneProgramTest {
 protected:
  // The scene goes before the machine whose classes its manager's machine shares.
  void TearDown() override {
    // Cleared before the scene is destroyed, so the global never points at a dead ComposedScene.
    gComposed = nullptr;
    composed_.reset();
  }
  // The text is taken by value, so its bytes outlive the stream that reads them during the load.
  // The result is the composer's own code, 0 on success.
  uint32_t LoadScene(S3DSceneComposer &composer, std::string text) {
    SSystem::SMemoryReferenceFile file(text.data(), text.size());
    return composer.LoadStream(&file, nullptr);
  }
};

TEST_F(SceneScripts, AManagersSceneScriptMovesAnItemAndTheNextFrameShowsIt) {
  ASSERT_NE(composed_->manager.GetCalmethMachine(), nullptr);
  composed_->manager.InitializeScriptMachines(machine_, nullptr, 0, nullptr);
  MemoryFolder folder;
  folder.files[L"move.cm"] =
      "SceneItem lamp = Probe.composition().getSceneItemAs(\"lamp\"); lamp.setItemPosition(new Vector3D(5, 6, 7));";
  RecordingComposer loader(&composed_->manager);
  loader.SetCurrentFileSource(&folder);
  ASSERT_EQ(LoadScene(loader, "<scene><assets><script_calmeth id=\"c\" src=\"move.cm\"/></assets></scene>"), 0u);
  EXPECT_EQ(loader.messages, std::vector<std::string>{});
  // The script has already run during the load; this step of 16 brings the new position into the
  // transformation read below.
  composed_->scene.Update(16);
  S3DSceneComposer::Matrix3 m;
  S3DSceneComposer::Vector3 v;
  composed_->Find(L"lamp")->GetGlobalTransformation(m, v);
  EXPECT_EQ(v.v[0], 5);
  EXPECT_EQ(v.v[1], 6);
  EXPECT_EQ(v.v[2], 7);
}

TEST_F(SceneScripts, AScriptsFailureIsReportedWithItsPlace) {
  composed_->manager.InitializeScriptMachines(machine_, nullptr, 0, nullptr);
  MemoryFolder folder;
  // This script parses, then fails while running on its second line, because no item has the id
  // "nothing". The next one, broken.cm, does not parse at all.
  folder.files[L"bad.cm"] = "int a = 1;\nProbe.composition().getSceneItemAs(\"nothing\").setItemVisible(true);";
  folder.files[L"broken.cm"] = "int a = ;";
  RecordingComposer loader(&composed_->manager);
  loader.SetCurrentFileSource(&folder);
  // A failing script does not fail the load: the code is still 0, and the two errors show up only
  // as messages, in the order of the assets.
  ASSERT_EQ(LoadScene(loader, "<scene><assets><script_calmeth id=\"b\" src=\"bad.cm\"/>"
                              "<script_calmeth id=\"c\" src=\"broken.cm\"/></assets></scene>"),
            0u);
  ASSERT_EQ(loader.messages.size(), 2u);
  EXPECT_NE(loader.messages[0].find("setItemVisible"), std::string::npos) << loader.messages[0];
  EXPECT_FALSE(loader.messages[1].empty());
}

TEST_F(SceneScripts, AManagerWithoutParentHasEveryLibrary) {
  MovenaGL::S3DCompositionManager manager;
  manager.InitializeScriptMachines(nullptr, nullptr, 0, nullptr);
  Calmeth::CMVirtualMachine *machine = manager.GetCalmethMachine();
  ASSERT_NE(machine, nullptr);
  EXPECT_NE(machine->FindClass(L"SceneComposition"), nullptr);
  Calmeth::CMContext *context = nullptr;
  Calmeth::CMObject *function = manager.CompileCalmethCode(L"function(int a) { return a + 1; }", nullptr, context);
  EXPECT_NE(function, nullptr);
  EXPECT_NE(context, nullptr);
  // The function is released through its context, so this has to come before the context is
  // deleted.
  if (function != nullptr) context->ReleaseObject(function);
  delete context;
}

// Collects what the condition hooks report.
struct ErrorTexts : SSystem::SParserErrorInterface {
  std::vector<std::string> texts;
  // A null message is stored as an empty text, so the size of texts equals the number of reports.
  void ReportError(SSystem::SStringParser *, const wchar_t *message) override {
    SSystem::SByteArray bytes;
    const char *utf8 = SSystem::SString(message != nullptr ? message : L"").GetUTF8(bytes);
    texts.push_back(utf8 != nullptr ? utf8 : "");
  }
};

TEST_F(SceneScripts, ConditionsOfTheSceneRunInTheManagersMachine) {
  composed_->manager.InitializeScriptMachines(machine_, nullptr, 0, nullptr);
  using Hooks = MovenaGL::S3DScriptConditionHooks;
  Hooks *hooks = MovenaGL::GetScriptConditionHooks();
  ASSERT_NE(hooks, nullptr);
  S3DSceneComposer::Composition *composition = composed_->composition.get();
  ErrorTexts errors;
  std::unique_ptr<MovenaGL::S3DScriptCondition> lit(
      hooks->Compile(composition, Hooks::languageCalmeth, L"Probe.composition().getSceneItemAs(\"lamp\").isItemVisible()",
                     &errors));
  ASSERT_NE(lit, nullptr);
  EXPECT_EQ(hooks->Evaluate(*lit, &errors), Hooks::truthTrue);
  // Changed on the engine object, not by a script: the same compiled condition now gives false, so
  // each Evaluate reads the scene afresh.
  composed_->Find(L"lamp")->SetBooleanValue(S3DSceneComposer::CommonSerializer::indexVisible, false);
  EXPECT_EQ(hooks->Evaluate(*lit, &errors), Hooks::truthFalse);
  // The syntax error may show as a null condition or as one that evaluates to truthNone. Both are
  // accepted, as long as exactly one error is reported in all.
  std::unique_ptr<MovenaGL::S3DScriptCondition> broken(hooks->Compile(composition, Hooks::languageCalmeth, L"1 +", &errors));
  if (broken != nullptr) {
    EXPECT_EQ(hooks->Evaluate(*broken, &errors), Hooks::truthNone);
  }
  EXPECT_EQ(errors.texts.size(), 1u);
  std::unique_ptr<MovenaGL::S3DScriptCondition> thrown(
      hooks->Compile(composition, Hooks::languageCalmeth, L"Probe.composition().getSceneItemAs(\"x\").isItemVisible()",
                     &errors));
  ASSERT_NE(thrown, nullptr);
  // Compiling succeeds since the missing item "x" is only looked up when the condition runs; that
  // run adds the second error.
  EXPECT_EQ(hooks->Evaluate(*thrown, &errors), Hooks::truthNone);
  EXPECT_EQ(errors.texts.size(), 2u);
  std::unique_ptr<MovenaGL::S3DScriptCondition> held(
      hooks->EvaluateReference(composition, Hooks::languageCalmeth, L"Probe.frame() < 1", &errors));
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(hooks->ReadTruth(*held), Hooks::truthTrue);
  composed_->composition->Play();
  composed_->scene.Update(16);
  EXPECT_EQ(hooks->ReadTruth(*held), Hooks::truthTrue);  // the value its one run gave: a read runs no code
  // An expression whose value is null yields no condition to hold.
  EXPECT_EQ(hooks->EvaluateReference(composition, Hooks::languageCalmeth, L"null", &errors), nullptr);
}

// The manager machine's stop (a host's, a runner's deadline) reaches scene code that loops for
// ever: a scene script's top level and a condition's reading return within the stop margin.
TEST_F(SceneScripts, TheMachinesStopEndsSceneCodeThatLoopsForEver) {
  constexpr int64_t kTimeoutMs = 150;
  composed_->manager.InitializeScriptMachines(machine_, nullptr, 0, nullptr);
  // The stop goes to the manager's machine, where scene code runs, not to the fixture's machine_.
  Calmeth::CMVirtualMachine *sceneMachine = composed_->manager.GetCalmethMachine();
  ASSERT_NE(sceneMachine, nullptr);
  // Runs the given code with a deadline that requests the stop after 150 ms, and returns the time
  // taken in milliseconds.
  const auto stopAfterTimeout = [&](const std::function<void()> &run) {
    RuxalTest::DeadlineStop deadline(kTimeoutMs, [sceneMachine] { sceneMachine->RequestStop(); });
    run();
    return deadline.Finish();
  };
  {
    SCOPED_TRACE("scene script");
    MemoryFolder folder;
    folder.files[L"spin.cm"] = "while (true) { }";
    RecordingComposer loader(&composed_->manager);
    loader.SetCurrentFileSource(&folder);
    const int64_t took = stopAfterTimeout(
        [&] { LoadScene(loader, "<scene><assets><script_calmeth id=\"s\" src=\"spin.cm\"/></assets></scene>"); });
    // The lower bound shows that the loop really ran until the stop; a script that failed to start
    // would come back sooner.
    EXPECT_GE(took, kTimeoutMs);
    EXPECT_LT(took, kTimeoutMs + RuxalTest::kStarvedStopMarginMs);
  }
  {
    // Uses the machine that was just stopped, so a stop left over from the first block would end
    // this loop early and break the lower bound.
    SCOPED_TRACE("condition");
    using Hooks = MovenaGL::S3DScriptConditionHooks;
    Hooks *hooks = MovenaGL::GetScriptConditionHooks();
    ASSERT_NE(hooks, nullptr);
    ErrorTexts errors;
    std::unique_ptr<MovenaGL::S3DScriptCondition> spin(hooks->Compile(
        composed_->composition.get(), Hooks::languageCalmeth, L"(function() { while (true) { } return true; })()",
        &errors));
    ASSERT_NE(spin, nullptr);
    // Starts as true so that truthNone at the end can only have come from Evaluate.
    int32_t truth = Hooks::truthTrue;
    const int64_t took = stopAfterTimeout([&] { truth = hooks->Evaluate(*spin, &errors); });
    EXPECT_GE(took, kTimeoutMs);
    EXPECT_LT(took, kTimeoutMs + RuxalTest::kStarvedStopMarginMs);
    EXPECT_EQ(truth, Hooks::truthNone);
  }
}

}  // namespace
}  // namespace CalmethBindingsTest
