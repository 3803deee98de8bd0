// RuxalTez4.WindowSprite, RectangleSprite and TextSprite from whole programs: a window sprite
// reached as a Window and as a Sprite, the rectangle's hit by its colour's alpha, text styles
// in and out.
#include <gtest/gtest.h>

#include "sprite_run.h"
#include "system/thread/system_locks.h"

namespace sorvath_sprite_test {
namespace {

TEST(SorvathWidgetSprites, AWindowSpriteIsBothWindowAndSprite) {
  // The locks belong to the process and may already exist from an earlier test, so they are
  // created just when missing. The program below calls lock, which needs them.
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  const auto ran = RunSprites(
      "RuxalTez4.WindowSprite w = new RuxalTez4.WindowSprite(); w.setID(\"win\");"
      "Console.print(\"\" + w.lock(0) + w.unlock() + w.postUpdate(null) + w.postUpdate(1, 2, 3, 4) + \" \");"
      "RuxalTez4.Sprite direct = w.getDirectRoot(); RuxalTez4.Sprite again = w.getDirectRoot();"
      "Console.print(direct.getClass().toString() + (direct != again) + \" \");"
      "RuxalTez4.Sprite copy = w.duplicate(); Console.print(copy.getClass().toString() + \" \" + copy.getID() + \" \");"
      "RuxalTez4.Sprite p = new RuxalTez4.Sprite(); p.addChild(w); Console.print(p.getChildAt(0).getClass().toString() + \" \");"
      "w.enableSpriteTimer(false); w.setAutoHideCursor(0x7FFFFFFFFF); w.dispose();"
      "try { direct.getID(); } catch (Exception e) { Console.print(e.getClass().toString()); }");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // Wrapper classes differ by route: getDirectRoot and duplicate give a plain Sprite, the copy
  // keeping its ID, while the child list gives the window sprite back as a WindowSprite. The
  // direct root goes with its window, so its wrapper throws after w.dispose().
  EXPECT_EQ(ran.out, "1111 RuxalTez4.Sprite1 RuxalTez4.Sprite win RuxalTez4.WindowSprite NullPointerException");
}

TEST(SorvathWidgetSprites, ARectangleIsHitOnlyWithAnOpaqueEnoughColour) {
  // The point is stored anew before each lookup because a hit may rewrite it. The last colour is
  // fully opaque, so that the miss at x = 10 can come from the width alone.
  const auto ran = RunSprites(
      "RuxalTez4.Sprite p = new RuxalTez4.Sprite(); RuxalTez4.RectangleSprite r = new RuxalTez4.RectangleSprite();"
      "r.setID(\"r\"); p.addChild(r); r.setRectangleSize(10, 8); int* size = (int*) r.getRectangleSize();"
      "double* pt = new double[2];"
      "r.setRectangleColor(0x80FF0000); pt[0] = 5; pt[1] = 5; Console.print(\"\" + size[0] + \"x\" + size[1] + \" \" + r.getRectangleColor()"
      "  + \" \" + (p.getHitSpriteAt(pt) != null) + \" \");"
      "r.setRectangleColor(0x7FFF0000); pt[0] = 5; pt[1] = 5; Console.print(\"\" + (p.getHitSpriteAt(pt) == null) + \" \");"
      "r.setRectangleColor(0xFF000000); pt[0] = 10; pt[1] = 5; Console.print(\"\" + (p.getHitSpriteAt(pt) == null) + \" \");"
      "Console.print(r.duplicate().getClass().toString());");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // The colour comes back unsigned: 0x80FF0000 is 2164195328. Alpha 0x80 is hit and 0x7F is not,
  // which pins the threshold between them. x = 10 lies outside a width of 10.
  EXPECT_EQ(ran.out, "10x8 2164195328 1 1 1 RuxalTez4.RectangleSprite");
}

TEST(SorvathWidgetSprites, TextStylesGoInFromTheDefaultsAndComeBack) {
  // The style object is changed after setTextStyle to show that the sprite took its own copy, the
  // nested font included.
  const auto ran = RunSprites(
      "RuxalTez4.TextSprite t = new RuxalTez4.TextSprite(); Console.print(\"\" + t.getUIFlag() + \" \");"
      "RuxalTez4.TextSprite.TextStyle style = new RuxalTez4.TextSprite.TextStyle();"
      "style.boxAlign = RuxalTez4.TextSprite.alignCenter; style.font.size = 24; style.font.face = \"Serif\";"
      "style.prohibition = \"、。\"; t.setTextStyle(style); style.prohibition = \"x\"; style.font.face = \"Other\";"
      "RuxalTez4.TextSprite.TextStyle back = t.getTextStyle();"
      "Console.print(\"\" + back.boxAlign + \" \" + back.font.size + \" \" + back.font.face + \" \" + back.prohibition + \" \");"
      "t.setText(\"abc\"); Console.print(t.getText() + \" \" + t.duplicate().getClass().toString() + \" \");"
      "try { t.setTextStyle(null); } catch (Exception e) { Console.print(e.getClass().toString()); }");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // A new text sprite starts with flag 64, the value hit_transparency sets on a plain sprite. The
  // style reads back as it was at the call, not with "x" and "Other".
  EXPECT_EQ(ran.out, "64 2 24 Serif 、。 abc RuxalTez4.TextSprite NullPointerException");
}

}  // namespace
}  // namespace sorvath_sprite_test
