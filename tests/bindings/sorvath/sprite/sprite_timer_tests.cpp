// RuxalTez4.SpriteTimer from whole programs: what the script's answer does to the timer, a
// throwing timer reported and removed, and a timer whose script object goes while attached.
#include <gtest/gtest.h>

#include "log_capture.h"
#include "sprite_run.h"
#include "system/thread/system_locks.h"

namespace sorvath_sprite_test {
namespace {

// Timers that count their calls into c[0] and answer as their class says.
constexpr const char *kTimers =
    "class Once extends RuxalTez4.SpriteTimer { public int* c;"
    "  public boolean onTimer(RuxalTez4.Sprite s, uint ms) { c[0]++; return true; } }"
    "class IntZero extends RuxalTez4.SpriteTimer { public int* c;"
    "  public int onTimer(RuxalTez4.Sprite s, uint ms) { c[0]++; return 0; } }"
    "class RealZero extends RuxalTez4.SpriteTimer { public int* c;"
    "  public double onTimer(RuxalTez4.Sprite s, uint ms) { c[0]++; return 0.0; } }"
    "class Thrower extends RuxalTez4.SpriteTimer { public int* c;"
    "  public boolean onTimer(RuxalTez4.Sprite s, uint ms) { c[0]++; throw \"timer broke\"; } }"
    "class Silent extends RuxalTez4.SpriteTimer { public int* c;"
    "  public void onTimer(RuxalTez4.Sprite s, uint ms) { c[0]++; } }"
    "class Texter extends RuxalTez4.SpriteTimer { public int* c;"
    "  public String onTimer(RuxalTez4.Sprite s, uint ms) { c[0]++; return \"go\"; } }"
    "class Seer extends RuxalTez4.SpriteTimer { public int* c; public RuxalTez4.Sprite last;"
    "  public boolean onTimer(RuxalTez4.Sprite s, uint ms) { c[0] = c[0] + (last != null && last != s ? 1000 : 0) + (int) ms;"
    "    last = s; return false; } }"
    "int ticks(RuxalTez4.SpriteTimer t, int* c) { RuxalTez4.Sprite s = new RuxalTez4.Sprite(); s.addTimer(t); s.addTimer(t);"
    "  for (int i = 0; i < 3; i++) RuxalTez4Test.Rig.tick(s, 7); return c[0]; }";

TEST(SorvathSpriteTimer, TheAnswerDecidesWhetherTheTimerStays) {
  LogCapture log;
  const auto ran = RunSprites(std::string(kTimers) +
      "int* a = new int[1]; Once o = new Once(); o.c = a; Console.print(\"\" + ticks(o, a) + \" \");"
      "int* b = new int[1]; IntZero z = new IntZero(); z.c = b; Console.print(\"\" + ticks(z, b) + \" \");"
      "int* d = new int[1]; RealZero r = new RealZero(); r.c = d; Console.print(\"\" + ticks(r, d) + \" \");"
      "int* e = new int[1]; Thrower t = new Thrower(); t.c = e; Console.print(\"\" + ticks(t, e) + \" \");"
      // Nothing returned keeps the timer; any other object removes it.
      "int* g = new int[1]; Silent v = new Silent(); v.c = g; Console.print(\"\" + ticks(v, g) + \" \");"
      "int* h = new int[1]; Texter x = new Texter(); x.c = h; Console.print(\"\" + ticks(x, h) + \" \");"
      // Each tick wraps the sprite anew; the elapsed time arrives as the sprite got it.
      "int* f = new int[1]; Seer s = new Seer(); s.c = f; Console.print(\"\" + ticks(s, f));");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "1 3 3 1 3 1 2021");
  EXPECT_NE(log.All().find("timer broke"), std::string::npos) << log.All();
}

TEST(SorvathSpriteTimer, ATimerWhoseScriptObjectWentIsNeverCalled) {
  const auto ran = RunSprites(std::string(kTimers) +
      "RuxalTez4.Sprite s = new RuxalTez4.Sprite(); int* c = new int[1];"
      "Once o = new Once(); o.c = c; s.addTimer(o); o.dispose(); o = null;"
      "RuxalTez4Test.Rig.tick(s, 5); RuxalTez4Test.Rig.tick(s, 5);"
      "IntZero z = new IntZero(); z.c = c; s.addTimer(z); s.removeTimer(z); RuxalTez4Test.Rig.tick(s, 5);"
      "s.addTimer(z); s.removeAllTimers(); RuxalTez4Test.Rig.tick(s, 5);"
      "Console.print(\"\" + c[0] + \" \");"
      "try { s.addTimer(null); } catch (Exception e) { Console.print(e.getClass().toString()); }");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "0 NullPointerException");
}

}  // namespace
}  // namespace sorvath_sprite_test

