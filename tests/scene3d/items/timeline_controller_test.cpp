// The timeline controller, read from scene-file text: its command lines pause the composition
// (while a script condition holds), make it jump to a frame or a label, and run script lines.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/items/instancing/s3d_composition_player_controller.h"
#include "tests/scene3d/items/items_test_support.h"
#include "tests/scene3d/items/script_condition_double.h"

namespace {

using MovenaGL::S3DCompositionPlayerController;
using MovenaGL::S3DSceneComposer;
using Player = S3DCompositionPlayerController;

class TimelineController : public items_test::ComposedItems {
 protected:
  void SetUp() override {
    ComposedItems::SetUp();
    MovenaGL::InstallScriptConditionHooks(&script);
  }
  void TearDown() override {
    MovenaGL::InstallScriptConditionHooks(nullptr);
    ComposedItems::TearDown();
  }

  // A space holding the controller; the composition playing.
  Player *Make(const std::string &parameters = "") {
    composition = Build("<space id=\"s\"><controllers><timeline_controller>" + parameters +
                        "</timeline_controller></controllers></space>");
    if (composition == nullptr) return nullptr;
    composition->SetDebugOutput(&output);
    owner = Find<S3DSceneComposer::ItemSerializer>(*composition, L"s");
    if (owner == nullptr || owner->GetControllerCount() != 1) return nullptr;
    composition->Play();
    return BSLCast<Player>(static_cast<BSLObject *>(owner->GetControllerAt(0)));
  }

  void Command(Player *player, const wchar_t *text) {
    player->SetStringValue(Player::indexPlayerCommand, text);
    owner->ProgressFrame(0, 0);
  }

  S3DSceneComposer::CompositionClock &Clock() { return composition->GetClock(); }

