// Calmeth flags and conditions of a composition, on its manager's own machine: a visibility
// flag evaluated once follows the variable it names, and a timeline pause holds while its
// condition does.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "scene3d/items/instancing/s3d_composition_player_controller.h"
#include "scene3d/items/instancing/s3d_quick_visible_flag_controller.h"
#include "scene3d/composer/s3d_scene_debug_tracer.h"
#include "scene_fixture.h"
#include "tests/support/stop_margin.h"

namespace CalmethBindingsTest {
namespace {

struct Printed : MovenaGL::S3DSceneDebugOutput {
  void ReportSceneError(const wchar_t *, const wchar_t *, int64_t, const wchar_t *) override { ++errors; }
  void OutputText(const wchar_t *) override {}
  int errors = 0;
};

class CalmethSceneFlags : public SceneProgramTest {
 protected:
  CalmethSceneFlags() {
    composed_->manager.RegisterControllerClass(
        {L"quick_vis_flag", &MovenaGL::S3DQuickVisibleFlagController::kClassRecord});
    composed_->manager.RegisterControllerClass(
        {L"timeline_controller", &MovenaGL::S3DCompositionPlayerController::kClassRecord});
    composed_->manager.InitializeScriptMachines(machine_, nullptr, 0, nullptr);
  }
  // The scene goes before the machine whose classes its manager's machine shares.
  void TearDown() override {
    if (stage_ != nullptr) composed_->scene.GetRootSpace().DetachChildSpace(stage_.get());
    stage_.reset();
    gComposed = nullptr;
    composed_.reset();
  }
  // The children in a second composition of the scene, playing at 60 frames a second.
  S3DSceneComposer::Composition *Stage(const std::string &children) {
    info_.framesPerSecond = 60;
    info_.totalFrames = 1000;
    std::string text = "<space id=\"\"><children>" + children + "</children></space>";
    SSystem::SXMLDocument document;
    SSystem::SMemoryReferenceFile file(text.data(), text.size());
    document.ReadDocument(&file, &document, 1);
    for (uint32_t i = 0; i < document.GetChildCount(); ++i) {
      if (document.GetChildAt(i)->type == SSystem::SXMLDocument::xmlTag) info_.space.CopyFrom(*document.GetChildAt(i));
    }
    stage_.reset(composed_->composer->CreateComposition(&info_, nullptr, 0));
    if (stage_ == nullptr) return nullptr;
    composed_->scene.GetRootSpace().AddChildSpace(stage_.get());
    stage_->Play();
    return stage_.get();
  }
  S3DSceneComposer::CommonSerializer *Item(const wchar_t *path) {
    BSLObject *found = stage_->FindItemByPath(path);
    return found != nullptr ? BSLCast<S3DSceneComposer::CommonSerializer>(found) : nullptr;
  }
  // A game script of the manager's machine: its top level is the machine's own.
  void Script(const wchar_t *text) {
    Calmeth::CMVirtualMachine *machine = composed_->manager.GetCalmethMachine();
    const size_t errors = machine->GetErrorLog().size();
    machine->CompileScript(composed_->manager.GetCalmethContext(), text, L"game.cm");
    EXPECT_EQ(machine->GetErrorLog().size(), errors) << "in the script";
  }
  int64_t Read(const wchar_t *name) {
    Calmeth::CMContext *context = composed_->manager.GetCalmethContext();
    Calmeth::CMObject *value = context->EvaluateSource(name, nullptr, nullptr);
    int64_t number = -1;
    if (value == nullptr || !value->GetInteger(number)) number = -1;
    context->ReleaseObject(value);
    context->ClearPendingException();
    return number;
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) composed_->scene.Update(16);
  }

  S3DSceneComposer::CompositionInfo info_;
  std::unique_ptr<S3DSceneComposer::Composition> stage_;
};

TEST_F(CalmethSceneFlags, AFlagFollowsTheVariableItNamesAndItsTextRunsOnce) {
  Script(L"int shown = 1;\nvar lit = true;\nint count = 0;\n");
  ASSERT_NE(Stage("<thing id=\"m\"><controllers><quick_vis_flag><expr_lang value=\"calmeth\"/>"
                  "<flag_expr0 value=\"shown\"/></quick_vis_flag></controllers></thing>"
                  "<thing id=\"l\"><controllers><quick_vis_flag><expr_lang value=\"calmeth\"/>"
                  "<flag_expr0 value=\"lit\"/></quick_vis_flag></controllers></thing>"
                  "<thing id=\"n\"><controllers><quick_vis_flag><expr_lang value=\"calmeth\"/>"
                  "<flag_expr0 value=\"++count\"/></quick_vis_flag></controllers></thing>"),
            nullptr);
  S3DSceneComposer::CommonSerializer *m = Item(L"m");
  S3DSceneComposer::CommonSerializer *n = Item(L"n");
  S3DSceneComposer::CommonSerializer *l = Item(L"l");
  ASSERT_NE(l, nullptr);
  ASSERT_NE(m, nullptr);
  ASSERT_NE(n, nullptr);
  // "lit" is untyped: its assignments put other values in it, which the flag follows too; a
  // null leaves the flag without a value, and the default ("visible") decides.
  struct Row {
    const wchar_t *assignment;
    bool shown, lit;
  } rows[] = {{nullptr, true, true},
              {L"shown = 0; lit = false;", false, false},
              {L"shown = 0; lit = null;", false, true},
              {L"shown = 7; lit = \"on\";", true, true},
              {L"shown = 0; lit = 0;", false, false}};
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    SCOPED_TRACE(i);
    if (rows[i].assignment != nullptr) Script(rows[i].assignment);
    Frames(3);
    EXPECT_EQ(m->IsVisible(), rows[i].shown);
    EXPECT_EQ(l->IsVisible(), rows[i].lit);
  }
  // Every frame read the kept value; the increment ran when the flag was bound, never again.
  EXPECT_EQ(Read(L"count"), 1);
  EXPECT_TRUE(n->IsVisible());
}

