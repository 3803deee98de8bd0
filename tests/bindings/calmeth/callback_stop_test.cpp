// The machine's stop (a host's, a runner's deadline) reaches a callback whose script loops for
// ever, whichever kind of call the engine made: the engine's call returns within the stop
// margin of the stop.
#include <functional>
#include <string>

#include "bindings_fixture.h"
#include "calmeth/corelib/declaration/cm_native_this.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "engine_call_rows.h"
#include "tests/support/stop_margin.h"

namespace CalmethBindingsTest {
namespace {

// Each row compiles a script that creates a sprite with an endless handler, looks that sprite up
// by its variable name and makes the engine call that enters the handler. A deadline stops the
// machine while the call is still running, and the elapsed time decides the row. The rows share
// one machine and its main context, so each uses its own names and the completion code is reset
// before the next.
class CallbackStop : public ProgramTest {
 protected:
  Calmeth::CMContext *Ctx() { return machine_->GetMainContext(); }
  // Gives null when the variable has no value or no engine object stands behind it. The value is
  // released before the return, so the pointer holds only while the script's variable keeps the
  // sprite.
  MovenaGL::MGLSprite *Sprite(const std::wstring &name) {
    Calmeth::CMObject *value = machine_->GetMember(Ctx(), name.c_str());
    Calmeth::CMObject *at = value != nullptr ? value->Dereference() : nullptr;
    Ctx()->ReleaseObject(value);
    SSystem::SObject *engine = Calmeth::ResolveEngineObject(at);
    return engine != nullptr ? BSLCast<MovenaGL::MGLSprite>(engine) : nullptr;
  }
};

TEST_F(CallbackStop, TheMachinesStopEndsACallbackThatLoopsForEver) {
  constexpr int64_t kTimeoutMs = 150;
  using Dispatch = std::function<void(MovenaGL::MGLSprite *)>;
  struct Row {
    const char *name;
    std::string program;  // makes the sprite `s@`; '@' stands for the row's number
    // Must enter the handler that the row's program overrides; otherwise nothing loops and the
    // call returns early.
    Dispatch dispatch;
  } rows[] = {
      {"timer",
       "class Spin@ extends SpriteTimer { function onTimer(s, t) { while (true) { } return true; } } "
       "Sprite s@ = new Sprite(); Spin@ t@ = new Spin@(); s@.addTimer(t@); ",
       &CallTimer},
      {"mouse listener",
       "class Spin@ extends SpriteMouseListener { function onLButtonDown(s, x, y, f) { while (true) { } return 1; } } "
       "Sprite s@ = new Sprite(); Spin@ l@ = new Spin@(); s@.attachMouseListener(l@); ",
       &CallLeftButtonDown},
      {"key listener",
       "class Spin@ extends SpriteKeyListener { function onKeyDown(s, k, f) { while (true) { } return true; } } "
       "Sprite s@ = new Sprite(); Spin@ l@ = new Spin@(); s@.attachKeyListener(l@); ",
       &CallKeyDown},
      {"command",
       "class Spin@ extends SpriteKeyListener { function onCommand(s, c, p, k, n, o) { while (true) { } return true; } } "
       "Sprite s@ = new Sprite(); Spin@ l@ = new Spin@(); s@.attachKeyListener(l@); ",
       &CallCommand},
      {"onRender",
       "class Spin@ extends RenderableSprite { function onRender(rc, view) { while (true) { } } } "
       "Spin@ s@ = new Spin@(); ",
       &CallRender},
  };
  int number = 0;
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Taken before number++ below, so both carry the same number: the first row declares s0 and
    // looks up L"s0".
    const std::string suffix = std::to_string(number);
    const std::string program = NumberedProgram(row.program, number++);
    SSystem::SString text;
    text.AssignUTF8(program.c_str());
    // Compiling also runs the top-level statements, which is why the sprite can be looked up right
    // after.
    ASSERT_NE(machine_->CompileScript(Ctx(), text.GetWideCharArray(), L"program.cm"), nullptr);
    ASSERT_EQ(Ctx()->GetPendingException(), nullptr);
    MovenaGL::MGLSprite *sprite = Sprite(L"s" + std::wstring(suffix.begin(), suffix.end()));
    ASSERT_NE(sprite, nullptr);
    {
      // Set up before the call, because this thread is then held in the script's loop and cannot
      // request the stop itself.
      RuxalTest::DeadlineStop deadline(kTimeoutMs, [this] { machine_->RequestStop(); });
      sprite->Lock(-1);
      row.dispatch(sprite);
      sprite->Unlock();
      const int64_t took = deadline.Finish();
      // The lower bound catches a handler that never looped, the upper one a stop that took effect
      // too late.
      EXPECT_GE(took, kTimeoutMs);
      EXPECT_LT(took, kTimeoutMs + RuxalTest::kStarvedStopMarginMs);
    }
    // The stop reached the main context too; the next row's program runs there.
    Ctx()->SetCompletionCode(0);
  }
}

}  // namespace
}  // namespace CalmethBindingsTest
