// A whole program's sprite tree drawn: rectangles, an image and a script timer that moves one
// sprite, painted by the paint buffer into an image the script reads back pixel by pixel.
#include <gtest/gtest.h>

#include "sprite_run.h"

namespace sorvath_sprite_test {
namespace {

TEST(SorvathSpritePixels, AScriptTreeWithATimerDrawsWhereTheScriptPutIt) {
  const auto ran = RunSprites(
      "void show(RuxalTez4.Image t, int x, int y) { uint* px = new uint[1]; t.getPixelARGB(px, x, y);"
      "  Console.print(\"\" + px[0] + \" \"); }"
      "class Mover extends RuxalTez4.SpriteTimer {"
      "  public boolean onTimer(RuxalTez4.Sprite s, uint ms) { s.setPosition(20, 0); return true; } }"
      "RuxalTez4.Sprite root = new RuxalTez4.Sprite();"
      "RuxalTez4.RectangleSprite back = new RuxalTez4.RectangleSprite(); back.setRectangleSize(32, 32);"
      "back.setRectangleColor(0xFF0000FF); back.changePriority(10); root.addChild(back);"
      "RuxalTez4.RectangleSprite red = new RuxalTez4.RectangleSprite(); red.setRectangleSize(8, 8);"
      "red.setRectangleColor(0xFFFF0000); root.addChild(red);"
      "RuxalTez4.Image green = new RuxalTez4.Image(); green.createImage(4, 4, RuxalTez4.Image.formatARGB, 32);"
      "green.fillImage(0xFF00FF00); RuxalTez4.Sprite picture = new RuxalTez4.Sprite(); picture.attachImage(green);"
      "picture.setPosition(0, 20); root.addChild(picture);"
      "Mover m = new Mover(); red.addTimer(m); RuxalTez4Test.Rig.tick(root, 16); RuxalTez4Test.Rig.tick(red, 16);"
      "RuxalTez4.Image target = new RuxalTez4.Image(); target.createImage(32, 32, RuxalTez4.Image.formatARGB, 32);"
      "target.fillImage(0); Console.print(\"\" + RuxalTez4Test.Rig.paint(root, target) + \" \");"
      "show(target, 22, 2); show(target, 2, 2); show(target, 1, 21); show(target, 30, 30);");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // The moved red square, the blue background where it was, the green picture, the background.
  EXPECT_EQ(ran.out, "1 4294901760 4278190335 4278255360 4278190335 ");
}

}  // namespace
}  // namespace sorvath_sprite_test
