// A callback that takes the input lock (the system lock, as Window.lock takes it) and returns
// still holding it, or throws holding it: the level goes back at the end of the engine's call,
// on the engine's thread, so that thread holds only its own level afterwards and every other
// thread (the main script among them) takes the lock again.
#include <gtest/gtest.h>

#include <string>

#include "sprite_run.h"
#include "system/thread/system_locks.h"
#include "tests/support/system_lock_probe.h"

namespace sorvath_sprite_test {
namespace {

struct LockRow {
  const char *name;
  const char *make;  // declares the sprite `s` whose handler takes w's lock
  int kind;          // the engine event (see Rig.levelsAfterEventOnThread)
};

const LockRow kRows[] = {
    {"timer",
     "class Take extends RuxalTez4.SpriteTimer { public RuxalTez4.VirtualInput w;"
     "  public boolean onTimer(RuxalTez4.Sprite s, uint ms) { w.lock(0); return true; } }"
     "RuxalTez4.Sprite s = new RuxalTez4.Sprite(); Take t = new Take(); t.w = w; s.addTimer(t);",
     0},
    {"timer that throws",
     "class Take extends RuxalTez4.SpriteTimer { public RuxalTez4.VirtualInput w;"
     "  public boolean onTimer(RuxalTez4.Sprite s, uint ms) { w.lock(0); throw \"held\"; } }"
     "RuxalTez4.Sprite s = new RuxalTez4.Sprite(); Take t = new Take(); t.w = w; s.addTimer(t);",
     0},
    {"mouse listener, two levels",
     "class Take extends RuxalTez4.SpriteMouseListener { public RuxalTez4.VirtualInput w;"
     "  public boolean onButtonDown(RuxalTez4.Sprite s, double x, double y, ulong f) { w.lock(0); w.lock(0); return true; } }"
     "RuxalTez4.Sprite s = new RuxalTez4.Sprite(); Take l = new Take(); l.w = w; s.attachMouseListener(l);",
     1},
    {"key listener",
     "class Take extends RuxalTez4.SpriteKeyListener { public RuxalTez4.VirtualInput w;"
     "  public boolean onKeyDown(RuxalTez4.Sprite s, long k, ulong f) { w.lock(0); return true; } }"
     "RuxalTez4.Sprite s = new RuxalTez4.Sprite(); Take l = new Take(); l.w = w; s.attachKeyListener(l);",
     2},
    {"command",
     "class Take extends RuxalTez4.SpriteKeyListener { public RuxalTez4.VirtualInput w;"
     "  public boolean onCommand(RuxalTez4.Sprite s, String c, long p, long code, int priority, boolean o) {"
     "    w.lock(0); return true; } }"
     "RuxalTez4.Sprite s = new RuxalTez4.Sprite(); Take l = new Take(); l.w = w; s.attachKeyListener(l);",
     3},
    {"onRender that throws",
     "class Take extends RuxalTez4.RenderableSprite { public RuxalTez4.VirtualInput w;"
     "  public void onRender(RuxalTez4.RenderContext rc, int flags) { w.lock(0); throw \"held\"; } }"
     "Take s = new Take(); s.w = w;",
     4},
};

TEST(SorvathLockInsideCall, ALockTheCallbackKeepsGoesBackAtTheCallsEnd) {
  if (SSystem::SystemLock == nullptr) SSystem::CreateSystemLocks();
  for (const LockRow &row : kRows) {
    SCOPED_TRACE(row.name);
    const auto ran = RunSprites(std::string("RuxalTez4.VirtualInput w = new RuxalTez4.VirtualInput();") + row.make +
                                "int levels = RuxalTez4Test.Rig.levelsAfterEventOnThread(s, " +
                                std::to_string(row.kind) + ");"
                                "Console.print(\"\" + levels + \" \" + w.lock(0)); w.unlock();");
    EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
    EXPECT_EQ(ran.out, "1 1");
    EXPECT_TRUE(RuxalTest::SystemLockFreeElsewhere());
  }
}

}  // namespace
}  // namespace sorvath_sprite_test
