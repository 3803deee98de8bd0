// The quick visibility flag, read from scene-file text: the item's visibility follows script
// values taken once, combined and negated, or a default when no flag is set.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/serializer/s3d_common_serializer.h"
#include "scene3d/items/instancing/s3d_quick_visible_flag_controller.h"
#include "tests/scene3d/items/items_test_support.h"
#include "tests/scene3d/items/script_condition_double.h"

namespace {

using MovenaGL::S3DQuickVisibleFlagController;
using MovenaGL::S3DSceneComposer;
using Flag = S3DQuickVisibleFlagController;

// Builds a model item with one visibility flag and checks whether the item shows after a frame.
// SetUp installs the script double behind the condition hooks, so it must run before Make, whose
// CollectSequenceFlags pass binds the expressions through those hooks. Frame then runs the
// controllers and reads the visibility. The double's variables set what the flag sees, and its
// evaluation counter shows whether a frame or a setter evaluated an expression again.
class QuickVisibility : public items_test::ComposedItems {
 protected:
  void SetUp() override {
    ComposedItems::SetUp();
    MovenaGL::InstallScriptConditionHooks(&script);
  }
  void TearDown() override {
    // The hooks point at a member of this fixture, so they are taken out before it is destroyed.
    MovenaGL::InstallScriptConditionHooks(nullptr);
    ComposedItems::TearDown();
  }

  // A model item holding the flag, its expressions bound by the script pass.
  Flag *Make(const std::string &parameters) {
    composition = Build("<model id=\"m\"><controllers><quick_vis_flag>" + parameters +
                        "</quick_vis_flag></controllers></model>");
    if (composition == nullptr) return nullptr;
    item = Find<S3DSceneComposer::CommonSerializer>(*composition, L"m");
    if (item == nullptr || item->GetControllerCount() != 1) return nullptr;
    // Without this pass the expressions are only text. It comes after the item is found and before
    // the flag is handed out, so tests can expect a bound flag.
    composition->CollectSequenceFlags(0, 8);
    return BSLCast<Flag>(static_cast<BSLObject *>(item->GetControllerAt(0)));
  }

  bool Frame() {
    item->PrepareFrameControllers(nullptr, 16);
    return item->IsVisible();
  }