TEST_F(CalmethSceneFlags, APauseConditionHoldsTheCompositionUntilTheScriptClearsIt) {
  Script(L"int busy = 1;\nint after = 0;\n");
  ASSERT_NE(Stage("<space id=\"s\"><controllers><timeline_controller><expr_lang value=\"calmeth\"/>"
                  "<player_command value=\"\"><sequencer><keyframe frame=\"2\" value=\"pause if busy &gt; 0&#10;"
                  "let after = after + 1\"/></sequencer></player_command></timeline_controller></controllers></space>"),
            nullptr);
  Frames(10);
  const double held = stage_->GetCurrentFrame();
  EXPECT_LT(held, 5);
  Frames(10);
  EXPECT_EQ(stage_->GetCurrentFrame(), held);
  EXPECT_EQ(Read(L"after"), 0);
  Script(L"busy = 0;");
  Frames(10);
  EXPECT_GT(stage_->GetCurrentFrame(), held);
  EXPECT_EQ(Read(L"after"), 1);
}

// What a flag's one evaluation reports goes to the composition's debug output; a flag left
// without a value is no flag, and the default decides.
TEST_F(CalmethSceneFlags, AFlagWhoseTextFailsReportsOnceAndLeavesTheDefault) {
  Script(L"int shown = 1;\n");
  ASSERT_NE(Stage("<thing id=\"m\"><controllers><quick_vis_flag><expr_lang value=\"calmeth\"/>"
                  "<default_flag value=\"invisible\"/></quick_vis_flag></controllers></thing>"),
            nullptr);
  Printed output;
  stage_->SetDebugOutput(&output);
  auto *flag = BSLCast<MovenaGL::S3DQuickVisibleFlagController>(static_cast<BSLObject *>(Item(L"m")->GetControllerAt(0)));
  ASSERT_NE(flag, nullptr);
  for (const wchar_t *text : {L"shown +", L"Probe.composition().getSceneItemAs(\"none\").isItemVisible()", L"nothing"}) {
    SCOPED_TRACE(testing::Message() << static_cast<const void *>(text));
    output.errors = 0;
    flag->SetStringValue(MovenaGL::S3DQuickVisibleFlagController::indexFlagExpr0, text);
    EXPECT_FALSE(flag->IsBound(0));
    Frames(3);
    EXPECT_FALSE(Item(L"m")->IsVisible());
    EXPECT_EQ(output.errors, 1);
  }
  output.errors = 0;
  flag->SetStringValue(MovenaGL::S3DQuickVisibleFlagController::indexFlagExpr0, L"shown");
  Frames(1);
  EXPECT_TRUE(Item(L"m")->IsVisible());
  EXPECT_EQ(output.errors, 0);
}

TEST_F(CalmethSceneFlags, AFlagWhoseTextTheStopCutShortLeavesTheDefault) {
  // What the cut-short text still gives (null == 1, false) is no flag: the default decides.
  Script(L"function spin() { while (true) { } return 1; }\n");
  ASSERT_NE(Stage("<thing id=\"m\"><controllers><quick_vis_flag><expr_lang value=\"calmeth\"/>"
                  "</quick_vis_flag></controllers></thing>"),
            nullptr);
  auto *flag = BSLCast<MovenaGL::S3DQuickVisibleFlagController>(static_cast<BSLObject *>(Item(L"m")->GetControllerAt(0)));
  ASSERT_NE(flag, nullptr);
  Calmeth::CMVirtualMachine *machine = composed_->manager.GetCalmethMachine();
  {
    RuxalTest::DeadlineStop deadline(50, [machine] { machine->RequestStop(); });
    flag->SetStringValue(MovenaGL::S3DQuickVisibleFlagController::indexFlagExpr0, L"spin() == 1");
    const int64_t took = deadline.Finish();
    EXPECT_GE(took, 50);
    EXPECT_LT(took, 50 + RuxalTest::kStarvedStopMarginMs);
  }
  composed_->manager.GetCalmethContext()->SetCompletionCode(0);
  EXPECT_FALSE(flag->IsBound(0));
  Frames(1);
  EXPECT_TRUE(Item(L"m")->IsVisible());
}

}  // namespace
}  // namespace CalmethBindingsTest
