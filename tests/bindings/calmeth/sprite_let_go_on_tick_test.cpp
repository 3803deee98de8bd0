// A sprite whose owner a timer handler lets go of is deleted on the tick thread, under the
// sprite lock the tick holds. A member the script calls meanwhile, on a value that only borrows
// that sprite, waits for the lock before it looks the sprite up: it finds the sprite gone
// instead of using it after the tick freed it.
#include <string>

#include "loaded_program_fixture.h"

namespace CalmethBindingsTest {
namespace {

class SpriteLetGoOnTick : public LoadedProgramTest {
 protected:
  // Runs call while another thread holds the sprite lock and then ticks p, whose timer lets
  // go of c; the message the call left ("" for none).
  std::string RaisedWhileTheTickLetsGo(const char *call) {
    MovenaGL::MGLSprite *parent = Sprite(L"p");
    if (parent == nullptr) return "no parent";
    return RaisedDuringAHeldTick(parent, 16, call);
  }
};

// The timer on p drops the only owner of p's child c; b borrows c.
const char *const kProgram =
    "Sprite p = null; Sprite c = null; Sprite b = null; "
    "class Drop extends SpriteTimer { boolean onTimer(Sprite s, int ms) { c = null; return true; } } "
    "Drop drop = new Drop(); SpriteMouseListener ml = new SpriteMouseListener(); ";
const char *const kSetUp = "p.addChild(c); b = p.getChildAt(0); p.addTimer(drop); ";

struct LetGoCase {
  const char *made;  // the class of c
  const char *call;  // on b, which borrows c
  const char *raised;
};

TEST_F(SpriteLetGoOnTick, AMemberWaitingForTheTickFindsTheSpriteItsOwnerLetGo) {
  const LetGoCase kCases[] = {
      {"Sprite", "b.getChildCount();", "this が Sprite ではありません"},
      {"Sprite", "b.getChildAt(0);", "this が Sprite ではありません"},
      {"Sprite", "b.getParent();", "this が Sprite ではありません"},
      {"Sprite", "b.getItemAs(\"x\");", "this が Sprite ではありません"},
      {"Sprite", "b.isHitSprite(0.0, 0.0);", "this が Sprite ではありません"},
      {"Sprite", "b.setID(\"x\");", "this が Sprite ではありません"},
      {"Sprite", "b.modifyUIFlag(1, 0);", "this が Sprite ではありません"},
      {"Sprite", "b.getParameter();", "this が Sprite ではありません"},
      {"Sprite", "b.isAction();", "this が Sprite ではありません"},
      {"Sprite", "b.pauseAllAction();", "this が Sprite ではありません"},
      {"Sprite", "b.flushAction();", "this が Sprite ではありません"},
      {"Sprite", "b.hasKeyFocus();", "this が Sprite ではありません"},
      {"Sprite", "b.addChild(new Sprite());", "this が Sprite ではありません"},
      {"Sprite", "b.addTimer(drop);", "this が Sprite ではありません"},
      {"Sprite", "b.attachMouseListener(ml);", "this が Sprite ではありません"},
      {"Sprite", "b.getPosition();", "this が Sprite ではありません"},
      {"Sprite", "b.setPosition(1.0, 2.0);", "this が Sprite ではありません"},
      {"Sprite", "b.setVisible(false);", "this が Sprite ではありません"},
      {"Sprite", "b.getRectangle();", "this が Sprite ではありません"},
      {"Sprite", "b.regulateCenter();", "this が Sprite ではありません"},
      {"Sprite", "b.changePriority(3);", "this が Sprite ではありません"},
      {"Sprite", "b.postUpdate();", "this が Sprite ではありません"},
      {"Sprite", "b.beginAnimation();", "this が Sprite ではありません"},
      {"Sprite", "b.setEnable(false);", "this が Sprite ではありません"},
      {"Sprite", "b.setScrollPos(1);", "this が Sprite ではありません"},
      {"Sprite", "b.setKeyFocus();", "this が Sprite ではありません"},
      {"Sprite", "b.setMouseCapture();", "this が Sprite ではありません"},
      {"Sprite", "b.setSpriteVisible(\"x\", false);", "this が Sprite ではありません"},
      {"Sprite", "b.setText(\"a\");", "this が Sprite ではありません"},
      {"Sprite", "b.createBuffer(4, 4);", "this が Sprite ではありません"},
      {"Sprite", "b.invokeCommands(\"<commands/>\");", "this が Sprite ではありません"},
      {"ButtonSprite", "b.setButtonRepeat(true, 10, 10);", "this が ButtonSprite ではありません"},
      {"ButtonSprite", "b.getButtonStyle();", "this が ButtonSprite ではありません"},
      {"ButtonSprite", "b.setButtonStatus(1);", "this が ButtonSprite ではありません"},
      {"ButtonSprite", "b.setButtonSize(4, 4);", "this が ButtonSprite ではありません"},
      {"MessageSprite", "b.setMessageSpeedRatio(256);", "this が MessageSprite ではありません"},
      {"MessageSprite", "b.addMessageText(\"a\");", "this が MessageSprite ではありません"},
      {"MessageSprite", "b.clearMessage();", "this が MessageSprite ではありません"},
      {"MovieSprite", "b.closeMovieFile();", "this が MovieSprite ではありません"},
      {"MovieSprite", "b.isMoviePlaying();", "this が MovieSprite ではありません"},
      {"WindowSprite", "b.setOptionalFlags(1);", "this が WindowSprite ではありません"},
      {"WindowSprite", "b.isWindowActive();", "this が WindowSprite ではありません"},
      {"WindowSprite", "b.getMonitorFrequency();", "this が WindowSprite ではありません"},
      {"WindowSprite", "b.testLocked();", "this が WindowSprite ではありません"},
  };
  Load(kProgram);
  for (const LetGoCase &row : kCases) {
    SCOPED_TRACE(row.call);
    Load(std::string("p = new Sprite(); c = new ") + row.made + "(); " + kSetUp);
    ASSERT_NE(Sprite(L"b"), nullptr);
    const std::string raised = RaisedWhileTheTickLetsGo(row.call);
    EXPECT_EQ(raised, row.raised);
    EXPECT_EQ(Sprite(L"b"), nullptr);
  }
}

}  // namespace
}  // namespace CalmethBindingsTest
