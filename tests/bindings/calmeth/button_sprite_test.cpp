// ButtonSprite as programs use it: looks from images, styles and colour lists, the look record
// both ways, the required arguments, and the script listener the button calls.
#include "bindings/calmeth/cm_member_value.h"
#include "loaded_program_fixture.h"
#include "calmeth/corelib/declaration/cm_native_structure.h"
#include "calmeth/corelib/declaration/cm_native_this.h"
#include "common/movenaglx/sprite/button/mglx_sprite_button.h"

namespace CalmethBindingsTest {
namespace {

class ButtonSprites : public LoadedProgramTest {
 protected:
  MovenaGL::MGLSpriteButton *Button(const wchar_t *name) {
    SSystem::SObject *engine = Calmeth::ResolveEngineObject(Global(name));
    return engine != nullptr ? BSLCast<MovenaGL::MGLSpriteButton>(engine) : nullptr;
  }
};

const char *const kImages =
    "Image img(int w) { Image i = new Image(); i.createImage(w, 4); return i; } "
    "Image[] two() { Image[] a = new Image[2]; a[0] = img(10); a[1] = img(12); return a; } ";

TEST_F(ButtonSprites, LooksAndTheirRecord) {
  const Row rows[] = {
      {"ButtonSprite b = new ButtonSprite(); Image[] none = null; b.createSimpleButton(none, false, null, null, null, "
       "null, null); return 1;",
       "!sizeButton 引数が null です"},
      {"ButtonSprite b = new ButtonSprite(); Image[] none = null; b.createSimpleButton(none, false, null, new Size(), "
       "null, null, null); return 1;",
       "!textStyle 引数が null です"},
      {"ButtonSprite b = new ButtonSprite(); b.createSimpleRectButton(null, null); return 1;", "!sizeRect 引数が null です"},
      // A text button asks for its style before its size.
      {"ButtonSprite b = new ButtonSprite(); b.createSimpleTextButton(null, null, null, null); return 1;",
       "!textStyle 引数が null です"},
      {"ButtonSprite b = new ButtonSprite(); b.createSimpleTextButton(new TextSprite.TextStyle(), null, null, null); "
       "return 1;",
       "!sizeTextExt 引数が null です"},
      // Two images under flagNormal4Buttons: statuses 0 and 1 get faces, 2 and 6 none. The
      // button only refers to the images: the script keeps them.
      {"ButtonSprite b = new ButtonSprite(); Image[] kept = two(); boolean r = b.createSimpleImageButton(kept); ButtonSprite.ButtonStyle s = "
       "b.getButtonStyle(); return \"\" + r + \" \" + s.maskStatus + \" \" + s.flagHitRect + \" \" + "
       "(s.imgButton[0] != null) + (s.imgButton[1] != null) + (s.imgButton[2] == null) + (s.imgButton[6] == null) + "
       "\" \" + s.textStyle[3].font.nSize;",
       "false 71 false truetruetruetrue 16"},
      // The record handed back keeps type, mask, flag and colours.
      {"ButtonSprite b = new ButtonSprite(); int[] back = new int[8]; back[1] = 0x112233; "
       "b.createSimpleRectButton(new Size(20, 10), back, ButtonSprite.flagAllStatus, ButtonSprite.typeCheck); "
       "ButtonSprite.ButtonStyle s = b.getButtonStyle(); b.setButtonStyle(s); ButtonSprite.ButtonStyle t = "
       "b.getButtonStyle(); return \"\" + t.typeButton + \" \" + t.maskStatus + \" \" + t.flagHitRect + \" \" + "
       "t.rgbaBackColor[1];",
       "1 255 true 1122867"},
      // A button child comes back as a ButtonSprite.
      {"Sprite p = new Sprite(); ButtonSprite b = new ButtonSprite(); b.setButtonStatus(ButtonSprite.statusFocus); "
       "p.addChild(b); ButtonSprite c = p.getChildAt(0); return \"\" + c.getButtonStatus() + \" \" + "
       "(b.newButtonImageReference(9) == null);",
       "1 true"},
  };
  for (const Row &row : rows) EXPECT_EQ(Run(std::string(kImages) + row.source), row.expected) << row.source;
}

TEST_F(ButtonSprites, TheListenerDecidesWhetherAPushIsHandled) {
  Load("int heard = 0; class Pushes extends ButtonSprite.Listener { int n = 0; boolean last = false; "
       "function onButtonPushed(b, r) { n = n + 1; heard = heard + 1; if (r) last = true; return true; } "
       "function onChangedButtonStatus(b) { heard = heard + 10; return true; } } "
       "ButtonSprite b = new ButtonSprite(); Pushes p = new Pushes(); b.attachButtonListener(p); "
       "ButtonSprite c = new ButtonSprite(); Pushes q = new Pushes(); c.attachButtonListener(q); q = null; "
       "b.enableDrag(true); ");
  MovenaGL::MGLSpriteButton *b = Button(L"b");
  MovenaGL::MGLSpriteButton *c = Button(L"c");
  ASSERT_NE(b, nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(b->GetDragThreshold(), 8);
  b->Lock(-1);
  b->OnButtonPushed(true);
  c->OnButtonPushed(false);  // its listener was let go of: nothing runs
  b->Unlock();
  EXPECT_EQ(Calmeth::ReadMemberInteger(Ctx(), Global(L"p"), L"n"), 1);
  int64_t heard = 0;
  ASSERT_TRUE(Global(L"heard") != nullptr && Global(L"heard")->GetInteger(heard));
  EXPECT_EQ(heard, 1);  // only b's listener heard it
  // A status change reaches the handler, whose answer comes back.
  EXPECT_EQ(b->GetButtonListener()->OnChangedButtonStatus(b), 1);
  ASSERT_TRUE(Global(L"heard")->GetInteger(heard));
  EXPECT_EQ(heard, 11);
  Calmeth::CMMemberValue last(Ctx(), Global(L"p"), L"last");
  ASSERT_NE(last.Designated(), nullptr);
  EXPECT_TRUE(last.Designated()->GetBoolean());
  Load("b.attachButtonListener(null); ");
  EXPECT_EQ(b->GetButtonListener(), nullptr);
  b->Lock(-1);
  b->OnButtonPushed(false);
  b->Unlock();
  EXPECT_EQ(Calmeth::ReadMemberInteger(Ctx(), Global(L"p"), L"n"), 1);
}

// What the button hears back from its listener: true from a handler that takes the push, false
// from the default, and false from a handler whose parameters do not fit, which never runs.
TEST_F(ButtonSprites, AListenersAnswerIsWhatTheButtonSees) {
  Load("class Takes extends ButtonSprite.Listener { int n = 0; function onButtonPushed(b, r) { n = n + 1; "
       "return true; } } "
       "class Wrong extends ButtonSprite.Listener { int n = 0; function onButtonPushed(String s) { n = n + 1; "
       "return true; } } "
       "ButtonSprite t = new ButtonSprite(); Takes tl = new Takes(); t.attachButtonListener(tl); "
       "ButtonSprite w = new ButtonSprite(); Wrong wl = new Wrong(); w.attachButtonListener(wl); "
       "ButtonSprite d = new ButtonSprite(); ButtonSprite.Listener dl = new ButtonSprite.Listener(); "
       "d.attachButtonListener(dl); d.enableDrag(true, 0); ");
  const struct {
    const wchar_t *button;
    const wchar_t *listener;
    bool handled;
    int64_t runs;
  } rows[] = {{L"t", L"tl", true, 1}, {L"w", L"wl", false, 0}, {L"d", L"dl", false, 0}};
  for (const auto &row : rows) {
    MovenaGL::MGLSpriteButton *button = Button(row.button);
    ASSERT_NE(button, nullptr);
    MovenaGL::MGLSpriteButtonListener *listener = button->GetButtonListener();
    ASSERT_NE(listener, nullptr);
    button->Lock(-1);
    EXPECT_EQ(listener->OnButtonPushed(button, false), row.handled);
    button->Unlock();
    EXPECT_EQ(Calmeth::ReadMemberInteger(Ctx(), Global(row.listener), L"n"), row.runs);
  }
  EXPECT_EQ(Button(L"d")->GetDragThreshold(), 0);
}

}  // namespace
}  // namespace CalmethBindingsTest
