// RuxalTez4.Sprite's actions, capture and key focus from whole programs: linear moves advanced
// by the tick, completed, cancelled and paused; the focus placed and moved among siblings.
#include <gtest/gtest.h>

#include "sprite_run.h"

namespace sorvath_sprite_test {
namespace {

TEST(SorvathSpriteActions, ALinearMoveAdvancesByTheTickAndCompletesOnFlush) {
  const auto ran = RunSprites(
      "RuxalTez4.Sprite s = new RuxalTez4.Sprite(); double* at = (double*) s.getPosition();"
      "double* to = new double[2]; to[0] = 100; to[1] = 40;"
      "s.setActionLinearTo(1000, 128, to, null, 1.0, 1.0); RuxalTez4Test.Rig.tick(s, 500);"
      "Console.print(\"\" + s.isAction() + \" \" + at[0] + \",\" + at[1] + \" \" + s.getTransparency() + \" \");"
      // Paused actions still run: a start delay of 0 leaves nothing to wait for.
      "s.pauseAllAction(); RuxalTez4Test.Rig.tick(s, 250); s.restartAllAction();"
      "Console.print(\"\" + at[0] + \" \");"
      "s.flushAction(); Console.print(\"\" + s.isAction() + \" \" + at[0] + \" \" + s.getTransparency() + \" \");"
      // Cancelled where it stands; a zero duration completes before the call returns.
      "to[0] = 0; s.setActionLinearTo(1000, 0, to); RuxalTez4Test.Rig.tick(s, 500); s.cancelAction();"
      "RuxalTez4Test.Rig.tick(s, 500); Console.print(\"\" + s.isAction() + \" \" + at[0] + \" \");"
      "double* zoom = new double[2]; zoom[0] = 2; zoom[1] = 3; s.setActionLinearTo(0, 0, null, zoom);"
      "double* z = (double*) s.getZoom(); Console.print(\"\" + s.isAction() + \" \" + z[0] + \",\" + z[1]);");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "1 50.,20. 64 75. 0 100. 128 0 50. 0 2.,3.");
}

TEST(SorvathSpriteActions, TheSlopesShapeTheMoveAndTheZoomFromStartToEnd) {
  // a0 = 0 starts at rest and a1 = 2 ends at twice the uniform speed: a quarter of the way at
  // half the time, for the position and the zoom alike.
  const auto ran = RunSprites(
      "RuxalTez4.Sprite s = new RuxalTez4.Sprite(); double* at = (double*) s.getPosition();"
      "double* to = new double[2]; to[0] = 100; to[1] = 0; double* zoom = new double[2]; zoom[0] = 101; zoom[1] = 1;"
      "s.setActionLinearTo(1000, 0, to, zoom, 0.0, 2.0); RuxalTez4Test.Rig.tick(s, 500);"
      "double* z = (double*) s.getZoom(); Console.print(\"\" + at[0] + \" \" + z[0]);");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "25. 26.");
}

TEST(SorvathSpriteFocus, TheKeyFocusGoesToFocusableChildrenOnly) {
  const auto ran = RunSprites(
      "RuxalTez4.Sprite p = new RuxalTez4.Sprite(); RuxalTez4.Sprite a = new RuxalTez4.Sprite();"
      "RuxalTez4.Sprite b = new RuxalTez4.Sprite(); RuxalTez4.Sprite n = new RuxalTez4.Sprite();"
      "a.setID(\"a\"); b.setID(\"b\"); b.changePriority(1); p.addChild(a); p.addChild(b); p.addChild(n);"
      "a.modifyUIFlag(RuxalTez4.Sprite.uiFocusable); b.modifyUIFlag(RuxalTez4.Sprite.uiFocusable);"
      "Console.print(\"\" + n.setKeyFocus() + a.setKeyFocus() + a.hasKeyFocus() + \" \");"
      "Console.print(\"\" + p.moveNextKeyFocus() + a.hasKeyFocus() + b.hasKeyFocus() + \" \");"
      "Console.print(\"\" + b.killKeyFocus() + b.hasKeyFocus() + \" \");"
      "try { p.moveKeyFocusDirectionOf(null); } catch (Exception e) { Console.print(e.getClass().toString() + \" \"); }"
      // A root answers failure: set and kill still act below it. The parent names the child
      // on the capture path.
      "Console.print(\"\" + p.setMouseCapture() + a.setMouseCapture() + p.getMouseCapture().getID()"
      "  + a.releaseMouseCapture() + (p.getMouseCapture() == null));");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "001 101 00 NullPointerException 00a01");
}