  // Declared before the composition and so destroyed after it, which keeps the variables alive as
  // long as the flags that read them.
  items_test::ScriptDouble script;
  std::unique_ptr<S3DSceneComposer::Composition> composition;
  S3DSceneComposer::CommonSerializer *item = nullptr;
};

TEST_F(QuickVisibility, TwoFlagsCombineAndNegateFromTheVariablesPresentValues) {
  struct Row {
    const char *logic;
    bool negative;
    bool expected[4];  // a, b = (0, 0), (1, 0), (0, 1), (1, 1)
  } rows[] = {
      {"and", false, {false, false, false, true}},
      {"or", false, {false, true, true, true}},
      {"and", true, {true, true, true, false}},
      {"or", true, {true, false, false, false}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(std::string(row.logic) + (row.negative ? " negative" : ""));
    script.variables = {{L"a", 0}, {L"b", 0}};
    Flag *flag = Make(std::string("<comb_logic value=\"") + row.logic + "\"/><neg_logic value=\"" +
                      (row.negative ? "true" : "false") +
                      "\"/><flag_expr0 value=\"a\"/><flag_expr1 value=\"b\"/>");
    ASSERT_NE(flag, nullptr);
    ASSERT_TRUE(flag->IsBound(0) && flag->IsBound(1));
    // Taken after Make, since binding evaluates each expression once.
    const int evaluations = script.evaluations;
    for (int k = 0; k < 4; ++k) {
      // The two low bits of k give the order of the expected column: k = 1 is a set and b clear, k
      // = 2 the reverse.
      script.variables[L"a"] = k & 1;
      script.variables[L"b"] = (k >> 1) & 1;
      EXPECT_EQ(Frame(), row.expected[k]) << "a " << (k & 1) << " b " << ((k >> 1) & 1);
    }
    // Frames read the kept values; nothing is evaluated again.
    EXPECT_EQ(script.evaluations, evaluations);
  }
}

TEST_F(QuickVisibility, WithoutAFlagTheDefaultDecides) {
  struct Row {
    const char *name;
    bool startVisible;
    bool expected;
  } rows[] = {{"invisible", true, false}, {"visible", false, true}, {"timeline", false, false},
              {"timeline", true, true}};
  for (const Row &row : rows) {
    SCOPED_TRACE(std::string(row.name) + (row.startVisible ? " from visible" : " from hidden"));
    Flag *flag = Make(std::string("<default_flag value=\"") + row.name + "\"/>");
    ASSERT_NE(flag, nullptr);
    item->SetVisible(row.startVisible);
    EXPECT_EQ(Frame(), row.expected);
    // A second frame must give the same answer: applying the default once may not change what the
    // next frame decides.
    EXPECT_EQ(Frame(), row.expected);
  }
  // A value that leads nowhere counts as no flag.
  Flag *flag = Make("<flag_expr0 value=\"missing\"/>");
  ASSERT_NE(flag, nullptr);
  // The double accepts the unknown name and keeps it, so the flag is bound, but reading its truth
  // gives none. The default "visible" then shows the hidden item.
  ASSERT_TRUE(flag->IsBound(0));
  item->SetVisible(false);
  EXPECT_TRUE(Frame());
}

TEST_F(QuickVisibility, AnExpressionIsEvaluatedWhenItChangesOnly) {
  script.variables = {{L"a", 1}, {L"b", 0}};
  Flag *flag = Make("<flag_expr0 value=\"a\"/>");
  ASSERT_NE(flag, nullptr);
  EXPECT_EQ(script.lastLanguage, 1);  // Sorvath unless the file says otherwise
  const int evaluations = script.evaluations;
  // The same text again costs no evaluation; only the different text "b" below adds one.
  flag->SetStringValue(Flag::indexFlagExpr0, L"a");
  EXPECT_EQ(script.evaluations, evaluations);
  flag->SetStringValue(Flag::indexFlagExpr0, L"b");
  EXPECT_EQ(script.evaluations, evaluations + 1);
  EXPECT_FALSE(Frame());
  // Null takes the expression away: its text reads as empty, and the default decides again.
  flag->SetStringValue(Flag::indexFlagExpr0, nullptr);
  EXPECT_FALSE(flag->IsBound(0));
  EXPECT_STREQ(flag->GetStringValue(Flag::indexFlagExpr0), L"");
  EXPECT_TRUE(Frame());  // the default "visible"
  // Unknown choice names keep the setting.
  flag->SetStringValue(Flag::indexExprLang, L"lua");
  EXPECT_STREQ(flag->GetStringValue(Flag::indexExprLang), L"sorvath");
}

TEST_F(QuickVisibility, ARestartUnderSuppressionPutsBackTheVisibilityFromBefore) {
  script.variables = {{L"a", 0}};
  Flag *flag = Make("<flag_expr0 value=\"a\"/>");
  ASSERT_NE(flag, nullptr);
  item->SetVisible(true);
  // Saves the visibility, here true, for the next restart to put back.
  item->ProgressFrame(3, 0);  // not yet applied: the visibility is saved
  composition->SetCommandSuppressed(true);
  // The leading blank makes this a different text, so the setter binds again, although the double
  // trims it to the same variable.
  flag->SetStringValue(Flag::indexFlagExpr0, L" a");  // bound again, seeing the suppression
  EXPECT_FALSE(Frame());
  // The frame hid the item because a is 0; this second restart brings back the saved true.
  item->ProgressFrame(3, 0);
  EXPECT_TRUE(item->IsVisible());
}

}  // namespace
