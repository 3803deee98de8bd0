// Sorvath flags and conditions of a composition, on the manager's own machine: a visibility
// flag evaluated once follows the variable it names, and a timeline pause holds while its
// condition does.
#include <gtest/gtest.h>

#include <string>

#include "scene3d/composer/s3d_scene_debug_tracer.h"
#include "scene3d/composer/serializer/s3d_common_serializer.h"
#include "scene3d/items/instancing/s3d_quick_visible_flag_controller.h"
#include "scene3d/scene/s3d_scene.h"
#include "scene_host.h"
#include "sorvath/types/l_value.h"

namespace sorvath_hosting_test {
namespace {

using Composer = MovenaGL::S3DSceneComposer;

struct Printed : MovenaGL::S3DSceneDebugOutput {
  void ReportSceneError(const wchar_t *, const wchar_t *, int64_t, const wchar_t *) override { ++errors; }
  void OutputText(const wchar_t *) override {}
  int errors = 0;
};

class SorvathSceneFlags : public SceneHost {
 protected:
  void TearDown() override {
    if (composition != nullptr) scene.GetRootSpace().DetachChildSpace(composition.get());
    SceneHost::TearDown();
  }
  // The children in a playing composition of the scene.
  Composer::Composition *Stage(const std::string &children) {
    if (Build(children, 1000) == nullptr) return nullptr;
    scene.GetRootSpace().AddChildSpace(composition.get());
    composition->Play();
    return composition.get();
  }
  Composer::CommonSerializer *Item(const wchar_t *path) {
    BSLObject *found = composition->FindItemByPath(path);
    return found != nullptr ? BSLCast<Composer::CommonSerializer>(found) : nullptr;
  }
  int64_t Read(const wchar_t *expression) {
    MovenaGL::S3DScriptExpression holder;
    if (manager->CompileSorvathExpression(holder, expression, nullptr) != 1u) return -1;
    Sorvath::LValue value;
    manager->EvaluateSorvathExpression(holder, value);
    return value.GetInt();
  }

