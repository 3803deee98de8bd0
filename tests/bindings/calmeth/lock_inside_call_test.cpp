// A callback that takes the window's lock and returns holding it: the level goes back at the end
// of the engine's call, on the engine's thread, so that thread (which runs on, as the engine's
// loop does) holds only its own level, and every other thread takes the lock again.
#include <functional>
#include <string>
#include <thread>

#include "engine_call_rows.h"
#include "loaded_program_fixture.h"
#include "system/thread/s_sharable_mutex.h"
#include "system/thread/script_system_lock.h"
#include "system/thread/system_locks.h"
#include "tests/support/system_lock_probe.h"

namespace CalmethBindingsTest {
namespace {

using CalmethLockInsideCall = LoadedProgramTest;

// Each row: the program (it makes the window `w` and the sprite `s@` the engine calls; '@'
// stands for the row's number) and the engine's call.
struct LockRow {
  const char *name;
  const char *program;
  std::function<void(MovenaGL::MGLSprite *)> call;
};

TEST_F(CalmethLockInsideCall, ALockTheCallbackKeepsGoesBackAtTheCallsEnd) {
  const LockRow rows[] = {
      {"timer",
       "class Take@ extends SpriteTimer { function onTimer(s, t) { w.lock(); ++taken; return true; } } "
       "Sprite s@ = new Sprite(); Take@ t@ = new Take@(); s@.addTimer(t@); ",
       &CallTimer},
      {"mouse listener",
       "class Take@ extends SpriteMouseListener { function onLButtonDown(s, x, y, f) { w.lock(); w.lock(); ++taken; return 1; } } "
       "Sprite s@ = new Sprite(); Take@ l@ = new Take@(); s@.attachMouseListener(l@); ",
       &CallLeftButtonDown},
      {"key listener",
       "class Take@ extends SpriteKeyListener { function onKeyDown(s, k, f) { w.lock(); ++taken; return true; } } "
       "Sprite s@ = new Sprite(); Take@ l@ = new Take@(); s@.attachKeyListener(l@); ",
       &CallKeyDown},
      {"command",
       "class Take@ extends SpriteKeyListener { function onCommand(s, c, p, k, n, o) { w.lock(); ++taken; return true; } } "
       "Sprite s@ = new Sprite(); Take@ l@ = new Take@(); s@.attachKeyListener(l@); ",
       &CallCommand},
      {"onRender",
       "class Take@ extends RenderableSprite { function onRender(rc, view) { w.lock(); ++taken; } } Take@ s@ = new Take@(); ",
       &CallRender},
  };
  Load("WindowSprite w = new WindowSprite(); long taken = 0; String ran = \"\";");
  int number = 0;
  for (const LockRow &row : rows) {
    SCOPED_TRACE(row.name);
    const std::string suffix = std::to_string(number);
    Load(NumberedProgram(row.program, number++));
    MovenaGL::MGLSprite *sprite = Sprite(std::wstring(suffix.begin(), suffix.end()).insert(0, L"s").c_str());
    ASSERT_NE(sprite, nullptr);
    int32_t held = -1;
    // The engine's thread, holding its own level around the call as its passes do.
    std::thread engine([&] {
      SSystem::SystemLock->Lock(-1);
      row.call(sprite);
      held = SSystem::SystemLock->GetLockCount();
      // Whatever is left goes, so that a failing row leaves the next ones a free lock.
      while (SSystem::SystemLock->GetLockCount() > 0) SSystem::SystemLock->Unlock();
      while (SSystem::UncountScriptSystemLock()) {
      }
    });
    engine.join();
    EXPECT_EQ(held, 1);
    Load("ran = \"\" + taken;");
    EXPECT_EQ(Utf8(Calmeth::CMObject::GetMemberText(machine_, Ctx(), L"ran", L"?", nullptr)), std::to_string(number));
    EXPECT_TRUE(RuxalTest::SystemLockFreeElsewhere());
  }
}

}  // namespace
}  // namespace CalmethBindingsTest
