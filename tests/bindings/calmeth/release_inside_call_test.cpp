// A script that lets go of the sprite an engine call runs on, inside that call: the engine's
// pass goes on with the sprite to its end and only then does the sprite go (the sanitizer build
// sees no use after free), and the script's name reads null at once.
#include <string>

#include "loaded_program_fixture.h"
#include "calmeth/corelib/declaration/cm_native_this.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "system/thread/system_locks.h"

namespace CalmethBindingsTest {
namespace {

class CalmethReleaseInsideCall : public LoadedProgramTest {
 protected:
  std::string Text(const wchar_t *name) { return Utf8(Calmeth::CMObject::GetMemberText(machine_, Ctx(), name, L"?", nullptr)); }
};

// Each row: the program, the sprite the engine calls (under the sprite lock, as the engine's
// threads call it) and how, and the name the script lets go of inside the call.
struct ReleaseRow {
  const char *name;
  const char *program;
  const wchar_t *target;
  void (*call)(MovenaGL::MGLSprite *target);
  const char *dropped;
};

const ReleaseRow kRows[] = {
    {"the child lets itself go in its own timer",
     "class Drop extends SpriteTimer { function onTimer(s, t) { child = null; return false; } } "
     "Sprite driven = new Sprite(); Sprite child = new Sprite(); driven.addChild(child); "
     "Drop d = new Drop(); child.addTimer(d); ",
     L"driven", [](MovenaGL::MGLSprite *target) { target->OnTimer(16); }, "child"},
    {"a command from a button reaches the parent's listener, which lets the parent go",
     "class Drop extends SpriteKeyListener { function onCommand(s, c, p, k, n, o) { parent = null; return false; } } "
     "Sprite parent = new Sprite(); Sprite driven = new Sprite(); parent.addChild(driven); "
     "Drop d = new Drop(); parent.attachKeyListener(d); ",
     L"driven", [](MovenaGL::MGLSprite *target) { target->PostCommand(L"ok", 0, 0, 0, false); }, "parent"},
    {"a key listener lets its sprite go and the key goes on to the focus",
     "class Drop extends SpriteKeyListener { function onKeyDown(s, k, f) { parent = null; return false; } } "
     "Sprite parent = new Sprite(); Sprite focus = new Sprite(); parent.addChild(focus); focus.modifyUIFlag(0x20); "
     "focus.setKeyFocus(); Drop d = new Drop(); parent.attachKeyListener(d); ",
     L"parent", [](MovenaGL::MGLSprite *target) { target->OnKeyDown(0x09, 0); }, "parent"},
    // By id: the sprite found is changed, and its handler may let go of it.
    {"a button checked by its id lets itself go in its status listener",
     "class Drop extends ButtonSprite.Listener { function onChangedButtonStatus(b) { "
     "  if (button != null) { driven.detachChild(button); button = null; } return false; } } "
     "Sprite driven = new Sprite(); ButtonSprite button = new ButtonSprite(); button.setID(\"b\"); "
     "driven.addChild(button); Drop d = new Drop(); button.attachButtonListener(d); ",
     L"driven", [](MovenaGL::MGLSprite *target) { target->CheckSpriteButton(L"b", true); }, "button"},
    {"a button disabled by its id lets itself go in its status listener",
     "class Drop extends ButtonSprite.Listener { function onChangedButtonStatus(b) { "
     "  if (button != null) { driven.detachChild(button); button = null; } return false; } } "
     "Sprite driven = new Sprite(); ButtonSprite button = new ButtonSprite(); button.setID(\"b\"); "
     "driven.addChild(button); Drop d = new Drop(); button.attachButtonListener(d); ",
     L"driven", [](MovenaGL::MGLSprite *target) { target->SetSpriteEnable(L"b", false); }, "button"},
    {"a button checked by its id lets go of the sprite the id was looked up from",
     "class Drop extends ButtonSprite.Listener { function onChangedButtonStatus(b) { driven = null; return false; } } "
     "Sprite driven = new Sprite(); ButtonSprite button = new ButtonSprite(); button.setID(\"b\"); "
     "driven.addChild(button); Drop d = new Drop(); button.attachButtonListener(d); ",
     L"driven", [](MovenaGL::MGLSprite *target) { target->CheckSpriteButton(L"b", true); }, "driven"},
    // The focus moves: the handler of the one losing it may let go of the parent or of the
    // one taking it.
    {"a button losing the focus to a sibling lets go of their parent",
     "class Drop extends ButtonSprite.Listener { function onChangedButtonStatus(b) { "
     "  if (armed) { armed = false; parent = null; } return false; } } boolean armed = false; "
     "Sprite parent = new Sprite(); ButtonSprite old = new ButtonSprite(); parent.addChild(old); "
     "old.modifyUIFlag(0x20); old.setKeyFocus(); Sprite driven = new Sprite(); parent.addChild(driven); "
     "driven.modifyUIFlag(0x20); Drop d = new Drop(); old.attachButtonListener(d); armed = true; ",
     L"driven", [](MovenaGL::MGLSprite *target) { target->SetKeyFocus(); }, "parent"},
    {"a button losing the focus lets go of the sibling taking it",
     "class Drop extends ButtonSprite.Listener { function onChangedButtonStatus(b) { "
     "  if (armed) { armed = false; parent.detachChild(driven); driven = null; } return false; } } "
     "boolean armed = false; Sprite parent = new Sprite(); ButtonSprite old = new ButtonSprite(); "
     "parent.addChild(old); old.modifyUIFlag(0x20); old.setKeyFocus(); Sprite driven = new Sprite(); "
     "parent.addChild(driven); driven.modifyUIFlag(0x20); Drop d = new Drop(); old.attachButtonListener(d); "
     "armed = true; ",
     L"driven", [](MovenaGL::MGLSprite *target) { target->SetKeyFocus(); }, "driven"},
    {"a focused button whose focus is taken away lets go of its parent",
     "class Drop extends ButtonSprite.Listener { function onChangedButtonStatus(b) { "
     "  if (armed) { armed = false; parent = null; } return false; } } boolean armed = false; "
     "Sprite parent = new Sprite(); ButtonSprite driven = new ButtonSprite(); parent.addChild(driven); "
     "driven.modifyUIFlag(0x20); driven.setKeyFocus(); Drop d = new Drop(); driven.attachButtonListener(d); "
     "armed = true; ",
     L"driven", [](MovenaGL::MGLSprite *target) { target->KillKeyFocus(); }, "parent"},
    // The pointer walks: a handler may let go of the sprite the walk is about to enter.
    {"a child's onMouseLeave lets the new hover child go before the move reaches it",
     "class Leave extends SpriteMouseListener { function onMouseLeave(s, f) { driven.detachChild(next); next = null; } } "
     "Sprite driven = new Sprite(); Sprite left = new Sprite(); left.setClickableRect(new Rect(0, 0, 10, 10)); "
     "driven.addChild(left); Sprite next = new Sprite(); next.setClickableRect(new Rect(10, 0, 10, 10)); "
     "driven.addChild(next); Leave held = new Leave(); left.attachMouseListener(held); ",
     L"driven",
     [](MovenaGL::MGLSprite *target) {
       target->OnMouseMove(5, 5, 0);
       target->OnMouseMove(15, 5, 0);
       target->OnMouseMove(15, 5, 0);
     },
     "next"},
    {"a scripted hit test lets go of the child the pointer is leaving before the leave reaches it",
     "class Drop extends RenderableSprite { function isHitTest(x, y) { "
     "  if (x >= 10 && left != null) { driven.detachChild(left); left = null; } return false; } } "
     "Sprite driven = new Sprite(); Sprite left = new Sprite(); left.setClickableRect(new Rect(0, 0, 10, 10)); "
     "driven.addChild(left); Drop next = new Drop(); driven.addChild(next); ",
     L"driven",
     [](MovenaGL::MGLSprite *target) {
       target->OnMouseMove(5, 5, 0);
       target->OnMouseMove(15, 5, 0);
     },
     "left"},
    {"a child's listener lets go of the child and of its own last count in its button handler",
     "class Drop extends SpriteMouseListener { function onLButtonDown(s, x, y, f) { "
     "  child.detachMouseListener(this); held = null; driven.detachChild(child); child = null; return false; } } "
     "Sprite driven = new Sprite(); Sprite child = new Sprite(); child.setClickableRect(new Rect(0, 0, 10, 10)); "
     "driven.addChild(child); Drop held = new Drop(); child.attachMouseListener(held); ",
     L"driven",
     [](MovenaGL::MGLSprite *target) {
       target->OnButtonDown(5, 5, 0);
       target->OnButtonUp(5, 5, 0);
     },
     "child"},
    // A button's push: the handler may let go of the button and of its own listener.
    {"a button's listener lets go of itself and of the button in onButtonPushed, from the parent's walk",
     "class Drop extends ButtonSprite.Listener { function onButtonPushed(b, r) { "
     "  button.attachButtonListener(null); held = null; driven.detachChild(button); button = null; return false; } } "
     "Sprite driven = new Sprite(); ButtonSprite button = new ButtonSprite(); "
     "button.createSimpleRectButton(new Size(10, 10), new int[8], ButtonSprite.flagAllStatus, 0); driven.addChild(button); "
     "Drop held = new Drop(); button.attachButtonListener(held); ",
     L"driven",
     [](MovenaGL::MGLSprite *target) {
       target->OnButtonDown(5, 5, 0);
       target->OnButtonUp(5, 5, 0);
     },
     "button"},
    {"a focused button's listener lets go of the button and its parent on the key's push",
     "class Drop extends ButtonSprite.Listener { function onButtonPushed(b, r) { driven = null; button = null; "
     "  return false; } } "
     "Sprite driven = new Sprite(); ButtonSprite button = new ButtonSprite(); driven.addChild(button); "
     "button.modifyUIFlag(0x20); button.setKeyFocus(); Drop held = new Drop(); button.attachButtonListener(held); ",
     L"driven",
     [](MovenaGL::MGLSprite *target) {
       target->OnKeyDown(0x20, 0);
       target->OnKeyUp(0x20, 0);
     },
     "driven"},
};

TEST_F(CalmethReleaseInsideCall, TheSpriteGoesOnlyAfterTheEnginesPassOverIt) {
  for (const ReleaseRow &row : kRows) {
    SCOPED_TRACE(row.name);
    FreshMachine();
    Load(row.program);
    MovenaGL::MGLSprite *target = Sprite(row.target);
    ASSERT_NE(target, nullptr);
    // The sprite lock is the process's system lock: taken and given back without the sprite,
    // which may be gone by then.
    SSystem::SystemLock->Lock(-1);
    row.call(target);
    SSystem::SystemLock->Unlock();
    Load(std::string("String gone = \"\" + (") + row.dropped + " == null);");
    EXPECT_EQ(Text(L"gone"), "true");
    EXPECT_EQ(Ctx()->GetPendingException(), nullptr);
  }
}

// A script's own call on a sprite whose change reaches a button's status listener, which lets
// go of the sprite the call runs on: the call goes on with it to its end.
TEST_F(CalmethReleaseInsideCall, AMemberCallGoesOnWithTheSpriteItsListenerLetGo) {
  const struct {
    const char *call;
    const char *dropped;
  } rows[] = {
      {"button.checkButton(true);", "button"},
      {"button.setEnable(false);", "button"},
      {"driven.detachChild(button);", "driven"},
      {"other.addChild(button);", "other"},
      {"other.addChild(button);", "button"},
      {"button.changePriority(5);", "driven"},
      {"button.changePriority(5);", "button"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(std::string(row.call) + " dropping " + row.dropped);
    FreshMachine();
    Load(std::string("class Drop extends ButtonSprite.Listener { function onChangedButtonStatus(b) { "
                     "  if (armed) { armed = false; ") + row.dropped + " = null; } return false; } } "
         "boolean armed = false; Sprite driven = new Sprite(); Sprite other = new Sprite(); "
         "ButtonSprite button = new ButtonSprite(); "
         "button.modifyUIFlag(0x20); driven.addChild(button); button.setKeyFocus(); Drop d = new Drop(); "
         "button.attachButtonListener(d); armed = true; ");
    Load(row.call);
    Load(std::string("String gone = \"\" + (") + row.dropped + " == null);");
    EXPECT_EQ(Text(L"gone"), "true");
  }
}

// A key listener that lets go of itself inside onStartComposition: the form it filled is still
// read back into the engine's record, and the face text outlives the listener's last count.
TEST_F(CalmethReleaseInsideCall, AKeyListenerLettingItselfGoInItsStartCompositionStillAnswersTheForm) {
  Load("class Drop extends SpriteKeyListener { function onStartComposition(s, f) { "
       "  target.detachKeyListener(this); held = null; f.nFlags = 4; f.fsFontStyle.nSize = 30; "
       "  f.fsFontStyle.strFace = \"Serif\"; return true; } } "
       "Sprite target = new Sprite(); Drop held = new Drop(); target.attachKeyListener(held); ");
  MovenaGL::MGLSprite *target = Sprite(L"target");
  ASSERT_NE(target, nullptr);
  MovenaGL::MGLSpriteCompositionInfo info{};
  SSystem::SystemLock->Lock(-1);
  const bool answered = target->OnStartComposition(&info);
  SSystem::SystemLock->Unlock();
  EXPECT_TRUE(answered);
  EXPECT_EQ(info.flags, 4u);
  EXPECT_EQ(info.fontSize, 30u);
  ASSERT_NE(info.fontFace, nullptr);
  EXPECT_EQ(std::wstring(info.fontFace), L"Serif");
  Load("String gone = \"\" + (held == null);");
  EXPECT_EQ(Text(L"gone"), "true");
}

}  // namespace
}  // namespace CalmethBindingsTest