TEST(SorvathSpriteFocus, AFocusMovesBackToTheChildBeforeItAndOffTheFirst) {
  const auto ran = RunSprites(
      "RuxalTez4.Sprite p = new RuxalTez4.Sprite(); RuxalTez4.Sprite a = new RuxalTez4.Sprite();"
      "RuxalTez4.Sprite b = new RuxalTez4.Sprite(); b.changePriority(1); p.addChild(a); p.addChild(b);"
      "a.modifyUIFlag(RuxalTez4.Sprite.uiFocusable); b.modifyUIFlag(RuxalTez4.Sprite.uiFocusable);"
      "b.setKeyFocus(); Console.print(\"\" + p.movePrevKeyFocus() + a.hasKeyFocus() + b.hasKeyFocus() + \" \");"
      "Console.print(\"\" + p.movePrevKeyFocus() + a.hasKeyFocus() + b.hasKeyFocus());");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "110 000");
}

}  // namespace
}  // namespace sorvath_sprite_test

namespace sorvath_sprite_test {
namespace {

TEST(SorvathSpriteItems, ItemsByPathAndTheThreeDView) {
  const auto ran = RunSprites(
      "RuxalTez4.Sprite p = new RuxalTez4.Sprite(); RuxalTez4.Sprite a = new RuxalTez4.Sprite(); a.setID(\"a\");"
      "RuxalTez4.Sprite b = new RuxalTez4.Sprite(); b.setID(\"b\"); p.addChild(a); a.addChild(b);"
      "p.setSpriteVisible(\"a\\\\b\", false); p.setSpriteTransparency(\"a\\\\b\", -1); p.changeSpritePriority(\"a\", -3);"
      "Console.print(\"\" + b.isVisible() + p.isSpriteVisible(\"a\\\\b\") + \" \" + p.getSpriteTransparency(\"a\\\\b\")"
      "  + \" \" + p.getSpritePriority(\"a\") + \" \" + p.getSpritePriority(\"missing\") + p.isSpriteVisible(\"missing\") + \" \");"
      "int* r = new int[4]; r[0] = 9; Console.print(\"\" + p.getSpriteRectangle(\"missing\", r) + r[0] + \" \");"
      "try { p.getSpriteRectangle(\"a\", null); } catch (Exception e) { Console.print(e.getClass().toString() + \" \"); }"
      // A found item writes its rectangle as x, y, width, height; a plain sprite has no text box.
      "RuxalTez4.Image img = new RuxalTez4.Image(); img.createImage(30, 40, RuxalTez4.Image.formatARGB, 32, 0, 1, 0);"
      "b.attachImage(img); b.setPosition(10, 20);"
      "Console.print(\"\" + p.getSpriteRectangle(\"a\\\\b\", r) + r[0] + \",\" + r[1] + \",\" + r[2] + \",\" + r[3] + \" \");"
      "r[0] = 0; Console.print(\"\" + p.getSpriteTextRectangle(\"a\\\\b\", r) + r[0] + \",\" + r[3] + \" \");"
      // No 3D view until a setter makes one; the view follows the record.
      "Console.print(\"\" + (p.getVirtual3DParam() == null) + p.getParallax() + p.getParallaxFocusRatio() + \" \");"
      "p.setParallax(2.5, 0.5, 1.0); float* v = (float*) p.getVirtual3DParam();"
      "Console.print(\"\" + v[0] + \",\" + v[5] + \",\" + p.getParallaxFocusRatio() + \" \");"
      "double* cam = new double[3]; double* target = new double[3]; target[2] = 100; cam[0] = 1;"
      "p.setVirtualCamera(cam, target); double* d = (double*) p.getVirtual3DParam();"
      "Console.print(\"\" + d[4] + \",\" + d[9] + \" \");"
      "float* screen = new float[3]; double* scale = new double[1]; double* aspect = new double[1];"
      "Console.print(\"\" + p.getProjectionScreen(screen, scale, aspect) + screen[2] + scale[0] + \" \");"
      // A write through the view is what the next read reports.
      "v[3] = 2.0; p.getProjectionScreen(screen, scale, aspect); Console.print(\"\" + scale[0] + \" \");"
      "p.dispose(); try { Console.print(\"\" + v[0]); } catch (Exception e) { Console.print(e.getClass().toString()); }");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out,
            "00 4294967295 -3 00 09 NullPointerException 110,20,30,40 110,40 10.1. 320.,2.5,0.5 1.,100. 1512.1. 2. "
            "PointerOutOfBoundsException");
}

}  // namespace
}  // namespace sorvath_sprite_test
