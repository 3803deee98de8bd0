// RuxalTez4.RenderableSprite from whole programs: the three frame callbacks in order, a
// render context that is the frame's only, and a throwing onRender that stops nothing.
#include <gtest/gtest.h>

#include "log_capture.h"
#include "sprite_run.h"

namespace sorvath_sprite_test {
namespace {

TEST(SorvathRenderableSprite, TheFrameCallsTheScriptAndTheContextEndsWithIt) {
  LogCapture log;
  const auto ran = RunSprites(
      "class Drawn extends RuxalTez4.RenderableSprite { public String seen = \"\"; public RuxalTez4.RenderContext kept;"
      "  public void onPrepareFrame() { seen = seen + \"p\"; }"
      "  public void onRender(RuxalTez4.RenderContext rc, int flags) { seen = seen + \"r\" + flags + (rc != null); kept = rc;"
      "    if (getID() == \"boom\") throw \"render broke\"; }"
      "  public void onFinishFrame() { seen = seen + \"f\"; } }"
      "class Quiet extends RuxalTez4.RenderableSprite { }"
      "Drawn top = new Drawn(); top.setID(\"boom\"); Drawn child = new Drawn(); top.addChild(child); top.addChild(new Quiet());"
      "RuxalTez4Test.Rig.frame(top, 3);"
      "Console.print(top.seen + \" \" + child.seen + \" \" + top.getClass().toString() + \" \");"
      "try { top.kept.getShadingFlag(); } catch (Exception e) { Console.print(e.getClass().toString()); }");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_NE(log.All().find("render broke"), std::string::npos) << log.All();
  // The throw in the parent's onRender leaves the child drawn; the kept context reads null.
  EXPECT_EQ(ran.out, "pr31f pr31f Drawn NullPointerException");
}

// The frame's context outlives the images an onRender gives it. Further targets are kept for the
// frame: a later sprite finds both. A target only the call held ends with the call: the later
// sprite finds none attached, and the frame finishes with the renderer reading none of it.
TEST(SorvathRenderableSprite, ImagesGivenToTheFrameContextEndWithTheirProgramValues) {
  const auto ran = RunSprites(
      "RuxalTez4.Image img() { RuxalTez4.Image i = new RuxalTez4.Image(); i.createImage(4, 4, RuxalTez4.Image.formatARGB, 32);"
      "  return i; }"
      "class Giver extends RuxalTez4.RenderableSprite { public boolean target = false;"
      "  public void onRender(RuxalTez4.RenderContext rc, int flags) {"
      "    if (target) { rc.attachTargetImage(img(), img()); return; }"
      "    RuxalTez4.Image[] list = new Array<RuxalTez4.Image>(); list.add(img()); list.add(img());"
      "    rc.attachMultiTargetImages(list); } }"
      "class Reader extends RuxalTez4.RenderableSprite { public String seen = \"\";"
      "  public void onRender(RuxalTez4.RenderContext rc, int flags) {"
      "    RuxalTez4.Image[] back = rc.getMultiTargetImages(); seen = seen + back.length();"
      "    for (int i = 0; i < back.length(); i++) seen = seen + (back[i] == null);"
      "    seen = seen + (rc.getTargetImage() == null) + \" \"; } }"
      "Giver top = new Giver(); Reader after = new Reader(); top.addChild(after);"
      "RuxalTez4Test.Rig.frame(top, 0); top.target = true; RuxalTez4Test.Rig.frame(top, 0); Console.print(after.seen);");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "2001 01 ");
}

}  // namespace
}  // namespace sorvath_sprite_test
