// A script that lets go of the sprite an engine call runs on, inside that call: the engine's
// pass goes on with the sprite to its end and only then does the sprite go (the sanitizer build
// sees no use after free), and the script reads null for what it let go.
#include <gtest/gtest.h>

#include <string>

#include "sprite_run.h"
#include "system/thread/system_locks.h"

namespace sorvath_sprite_test {
namespace {

// What the script keeps: the only count of the sprites it lets go.
constexpr const char *kKept = "class Kept { public RuxalTez4.Sprite s; }";

struct Row {
  const char *name;
  const char *program;  // prints whether the kept sprite reads null afterwards
};

const Row kRows[] = {
    {"the child lets itself go in its own timer",
     "class Drop extends RuxalTez4.SpriteTimer { public Kept k;"
     "  public boolean onTimer(RuxalTez4.Sprite s, uint ms) { k.s = null; return false; } }"
     "RuxalTez4.Sprite parent = new RuxalTez4.Sprite(); Kept k = new Kept(); k.s = new RuxalTez4.Sprite();"
     "parent.addChild(k.s); Drop d = new Drop(); d.k = k; k.s.addTimer(d);"
     "RuxalTez4Test.Rig.tick(parent, 7); RuxalTez4Test.Rig.tick(parent, 7); Console.print(\"\" + (k.s == null));"},
    {"a posted command reaches the parent's listener, which lets the parent go",
     "class Drop extends RuxalTez4.SpriteKeyListener { public Kept k;"
     "  public boolean onCommand(RuxalTez4.Sprite s, String c, long p, long code, int priority, boolean o) {"
     "    k.s = null; return false; } }"
     "Kept k = new Kept(); k.s = new RuxalTez4.Sprite(); RuxalTez4.Sprite btn = new RuxalTez4.Sprite(); btn.setID(\"btn\");"
     "k.s.addChild(btn); Drop d = new Drop(); d.k = k; k.s.attachKeyListener(d);"
     "btn.postCommand(\"ok\", 0, 0, 0, false); Console.print(\"\" + (k.s == null));"},
    {"a posted command reaches the parent's listener, which disposes of the parent",
     "class Drop extends RuxalTez4.SpriteKeyListener { public Kept k;"
     "  public boolean onCommand(RuxalTez4.Sprite s, String c, long p, long code, int priority, boolean o) {"
     "    k.s.dispose(); k.s = null; return false; } }"
     "Kept k = new Kept(); k.s = new RuxalTez4.Sprite(); RuxalTez4.Sprite btn = new RuxalTez4.Sprite(); btn.setID(\"btn\");"
     "k.s.addChild(btn); Drop d = new Drop(); d.k = k; k.s.attachKeyListener(d);"
     "btn.postCommand(\"ok\", 0, 0, 0, false); Console.print(\"\" + (k.s == null));"},
    // The walks over the children: each holds the child it calls into.
    {"a renderable sprite lets itself go in its onRender, from its parent's draw walk",
     "class R extends RuxalTez4.RenderableSprite { public Kept k;"
     "  public void onRender(RuxalTez4.RenderContext rc, int flags) { k.s = null; } }"
     "RuxalTez4.Sprite parent = new RuxalTez4.Sprite(); Kept k = new Kept(); R r = new R(); r.k = k; k.s = r; r = null;"
     "parent.addChild(k.s); RuxalTez4Test.Rig.frame(parent, 0); RuxalTez4Test.Rig.frame(parent, 0);"
     "Console.print(\"\" + (k.s == null));"},
    {"a renderable sprite lets its parent go in its onRender, from the grandparent's draw walk",
     "class R extends RuxalTez4.RenderableSprite { public Kept k;"
     "  public void onRender(RuxalTez4.RenderContext rc, int flags) { k.s = null; } }"
     "RuxalTez4.Sprite top = new RuxalTez4.Sprite(); Kept k = new Kept(); k.s = new RuxalTez4.Sprite(); top.addChild(k.s);"
     "R r = new R(); r.k = k; k.s.addChild(r);"
     "RuxalTez4Test.Rig.frame(top, 0); RuxalTez4Test.Rig.frame(top, 0); Console.print(\"\" + (k.s == null));"},
    {"a renderable sprite lets itself go in its onPrepareFrame, from its parent's frame walk",
     "class R extends RuxalTez4.RenderableSprite { public Kept k; public void onPrepareFrame() { k.s = null; } }"
     "RuxalTez4.Sprite parent = new RuxalTez4.Sprite(); Kept k = new Kept(); R r = new R(); r.k = k; k.s = r; r = null;"
     "parent.addChild(k.s); RuxalTez4Test.Rig.frame(parent, 0); Console.print(\"\" + (k.s == null));"},
    {"a renderable sprite lets itself go in its onFinishFrame, from its parent's frame walk",
     "class R extends RuxalTez4.RenderableSprite { public Kept k; public void onFinishFrame() { k.s = null; } }"
     "RuxalTez4.Sprite parent = new RuxalTez4.Sprite(); Kept k = new Kept(); R r = new R(); r.k = k; k.s = r; r = null;"
     "parent.addChild(k.s); RuxalTez4Test.Rig.frame(parent, 0); Console.print(\"\" + (k.s == null));"},
    {"a renderable sprite lets its parent go in its onPrepareFrame, drawn into an image list",
     "class R extends RuxalTez4.RenderableSprite { public Kept k; public void onPrepareFrame() { k.s = null; } }"
     "RuxalTez4.Sprite top = new RuxalTez4.Sprite(); Kept k = new Kept(); k.s = new RuxalTez4.Sprite(); top.addChild(k.s);"
     "R r = new R(); r.k = k; k.s.addChild(r);"
     "RuxalTez4Test.Rig.drawToList(top); RuxalTez4Test.Rig.drawToList(top); Console.print(\"\" + (k.s == null));"},
    {"a child's timer lets its parent go, from the grandparent's timer walk",
     "class Drop extends RuxalTez4.SpriteTimer { public Kept k;"
     "  public boolean onTimer(RuxalTez4.Sprite s, uint ms) { k.s = null; return false; } }"
     "RuxalTez4.Sprite top = new RuxalTez4.Sprite(); Kept k = new Kept(); k.s = new RuxalTez4.Sprite(); top.addChild(k.s);"
     "RuxalTez4.Sprite c = new RuxalTez4.Sprite(); k.s.addChild(c); Drop d = new Drop(); d.k = k; c.addTimer(d);"
     "RuxalTez4Test.Rig.tick(top, 7); RuxalTez4Test.Rig.tick(top, 7); Console.print(\"\" + (k.s == null));"},
    // The pointer walks: a handler may let go of the sprite the walk is about to enter.
    {"a child's onMouseLeave lets the new hover child go before the move reaches it",
     "class Leave extends RuxalTez4.SpriteMouseListener { public Kept k; public RuxalTez4.Sprite parent;"
     "  public void onMouseLeave(RuxalTez4.Sprite s, ulong flags) { parent.removeChild(k.s); k.s = null; } }"
     "RuxalTez4.Sprite parent = new RuxalTez4.Sprite(); int* r = new int[4]; r[2] = 10; r[3] = 10;"
     "RuxalTez4.Sprite a = new RuxalTez4.Sprite(); a.setClickableRect(r); parent.addChild(a);"
     "Kept k = new Kept(); k.s = new RuxalTez4.Sprite(); r[0] = 10; k.s.setClickableRect(r); parent.addChild(k.s);"
     "Leave l = new Leave(); l.k = k; l.parent = parent; a.attachMouseListener(l);"
     "RuxalTez4Test.Rig.mouse(parent, 0, 5, 5, 0); RuxalTez4Test.Rig.mouse(parent, 0, 15, 5, 0);"
     "RuxalTez4Test.Rig.mouse(parent, 0, 15, 5, 0); Console.print(\"\" + (k.s == null));"},
    {"a child's listener lets go of the child and of its own last count in onButtonDown, from its parent's walk",
     "class Drop extends RuxalTez4.SpriteMouseListener { public Kept k; public RuxalTez4.Sprite parent; public Drop self;"
     "  public boolean onButtonDown(RuxalTez4.Sprite s, double x, double y, ulong flags) {"
     "    k.s.detachMouseListener(this); self = null; parent.removeChild(k.s); k.s = null; return false; } }"
     "RuxalTez4.Sprite parent = new RuxalTez4.Sprite(); int* r = new int[4]; r[2] = 10; r[3] = 10;"
     "Kept k = new Kept(); k.s = new RuxalTez4.Sprite(); k.s.setClickableRect(r); parent.addChild(k.s);"
     "Drop d = new Drop(); d.k = k; d.parent = parent; d.self = d; k.s.attachMouseListener(d); d = null;"
     "RuxalTez4Test.Rig.mouse(parent, 1, 5, 5, 0); RuxalTez4Test.Rig.mouse(parent, 2, 5, 5, 0);"
     "Console.print(\"\" + (k.s == null));"},
};

TEST(SorvathReleaseInsideCall, TheSpriteGoesOnlyAfterTheEnginesPassOverIt) {
  for (const Row &row : kRows) {
    SCOPED_TRACE(row.name);
    const auto ran = RunSprites(std::string(kKept) + row.program);
    EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
    EXPECT_EQ(ran.out, "1");
  }
}

}  // namespace
}  // namespace sorvath_sprite_test

namespace sorvath_sprite_test {
namespace {

// A handler that lets go of its own object's last count, called from an engine thread that runs
// no script of its own: the object ends (its finalizer runs) while the engine's call still
// counts, on the call's own task, before the thread goes on.
TEST(SorvathReleaseInsideCall, AnObjectLettingGoOfItselfFromAnEngineThreadIsFinalizedInTheCall) {
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  const auto ran = RunSprites(
      "class T extends RuxalTez4.SpriteTimer { public T self;"
      "  public boolean onTimer(RuxalTez4.Sprite s, uint ms) { self = null; return false; }"
      "  public void finalize() { Console.print(\"-\"); } }"
      "RuxalTez4.Sprite s = new RuxalTez4.Sprite(); T t = new T(); t.self = t; s.addTimer(t); t = null;"
      "RuxalTez4Test.Rig.tickOnThread(s, 1); RuxalTez4Test.Rig.joinTicks(); Console.print(\"end\");");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "-end");
}

}  // namespace
}  // namespace sorvath_sprite_test