  MovenaGL::S3DScene scene;
};

TEST_F(SorvathSceneFlags, AFlagFollowsTheVariableItNamesAndItsTextRunsOnce) {
  Compile(U"int shown = 1;\nboolean lit = true;\ndouble level = 0.5;\nint count = 0;\n");
  ASSERT_NE(Stage("<model id=\"m\"><controllers><quick_vis_flag><expr_lang value=\"sorvath\"/>"
                  "<flag_expr0 value=\"shown\"/></quick_vis_flag></controllers></model>"
                  "<model id=\"l\"><controllers><quick_vis_flag><expr_lang value=\"sorvath\"/>"
                  "<flag_expr0 value=\"lit\"/><flag_expr1 value=\"level\"/></quick_vis_flag></controllers></model>"
                  "<model id=\"n\"><controllers><quick_vis_flag><expr_lang value=\"sorvath\"/>"
                  "<flag_expr0 value=\"++count\"/></quick_vis_flag></controllers></model>"),
            nullptr);
  Composer::CommonSerializer *m = Item(L"m");
  Composer::CommonSerializer *n = Item(L"n");
  Composer::CommonSerializer *l = Item(L"l");
  ASSERT_NE(l, nullptr);
  ASSERT_NE(m, nullptr);
  ASSERT_NE(n, nullptr);
  // "l" shows while both its boolean and its real are true ("and", the default).
  struct Row {
    const char32_t *assignment;
    bool shown, lit;
  } rows[] = {{U"", true, true},
              {U"shown = 0; lit = false;", false, false},
              {U"shown = 0; lit = true; level = 0.0;", false, false},
              {U"shown = 7; level = -2.5;", true, true},
              {U"shown = 0;", false, true},
              // New globals grow the storage the kept pointers lead into.
              {U"long padding[4096];\nint more = 1;\nshown = 3; lit = false;", true, false}};
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    SCOPED_TRACE(i);
    if (*rows[i].assignment != 0) Compile(rows[i].assignment);
    for (int frame = 0; frame < 3; ++frame) scene.Update(16);
    EXPECT_EQ(m->IsVisible(), rows[i].shown);
    EXPECT_EQ(l->IsVisible(), rows[i].lit);
  }
  // Every frame read the kept value; the increment ran when the flag was bound, never again.
  EXPECT_EQ(Read(L"count"), 1);
  EXPECT_TRUE(n->IsVisible());
  EXPECT_TRUE(composer->reports.empty());
}

// A flag on an object-typed global follows the variable, as one on a number does: what the
// item shows does not depend on whether the script's change came before or after the binding.
TEST_F(SorvathSceneFlags, AFlagOnAnObjectGlobalFollowsTheVariable) {
  Compile(U"String name = \"x\";\nObject thing = null;\n");
  ASSERT_NE(Stage("<model id=\"s\"><controllers><quick_vis_flag><expr_lang value=\"sorvath\"/>"
                  "<flag_expr0 value=\"name\"/></quick_vis_flag></controllers></model>"
                  "<model id=\"o\"><controllers><quick_vis_flag><expr_lang value=\"sorvath\"/>"
                  "<flag_expr0 value=\"thing\"/></quick_vis_flag></controllers></model>"),
            nullptr);
  Composer::CommonSerializer *named = Item(L"s");
  Composer::CommonSerializer *thing = Item(L"o");
  ASSERT_NE(named, nullptr);
  ASSERT_NE(thing, nullptr);
  const struct {
    const char32_t *assignment;
    bool named, thing;
  } rows[] = {{U"", true, false},
              {U"name = null; thing = new Object();", false, true},
              {U"name = \"y\"; thing = null;", true, false}};
  for (const auto &row : rows) {
    SCOPED_TRACE(testing::Message() << static_cast<const void *>(row.assignment));
    if (*row.assignment != 0) Compile(row.assignment);
    for (int frame = 0; frame < 3; ++frame) scene.Update(16);
    EXPECT_EQ(named->IsVisible(), row.named);
    EXPECT_EQ(thing->IsVisible(), row.thing);
  }
  EXPECT_TRUE(composer->reports.empty());
}

// Conditions read a value as flags do: a pointer reads its pointee in its own kind (0.5 through
// a double* holds a pause), and a void* is true when it points anywhere.
TEST_F(SorvathSceneFlags, ConditionsReadPointersAsFlagsDo) {
  Compile(U"double* levelAt = new double[1];\nlevelAt[0] = 0.5;\nvoid* anywhere = (void*) levelAt;\nint after = 0;\n");
  for (const char *condition : {"levelAt", "anywhere"}) {
    SCOPED_TRACE(condition);
    Compile(U"after = 0;");
    ASSERT_NE(Stage(std::string("<space id=\"s\"><controllers><timeline_controller><expr_lang value=\"sorvath\"/>"
                                "<player_command value=\"\"><sequencer><keyframe frame=\"2\" value=\"pause if ") +
                    condition +
                    "&#10;let after = after + 1\"/></sequencer></player_command></timeline_controller></controllers>"
                    "</space>"),
              nullptr);
    for (int frame = 0; frame < 20; ++frame) scene.Update(16);
    EXPECT_EQ(Read(L"after"), 0) << "the pause holds";
    EXPECT_LT(composition->GetCurrentFrame(), 5);
    scene.GetRootSpace().DetachChildSpace(composition.get());
    composition = nullptr;
  }
  EXPECT_TRUE(composer->reports.empty());
}

TEST_F(SorvathSceneFlags, APauseConditionHoldsTheCompositionUntilTheScriptClearsIt) {
  Compile(U"int busy = 1;\nint after = 0;\n");
  ASSERT_NE(Stage("<space id=\"s\"><controllers><timeline_controller><expr_lang value=\"sorvath\"/>"
                  "<player_command value=\"\"><sequencer><keyframe frame=\"2\" value=\"pause if busy &gt; 0&#10;"
                  "let after = after + 1\"/></sequencer></player_command></timeline_controller></controllers></space>"),
            nullptr);
  for (int frame = 0; frame < 10; ++frame) scene.Update(16);
  const double held = composition->GetCurrentFrame();
  EXPECT_LT(held, 5);
  for (int frame = 0; frame < 10; ++frame) scene.Update(16);
  EXPECT_EQ(composition->GetCurrentFrame(), held);
  EXPECT_EQ(Read(L"after"), 0);
  Compile(U"busy = 0;");
  for (int frame = 0; frame < 10; ++frame) scene.Update(16);
  EXPECT_GT(composition->GetCurrentFrame(), held);
  EXPECT_EQ(Read(L"after"), 1);
  EXPECT_TRUE(composer->reports.empty());
}

// What a flag's one evaluation reports goes to the composition's debug output; a flag left
// without a value is no flag, and the default decides.
TEST_F(SorvathSceneFlags, AFlagWhoseTextFailsReportsOnceAndLeavesTheDefault) {
  Compile(U"int shown = 1;\nint zero = 0;\n");
  ASSERT_NE(Stage("<model id=\"m\"><controllers><quick_vis_flag><expr_lang value=\"sorvath\"/>"
                  "<default_flag value=\"invisible\"/></quick_vis_flag></controllers></model>"),
            nullptr);
  Printed output;
  composition->SetDebugOutput(&output);
  auto *flag = BSLCast<MovenaGL::S3DQuickVisibleFlagController>(static_cast<BSLObject *>(Item(L"m")->GetControllerAt(0)));
  ASSERT_NE(flag, nullptr);
  for (const wchar_t *text : {L"shown +", L"nothing", L"shown / zero"}) {
    SCOPED_TRACE(testing::Message() << static_cast<const void *>(text));
    output.errors = 0;
    flag->SetStringValue(MovenaGL::S3DQuickVisibleFlagController::indexFlagExpr0, text);
    EXPECT_FALSE(flag->IsBound(0));
    for (int frame = 0; frame < 3; ++frame) scene.Update(16);
    EXPECT_FALSE(Item(L"m")->IsVisible());
    EXPECT_EQ(output.errors, 1);
  }
  output.errors = 0;
  flag->SetStringValue(MovenaGL::S3DQuickVisibleFlagController::indexFlagExpr0, L"shown");
  scene.Update(16);
  EXPECT_TRUE(Item(L"m")->IsVisible());
  EXPECT_EQ(output.errors, 0);
}

}  // namespace
}  // namespace sorvath_hosting_test
