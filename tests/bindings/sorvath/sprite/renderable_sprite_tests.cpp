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

}  // namespace
}  // namespace sorvath_sprite_test
