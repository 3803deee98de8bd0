// A runner's deadline reaches a callback whose script loops for ever, whichever kind of call
// the engine made. The deadline is read on the machine's clock, which the test moves past it
// once the callback is in its loop: the run ends timed out, never before the clock passed, and
// within a margin a starved test process still meets.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>

#include "log_capture.h"
#include "sorvath/objects/sorvath_clock.h"
#include "sprite_run.h"
#include "system/thread/system_locks.h"
#include "tests/support/stop_margin.h"

namespace sorvath_sprite_test {
namespace {

// The steady clock, plus a jump the test makes.
std::atomic<int64_t> g_jumpMicros{0};

int64_t JumpingClock() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
             .count() +
         g_jumpMicros.load();
}

TEST(SorvathCallbackStop, TheDeadlineEndsACallbackThatLoopsForEver) {
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  // Far beyond what the test takes on the steady clock: only the jump reaches it.
  constexpr int64_t kTimeoutMs = 30000;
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
    const std::string program = std::string(Sorvath::EnginePackageSource()) + kRigSource + row.program;
    // The same run with a handler that returns at once: what set-up and teardown take.
    std::string quick = program;
    for (size_t at; (at = quick.find("while (true) {}")) != std::string::npos;) quick.erase(at, 15);
    const int64_t plain = RuxalTest::ElapsedMs([&] { SorvathTest::RunScript(quick, "script.sv", 20000); });
    // The looping handler says it is in before it loops.
    std::string looping = program;
    const std::string saysIn = "Console.print(\"in\"); while (true) {}";
    for (size_t at = 0; (at = looping.find("while (true) {}", at)) != std::string::npos; at += saysIn.size()) {
      looping.replace(at, 15, saysIn);
    }
    looping += "Console.print(\"late\");";

    g_jumpMicros.store(0);
    Sorvath::SetSorvathClock(&JumpingClock);
    std::atomic<bool> jumped{false};
    std::chrono::steady_clock::time_point jumpedAt;
    std::string out;
    SorvathRunner::Options options;
    options.file = "script.sv";
    options.timeMs = kTimeoutMs;
    SorvathRunner::Sinks sinks;
    std::string errors;
    sinks.err = [&](const std::string &line) { errors += line; };
    sinks.out = [&](const std::string &bytes) {
      out += bytes;
      if (!jumped.load() && out.find("in") != std::string::npos) {
        jumpedAt = std::chrono::steady_clock::now();
        jumped.store(true);
        g_jumpMicros.store(kTimeoutMs * 1000);
      }
    };
    const int exitCode = SorvathRunner::RunSource(options, &looping, sinks);
    const auto ended = std::chrono::steady_clock::now();
    Sorvath::SetSorvathClock(nullptr);

    EXPECT_EQ(exitCode, 124) << errors;  // timed out
    // Not before the clock passed the deadline: a callback never called, or one that failed at
    // once, ends without having said it is in.
    ASSERT_TRUE(jumped.load()) << out << errors << log.All();
    EXPECT_EQ(out.find("late"), std::string::npos) << log.All();
    const int64_t took = std::chrono::duration_cast<std::chrono::milliseconds>(ended - jumpedAt).count();
    ASSERT_LT(took, plain + RuxalTest::kStarvedStopMarginMs);  // one late row is enough
  }
}

}  // namespace
}  // namespace sorvath_sprite_test