namespace sorvath_sprite_test {
namespace {

// The engine thread ticks while the script lets the timer go: calls in flight end first, and
// none starts on the released object.
TEST(SorvathSpriteTimerThreads, ATimerReleasedWhileTheEngineThreadCallsItEndsCleanly) {
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  const auto ran = RunSprites(
      "class Counter extends RuxalTez4.SpriteTimer { public int* c;"
      "  public boolean onTimer(RuxalTez4.Sprite s, uint ms) { c[0]++; return false; } }"
      "RuxalTez4.Sprite s = new RuxalTez4.Sprite(); int* c = new int[1];"
      "for (int round = 0; round < 20; round++) {"
      "  Counter t = new Counter(); t.c = c; s.addTimer(t); RuxalTez4Test.Rig.tickOnThread(s, 200);"
      "  t.dispose(); t = null; RuxalTez4Test.Rig.joinTicks(); }"
      "int seen = c[0]; RuxalTez4Test.Rig.tick(s, 1); Console.print(\"\" + (c[0] == seen));");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "1");
}

}  // namespace
}  // namespace sorvath_sprite_test

namespace sorvath_sprite_test {
namespace {

// A timer that takes itself (or another) off its sprite during the sprite's pass over its
// timers: every other timer is still called on every tick, and none is taken off in its place.
TEST(SorvathSpriteTimer, ATimerRemovedDuringThePassLeavesTheOthersRunning) {
  const auto ran = RunSprites(
      "class Count extends RuxalTez4.SpriteTimer { public int n;"
      "  public boolean onTimer(RuxalTez4.Sprite s, uint ms) { n++; return false; } }"
      "class Quit extends RuxalTez4.SpriteTimer { public int n; public boolean answer; public RuxalTez4.SpriteTimer other;"
      "  public boolean onTimer(RuxalTez4.Sprite s, uint ms) { n++; s.removeTimer(this);"
      "    if (other != null) s.removeTimer(other); return answer; } }"
      "String run(boolean answer, boolean earlier) { RuxalTez4.Sprite s = new RuxalTez4.Sprite();"
      "  Count first = new Count(); Quit q = new Quit(); q.answer = answer; Count b = new Count(); Count c = new Count();"
      "  if (earlier) { s.addTimer(first); q.other = first; } s.addTimer(q); s.addTimer(b); s.addTimer(c);"
      "  for (int i = 0; i < 3; i++) RuxalTez4Test.Rig.tick(s, 7);"
      "  return \"\" + first.n + q.n + b.n + c.n + \" \"; }"
      "Console.print(run(true, false) + run(false, false) + run(true, true));");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "0133 0133 1133 ");
}

// A timer that changes the rest of the list during the pass: one taken off after it is not
// called, the whole list cleared calls none of the others, and one attached waits for the next
// tick; every timer still on the list is called once a tick.
TEST(SorvathSpriteTimer, ATimerChangingTheOthersDuringThePassCallsEachRemainingOneOnce) {
  const auto ran = RunSprites(
      "class Count extends RuxalTez4.SpriteTimer { public int n;"
      "  public boolean onTimer(RuxalTez4.Sprite s, uint ms) { n++; return false; } }"
      "class Change extends RuxalTez4.SpriteTimer { public int n; public int how; public RuxalTez4.SpriteTimer other;"
      "  public boolean onTimer(RuxalTez4.Sprite s, uint ms) { n++;"
      "    if (how == 0) s.removeTimer(other); else if (how == 1) s.removeAllTimers();"
      "    else if (n == 1) s.addTimer(other); return false; } }"
      "String run(int how) { RuxalTez4.Sprite s = new RuxalTez4.Sprite();"
      "  Count first = new Count(); Change q = new Change(); q.how = how; Count b = new Count(); Count c = new Count();"
      "  Count added = new Count(); q.other = how == 2 ? added : b;"
      "  s.addTimer(first); s.addTimer(q); s.addTimer(b); s.addTimer(c);"
      "  for (int i = 0; i < 3; i++) RuxalTez4Test.Rig.tick(s, 7);"
      "  return \"\" + first.n + q.n + b.n + c.n + added.n + \" \"; }"
      "Console.print(run(0) + run(1) + run(2));");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "33030 11000 33332 ");
}

}  // namespace
}  // namespace sorvath_sprite_test
