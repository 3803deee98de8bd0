// A runner's deadline reaches a callback whose script loops for ever, whichever kind of call
// the engine made: the run ends timed out, no sooner than its time-out and within a margin a
// starved test process still meets.
#include <gtest/gtest.h>

#include <string>

#include "log_capture.h"
#include "sprite_run.h"
#include "system/thread/system_locks.h"
#include "tests/support/stop_margin.h"

namespace sorvath_sprite_test {
namespace {

TEST(SorvathCallbackStop, TheDeadlineEndsACallbackThatLoopsForEver) {
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  constexpr int64_t kTimeoutMs = 150;
  struct Row {
    const char *name;
    std::string program;
  } rows[] = {
      {"timer",
       "class Spin extends RuxalTez4.SpriteTimer {"
       "  public boolean onTimer(RuxalTez4.Sprite s, uint ms) { while (true) {} return false; } }"
       "RuxalTez4.Sprite s = new RuxalTez4.Sprite(); Spin t = new Spin(); s.addTimer(t); RuxalTez4Test.Rig.tick(s, 7);"},
      {"mouse listener",
       "class Spin extends RuxalTez4.SpriteMouseListener {"
       "  public boolean onButtonDown(RuxalTez4.Sprite s, double x, double y, ulong f) { while (true) {} return false; } }"
       "RuxalTez4.Sprite s = new RuxalTez4.Sprite(); Spin l = new Spin(); s.attachMouseListener(l);"
       "RuxalTez4Test.Rig.mouse(s, 1, 5, 6, 0);"},
      {"key listener",
       "class Spin extends RuxalTez4.SpriteKeyListener {"
       "  public boolean onKeyDown(RuxalTez4.Sprite s, long key, ulong f) { while (true) {} return false; } }"
       "RuxalTez4.Sprite s = new RuxalTez4.Sprite(); Spin l = new Spin(); s.attachKeyListener(l); RuxalTez4Test.Rig.key(s, 0, 13);"},
      {"command",
       "class Spin extends RuxalTez4.SpriteKeyListener {"
       "  public boolean onCommand(RuxalTez4.Sprite s, String c, long p, long code, int priority, boolean o) {"
       "    while (true) {} return false; } }"
       "RuxalTez4.Sprite p = new RuxalTez4.Sprite(); RuxalTez4.Sprite b = new RuxalTez4.Sprite(); p.addChild(b);"
       "Spin l = new Spin(); p.attachKeyListener(l); b.postCommand(\"ok\", 0, 2, -1, false);"},
      {"onRender",
       "class Spin extends RuxalTez4.RenderableSprite {"
       "  public void onRender(RuxalTez4.RenderContext rc, int flags) { while (true) {} } }"
       "Spin top = new Spin(); RuxalTez4Test.Rig.frame(top, 3);"},
  };
  // Each script keeps its callback object: the engine object calls it only while it lives.
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    LogCapture log;
    const std::string looping = std::string(Sorvath::EnginePackageSource()) + kRigSource + row.program;
    // The same run with a handler that returns at once: what set-up and teardown take.
    std::string quick = looping;
    for (size_t at; (at = quick.find("while (true) {}")) != std::string::npos;) quick.erase(at, 15);
    const int64_t plain = RuxalTest::ElapsedMs([&] { SorvathTest::RunScript(quick, "script.sv", 20000); });
    SorvathTest::ScriptRun ran;
    const int64_t took = RuxalTest::ElapsedMs(
        [&] { ran = SorvathTest::RunScript(looping + "Console.print(\"late\");", "script.sv", kTimeoutMs); });
    EXPECT_EQ(ran.exitCode, 124) << ran.AllErrors();  // timed out
    EXPECT_EQ(ran.out, "") << log.All();
    // Not before the deadline: a callback never called, or one that failed at once, ends early.
    EXPECT_GE(took, kTimeoutMs);
    EXPECT_LT(took, kTimeoutMs + plain + RuxalTest::kStarvedStopMarginMs);
  }
}

}  // namespace
}  // namespace sorvath_sprite_test