  items_test::ScriptDouble script;
  items_test::DebugCapture output;
  std::unique_ptr<S3DSceneComposer::Composition> composition;
  S3DSceneComposer::ItemSerializer *owner = nullptr;
};

TEST_F(TimelineController, AFalsePauseConditionLetsTheNextJumpRunInTheSameFrame) {
  Player *player = Make();
  ASSERT_NE(player, nullptr);
  script.variables[L"wait"] = 0;
  Command(player, L"pause if wait\njump 10");
  EXPECT_FALSE(player->IsPaused());
  EXPECT_EQ(Clock().GetPauseCount(), 0);
  EXPECT_TRUE(Clock().IsSeekPending());
  EXPECT_DOUBLE_EQ(Clock().GetSeekTarget(), 10);
  EXPECT_EQ(script.lastLanguage, 1);  // Sorvath unless the file says otherwise
}

// "if" is a token of its own: a bracket may follow it at once.
TEST_F(TimelineController, AConditionMayFollowIfWithoutABlank) {
  Player *player = Make();
  ASSERT_NE(player, nullptr);
  script.variables[L"go"] = 0;
  Command(player, L"jump 10 if(go)");
  EXPECT_FALSE(Clock().IsSeekPending());
  script.variables[L"busy"] = 1;
  Command(player, L"pause if(busy)");
  EXPECT_TRUE(player->IsPaused());
  EXPECT_EQ(Clock().GetPauseCount(), 1);
  // A word that only begins with the letters is no condition.
  Player *other = Make();
  ASSERT_NE(other, nullptr);
  Command(other, L"jump 6 iffy");
  EXPECT_TRUE(Clock().IsSeekPending());
  EXPECT_DOUBLE_EQ(Clock().GetSeekTarget(), 6);
}

TEST_F(TimelineController, AJumpTargetIsALabelsFrameOrElseANumber) {
  const std::string labels =
      "<time_label value=\"\"><sequencer><keyframe frame=\"40\" value=\"fin\"/>"
      "<keyframe frame=\"12\" value=\"25\"/></sequencer></time_label>";
  struct Row {
    const wchar_t *command;
    bool jumps;
    double frame;
  } rows[] = {
      {L"jump fin", true, 40},
      {L"jump 25", true, 12},  // a label of that text comes first
      {L"jump 7.5", true, 7.5},
      {L"  jump\t33  ", true, 33},
      {L"jump 1e999\njump 8", true, 8},  // an infinite frame is skipped
      {L"hop 5", false, 0},
      {L"\r\n\n", false, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(testing::Message() << static_cast<const void *>(row.command) << " " << row.frame);
    Player *player = Make(labels);
    ASSERT_NE(player, nullptr);
    Command(player, row.command);
    EXPECT_EQ(Clock().IsSeekPending(), row.jumps);
    if (row.jumps) {
      EXPECT_DOUBLE_EQ(Clock().GetSeekTarget(), row.frame);
    }
    EXPECT_FALSE(player->HasPendingCommands());
  }
  Player *player = Make(labels);
  ASSERT_NE(player, nullptr);
  SSystem::SStringArray choices;
  ASSERT_TRUE(player->ListValueChoices(Player::indexPlayerCommand, choices));
  ASSERT_EQ(choices.GetLength(), 3u);
  EXPECT_STREQ(choices[0]->GetWideCharArray(), L"pause");
  EXPECT_STREQ(choices[2]->GetWideCharArray(), L"jump fin");
}

TEST_F(TimelineController, AConditionalPauseHoldsWhileItsConditionIsTrueThenTheRestRuns) {
  Player *player = Make("<expr_lang value=\"calmeth\"/>");
  ASSERT_NE(player, nullptr);
  script.variables[L"busy"] = 1;
  Command(player, L"pause if busy\r\nlet done = 5\r\njump 3");
  EXPECT_EQ(script.lastLanguage, 0);
  EXPECT_TRUE(player->IsPaused());
  EXPECT_EQ(Clock().GetPauseCount(), 1);
  EXPECT_TRUE(Clock().IsPaused());
  EXPECT_NE(player->GetFlags() & 0x20, 0u);
  // Commands queued meanwhile wait behind the pause.
  player->SetStringValue(Player::indexPlayerCommand, L"let late = 1");
  owner->ProgressFrame(0, 0);
  owner->PrepareFrameControllers(nullptr, 16);
  EXPECT_TRUE(player->IsPaused());
  EXPECT_EQ(script.variables.count(L"done"), 0u);
  EXPECT_EQ(script.variables.count(L"late"), 0u);

  script.variables[L"busy"] = 0;
  owner->PrepareFrameControllers(nullptr, 16);
  EXPECT_FALSE(player->IsPaused());
  EXPECT_EQ(Clock().GetPauseCount(), 0);
  EXPECT_FALSE(Clock().IsPaused());
  EXPECT_EQ(script.variables[L"done"], 5);
  EXPECT_DOUBLE_EQ(Clock().GetSeekTarget(), 3);
  // The jump dropped what followed it.
  EXPECT_EQ(script.variables.count(L"late"), 0u);
  EXPECT_EQ(player->GetFlags() & 0x20, 0u);
}

TEST_F(TimelineController, AJumpOrRestartOfTheCompositionEndsAConditionalPause) {
  for (const int32_t mode : {2, 3}) {
    SCOPED_TRACE(mode);
    Player *player = Make("<expr_lang value=\"calmeth\"/>");
    ASSERT_NE(player, nullptr);
    // A language the controller does not know keeps the one it had.
    player->SetStringValue(Player::indexExprLang, L"lua");
    EXPECT_STREQ(player->GetStringValue(Player::indexExprLang), L"calmeth");
    script.variables[L"busy"] = 1;
    script.variables.erase(L"done");
    Command(player, L"pause if busy\nlet done = 5");
    ASSERT_TRUE(player->IsPaused());
    owner->ProgressFrame(1, 0);  // the clock alone moving keeps the pause
    EXPECT_TRUE(player->IsPaused());
    EXPECT_EQ(script.variables.count(L"done"), 0u);
    owner->ProgressFrame(mode, 0);
    EXPECT_FALSE(player->IsPaused());
    EXPECT_EQ(script.variables[L"done"], 5);
    EXPECT_FALSE(player->HasPendingCommands());
  }
}

TEST_F(TimelineController, APauseWithoutConditionPausesTheCompositionAndLeavesTheRestPending) {
  Player *player = Make();
  ASSERT_NE(player, nullptr);
  Command(player, L"pause\nlet after = 1");
  EXPECT_FALSE(player->IsPaused());
  EXPECT_EQ(Clock().GetPauseCount(), 1);
  EXPECT_TRUE(player->HasPendingCommands());
  EXPECT_STREQ(player->GetStringValue(Player::indexPlayerCommand), L"pause\nlet after = 1");
  // A new command goes behind what is still pending.
  player->SetStringValue(Player::indexPlayerCommand, L"let more = 2");
  EXPECT_STREQ(player->GetStringValue(Player::indexPlayerCommand), L"let after = 1\nlet more = 2");
  owner->ProgressFrame(0, 0);
  EXPECT_EQ(script.variables[L"after"], 1);
  EXPECT_EQ(script.variables[L"more"], 2);
}

// A Sorvath condition that does not compile counts as true (a pause holds, a jump runs); a
// Calmeth one runs to no value, which is false. Either way its error is printed.
TEST_F(TimelineController, AConditionThatDoesNotCompilePrintsItsErrorAndHoldsOnlyInSorvath) {
  struct Row {
    const char *language;
    bool holds;
  } rows[] = {{"sorvath", true}, {"calmeth", false}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.language);
    output.printed.clear();
    output.errors = 0;
    Player *player = Make(std::string("<expr_lang value=\"") + row.language + "\"/>");
    ASSERT_NE(player, nullptr);
    Command(player, L"pause if (busy\nlet after = 1");
    EXPECT_EQ(player->IsPaused(), row.holds);
    EXPECT_EQ(Clock().GetPauseCount(), row.holds ? 1 : 0);
    EXPECT_EQ(output.errors, 1);
    const std::wstring first = L"error:式が不正です\n(1行 7桁): (busy\n";
    EXPECT_EQ(output.printed.substr(0, first.size()), first);
    // Each frame asks the condition again: it still holds, and what follows waits.
    owner->PrepareFrameControllers(nullptr, 16);
    EXPECT_EQ(player->IsPaused(), row.holds);
    EXPECT_EQ(script.variables.count(L"after"), row.holds ? 0u : 1u);
    script.variables.erase(L"after");

    Player *jumper = Make(std::string("<expr_lang value=\"") + row.language + "\"/>");
    ASSERT_NE(jumper, nullptr);
    Command(jumper, L"jump 4 if (x");
    EXPECT_EQ(Clock().IsSeekPending(), row.holds);
    if (row.holds) {
      EXPECT_DOUBLE_EQ(Clock().GetSeekTarget(), 4);
    }
  }
}

TEST_F(TimelineController, CommandsAreDroppedWhileTheCompositionSuppressesThem) {
  Player *player = Make();
  ASSERT_NE(player, nullptr);
  composition->SetCommandSuppressed(true);
  Command(player, L"jump 5");
  EXPECT_FALSE(Clock().IsSeekPending());
  EXPECT_FALSE(player->HasPendingCommands());
  // Without the language nothing compiles: the pause does not hold.
  composition->SetCommandSuppressed(false);
  MovenaGL::InstallScriptConditionHooks(nullptr);
  Command(player, L"pause if busy");
  EXPECT_FALSE(player->IsPaused());
}

}  // namespace
