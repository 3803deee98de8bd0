// Script timers and actions on a sprite, driven by the sprite's own timer pass as the tick
// thread drives it: handlers run on the calling thread, a released timer is never called, and
// actions move the sprite and then leave their values empty.
#include <thread>

#include "loaded_program_fixture.h"
#include "calmeth/corelib/declaration/cm_native_structure.h"
#include "calmeth/corelib/declaration/cm_native_this.h"
#include "common/movenaglx/sprite/action/mglx_sprite_action.h"

namespace CalmethBindingsTest {
namespace {

class SpriteTicks : public LoadedProgramTest {
 protected:
  int64_t Integer(Calmeth::CMObject *owner, const wchar_t *name) {
    return Calmeth::ReadMemberInteger(Ctx(), owner, name);
  }
  // Evaluates a statement list on the machine's main context, leaving the names in place.
  std::string Eval(const std::string &source) {
    Load("String out = \"\"; " + source);
    SSystem::SString text = Calmeth::CMObject::GetMemberText(machine_, Ctx(), L"out", L"?", nullptr);
    return Utf8(text);
  }
};

const char *const kCounter =
    "class Counter extends SpriteTimer { int n = 0; long last = 0; boolean onThread = false; "
    "function onTimer(s, t) { n = n + 1; last = t; return n == 3; } } "
    "Sprite s = new Sprite(); Counter c = new Counter(); s.addTimer(c); s.addTimer(c); ";

TEST_F(SpriteTicks, ATimerTrueOnItsThirdCallIsCalledThreeTimes) {
  Load(kCounter);
  MovenaGL::MGLSprite *sprite = Sprite(L"s");
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->GetTimerCount(), 1u);  // added twice, held once
  for (int i = 0; i < 5; ++i) Tick(sprite, 0xFFFFFFFFu);
  Calmeth::CMObject *counter = Global(L"c");
  EXPECT_EQ(Integer(counter, L"n"), 3);
  EXPECT_EQ(Integer(counter, L"last"), 4294967295LL);
  EXPECT_EQ(sprite->GetTimerCount(), 0u);
}

TEST_F(SpriteTicks, ReleasedOrRemovedTimersAreNotCalled) {
  Load(std::string(kCounter) + "Counter d = new Counter(); s.addTimer(d); Counter keep = d; ");
  MovenaGL::MGLSprite *sprite = Sprite(L"s");
  ASSERT_NE(sprite, nullptr);
  Tick(sprite, 10);
  // The script lets go of c and takes d off: neither runs again.
  Load("c = null; s.removeTimer(d); s.removeTimer(d); ");
  Tick(sprite, 10);
  Tick(sprite, 10);
  EXPECT_EQ(Integer(Global(L"keep"), L"n"), 1);
  EXPECT_EQ(sprite->GetTimerCount(), 0u);
}

TEST_F(SpriteTicks, AThrowingOrMissingHandlerAnswersFalseAndKeepsRunning) {
  Load("class Thrower extends SpriteTimer { int n = 0; function onTimer(s, t) { n = n + 1; "
       "throw new Exception(\"in the tick\"); } } Sprite s = new Sprite(); Thrower t = new Thrower(); "
       "SpriteTimer bare = new SpriteTimer(); s.addTimer(t); s.addTimer(bare); ");
  MovenaGL::MGLSprite *sprite = Sprite(L"s");
  ASSERT_NE(sprite, nullptr);
  Tick(sprite, 1);
  Tick(sprite, 1);
  EXPECT_EQ(Integer(Global(L"t"), L"n"), 2);
  EXPECT_EQ(sprite->GetTimerCount(), 2u);
  EXPECT_EQ(Ctx()->GetPendingException(), nullptr);
}

TEST_F(SpriteTicks, ALinearActionMovesAndThenEmptiesItsValue) {
  Load("Sprite s = new Sprite(); s.setTransparency(255); Vector2D p = new Vector2D(); p.x = 100; "
       "SpriteAction a = s.setActionLinearTo(500, 0, p); boolean during = s.isAction(); ");
  MovenaGL::MGLSprite *sprite = Sprite(L"s");
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->GetActionCount(), 1u);
  EXPECT_NE(Calmeth::ResolveEngineObject(Global(L"a")), nullptr);
  Tick(sprite, 250);
  EXPECT_NEAR(static_cast<double>(sprite->GetParameter().nTransparency), 128.0, 1.5);
  EXPECT_NEAR(sprite->GetParameter().vDst[0], 50.0, 1.0);
  Tick(sprite, 250);
  EXPECT_EQ(sprite->GetParameter().nTransparency, 0);
  EXPECT_NEAR(sprite->GetParameter().vDst[0], 100.0, 1e-6);
  EXPECT_EQ(sprite->GetActionCount(), 0u);
  EXPECT_EQ(Calmeth::ResolveEngineObject(Global(L"a")), nullptr);
  // A duration of 0 applies at once and the value refers to nothing on return.
  EXPECT_EQ(Eval("SpriteAction z = s.setActionLinearTo(0, 100); out = \"\" + s.getTransparency() + \" \" + "
                 "s.isAction();"),
            "100 false");
  EXPECT_EQ(Calmeth::ResolveEngineObject(Global(L"z")), nullptr);
}

// a0 = a1 = 1 moves at a constant speed, and the same curve shape drives the zoom.
TEST_F(SpriteTicks, ALinearActionsShapeDrivesMoveAndZoomAlike) {
  Load("Sprite s = new Sprite(); Vector2D p = new Vector2D(); p.x = 100; Vector2D z = new Vector2D(); z.x = 3; "
       "z.y = 5; SpriteAction a = s.setActionLinearTo(1000, 0, p, z, 1.0, 1.0); ");
  MovenaGL::MGLSprite *sprite = Sprite(L"s");
  ASSERT_NE(sprite, nullptr);
  Tick(sprite, 250);
  EXPECT_NEAR(sprite->GetParameter().vDst[0], 25.0, 0.5);
  EXPECT_NEAR(sprite->GetParameter().vZoom[0], 1.5, 0.01);
  EXPECT_NEAR(sprite->GetParameter().vZoom[1], 2.0, 0.01);
  Tick(sprite, 750);
  EXPECT_NEAR(sprite->GetParameter().vZoom[1], 5.0, 1e-6);
}

TEST_F(SpriteTicks, AnActionAlreadyOnASpriteIsNotTakenTwice) {
  Load("Sprite s = new Sprite(); Sprite t = new Sprite(); SpriteAction a = s.setActionLinearTo(1000, 9); "
       "t.addAction(a); s.pauseAllAction(); ");
  MovenaGL::MGLSprite *s = Sprite(L"s");
  MovenaGL::MGLSprite *t = Sprite(L"t");
  ASSERT_NE(s, nullptr);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(s->GetActionCount(), 1u);
  EXPECT_EQ(t->GetActionCount(), 0u);
  EXPECT_TRUE(s->GetActionAt(0)->delayFlag);
  Load("s.restartAllAction(); ");
  EXPECT_FALSE(s->GetActionAt(0)->delayFlag);
  EXPECT_EQ(Eval("s.flushAction(); out = \"\" + s.getTransparency() + \" \" + s.isAction();"),
            "9 false");
}

TEST_F(SpriteTicks, FocusFollowsTheFocusableFlag) {
  EXPECT_EQ(Run("Sprite p = new Sprite(); Sprite c = new Sprite(); p.addChild(c); c.setKeyFocus(); "
                "boolean a = c.hasKeyFocus(); c.modifyUIFlag(0x20); c.setKeyFocus(); boolean b = c.hasKeyFocus(); "
                "c.killKeyFocus(); c.setMouseCapture(); c.releaseMouseCapture(); return \"\" + a + \" \" + b + \" \" + "
                "c.hasKeyFocus();"),
            "false true false");
}

TEST_F(SpriteTicks, AScriptActionRunsOnceOrTurnsAndThenEmptiesItsValue) {
  Load("Sprite s = new Sprite(); SpriteAction a = new SpriteAction(); a.setTransparencyTo(s, 255); "
       "a.setDuration(1000); a.setActionType(SpriteAction.actionTurn); s.addAction(a); "
       "Sprite t = new Sprite(); SpriteAction b = new SpriteAction(); Float32Pointer c = new Float32Pointer(new "
       "ArrayBuffer(16)); c[0] = 0; c[1] = 300; c[2] = 600; c[3] = 900; b.setAngleCurve(c); b.setDuration(300); "
       "t.addAction(b); ");
  MovenaGL::MGLSprite *s = Sprite(L"s");
  MovenaGL::MGLSprite *t = Sprite(L"t");
  ASSERT_NE(s, nullptr);
  ASSERT_NE(t, nullptr);
  Tick(s, 500);
  EXPECT_EQ(s->GetParameter().nTransparency, 128);
  Tick(s, 500);
  EXPECT_EQ(s->GetParameter().nTransparency, 255);
  Tick(s, 1000);
  EXPECT_EQ(s->GetParameter().nTransparency, 0);
  EXPECT_EQ(s->GetActionCount(), 1u);  // turning goes on
  // A once-action of a curve: 0 to 900 degrees over 300 ms, then deleted with its value empty.
  Tick(t, 100);
  EXPECT_NEAR(t->GetParameter().zAngle, 300.0, 1e-3);
  Tick(t, 200);
  EXPECT_NEAR(t->GetParameter().zAngle, 900.0, 1e-3);
  EXPECT_EQ(Raised("b.setDuration(5);"), "this が SpriteAction ではありません");
}

// The tick thread holds the sprite lock while it completes an action and deletes it. A setter
// that the script calls meanwhile waits for that lock before it looks its action up, so it finds
// the action gone instead of writing into it after the tick freed it.
TEST_F(SpriteTicks, ASetterWaitingForTheTickFindsTheActionTheTickCompleted) {
  Load("Sprite s = new Sprite(); SpriteAction a = new SpriteAction(); a.setTransparencyTo(s, 255); "
       "a.setDuration(100); s.addAction(a); ");
  MovenaGL::MGLSprite *s = Sprite(L"s");
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->GetActionCount(), 1u);
  EXPECT_EQ(RaisedDuringAHeldTick(s, 100, "a.setDuration(5000);"), "this が SpriteAction ではありません");
  EXPECT_EQ(s->GetActionCount(), 0u);
}

// A filter parameter is a 32-bit word the script reads back signed: an action towards -1 (or a
// colour with the top bit set) ends on exactly that value.
TEST_F(SpriteTicks, AFilterActionEndsOnTargetsWithTheTopBitSet) {
  Load("Sprite s = new Sprite(); SpriteAction a = new SpriteAction(); a.setFilterTo(s, -1); "
       "a.setFilter2To(s, 0xFF000000); a.setDuration(100); s.addAction(a); ");
  MovenaGL::MGLSprite *s = Sprite(L"s");
  ASSERT_NE(s, nullptr);
  Tick(s, 100);
  EXPECT_EQ(Eval("out = \"\" + s.getFilterParameter() + \" \" + s.getFilter2Parameter();"), "-1 -16777216");
}

TEST_F(SpriteTicks, SpriteActionArgumentChecks) {
  const Row rows[] = {
      {"SpriteAction a = new SpriteAction(); a.setMoveTo(null, 1, 2); return 1;",
       "!SpriteAction.setMoveTo の引数が null です"},
      {"SpriteAction a = new SpriteAction(); a.setFilter2To(null, 1); return 1;",
       "!SpriteAction.setFilter2To の引数が null です"},
      {"SpriteAction a = new SpriteAction(); a.dispose(); a.setActionType(1); return 1;",
       "!this が SpriteAction ではありません"},
      // A curve of no points, or of a view too short for one, is empty; a later sprite runs it.
      {"SpriteAction a = new SpriteAction(); a.setZoomCurve(null); a.setBezierCurve(new Vector2D()); "
       "a.setDuration(10); Sprite s = new Sprite(); s.addAction(a); s.flushAction(); return \"\" + s.isAction() + \" \" "
       "+ s.getZoom().x;",
       "false 0."},
      {"return \"\" + SpriteAction.actionOnce + SpriteAction.actionLoop + SpriteAction.actionTurn;", "012"},
  };
  RunRows(rows, std::size(rows));
}

// What the setters leave in the engine action: unsigned times, the flag word each curve marks,
// the points of a view as doubles (a 2-D point's z 0), and a null curve emptied yet marked.
TEST_F(SpriteTicks, CurveSettersFillTheActionAndMarkTheirFlags) {
  Load("SpriteAction a = new SpriteAction(); a.setDuration(-1, 7); "
       "Vector2D v = new Vector2D(new ArrayBuffer(40)); v[0].x = 1; v[0].y = 2; v[4].x = 9; "
       "a.setBezierCurve(v, true); a.setCenterCurve(null); Float32Pointer f = new Float32Pointer(new "
       "ArrayBuffer(18)); f[3] = 5; a.setAngleCurve(f, false); ");
  auto *action = dynamic_cast<MovenaGL::MGLSpriteAction *>(Calmeth::ResolveEngineObject(Global(L"a")));
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->duration, 4294967295u);
  EXPECT_EQ(action->delay, 7u);
  EXPECT_EQ(action->addMask, 0x7u) << "the position curve is added";
  EXPECT_EQ(action->setMask, 0x1030u) << "the centre (empty) and the angle are set";
  const MovenaGL::MGLSpriteCurve &position = action->GetCurve(MovenaGL::MGLSpriteAction::groupPosition);
  ASSERT_EQ(position.GetCount(), 5u);
  EXPECT_EQ((std::vector<double>(position.points.begin(), position.points.begin() + 3)),
            (std::vector<double>{1, 2, 0}));
  EXPECT_EQ(position.points[12], 9);
  EXPECT_EQ(action->GetCurve(MovenaGL::MGLSpriteAction::groupCenter).GetCount(), 0u);
  const MovenaGL::MGLSpriteCurve &angle = action->GetCurve(MovenaGL::MGLSpriteAction::groupAngle);
  ASSERT_EQ(angle.GetCount(), 4u) << "18 bytes hold four floats";
  EXPECT_EQ(angle.points[3], 5);
}

const char *const kListeners =
    "class Counting extends SpriteMouseListener { int downs = 0; int moves = 0; double lastX = 0; "
    "function onLButtonDown(s, x, y, f) { downs = downs + 1; lastX = x; return 1; } "
    "function onMouseMove(s, x, y, f) { moves = moves + 1; return false; } } "
    "class Thrower extends SpriteMouseListener { int n = 0; function onLButtonDown(s, x, y, f) { n = n + 1; "
    "throw new Exception(\"in the press\"); } } "
    "Sprite s = new Sprite(); Counting a = new Counting(); Counting b = new Counting(); ";

TEST_F(SpriteTicks, TheLastAttachedMouseListenerGetsTheEvents) {
  Load(std::string(kListeners) + "s.attachMouseListener(a); s.attachMouseListener(b); s.attachMouseListener(b); ");
  MovenaGL::MGLSprite *sprite = Sprite(L"s");
  ASSERT_NE(sprite, nullptr);
  sprite->Lock(-1);
  const bool handled = sprite->OnButtonDown(12.5, 3, 0);  // pointer 0, left button
  sprite->OnMouseMove(4, 4, 0);
  sprite->Unlock();
  EXPECT_TRUE(handled);  // the Integer 1 counts as true
  EXPECT_EQ(Integer(Global(L"a"), L"downs"), 0);
  EXPECT_EQ(Integer(Global(L"b"), L"downs"), 1);
  EXPECT_EQ(Integer(Global(L"b"), L"moves"), 1);
  EXPECT_EQ(Calmeth::ReadMemberNumber(Ctx(), Global(L"b"), L"lastX"), 12.5);
  // Detaching another listener changes nothing; detaching b leaves the sprite without one.
  Load("s.detachMouseListener(a); int kept = b.getPointerCount(); ");
  sprite->Lock(-1);
  EXPECT_TRUE(sprite->OnButtonDown(1, 1, 0));
  sprite->Unlock();
  EXPECT_EQ(Integer(Global(L"b"), L"downs"), 2);
  Load("s.detachMouseListener(b); ");
  sprite->Lock(-1);
  EXPECT_FALSE(sprite->OnButtonDown(1, 1, 0));
  sprite->Unlock();
  EXPECT_EQ(Integer(Global(L"b"), L"downs"), 2);
  EXPECT_EQ(Calmeth::ReadMemberInteger(Ctx(), machine_, L"kept"), 1);
}

TEST_F(SpriteTicks, APlainListenerTracksPointersAndButtons) {
  Load("SpriteMouseListener m = new SpriteMouseListener(); Sprite s = new Sprite(); s.attachMouseListener(m); ");
  MovenaGL::MGLSprite *sprite = Sprite(L"s");
  ASSERT_NE(sprite, nullptr);
  sprite->Lock(-1);
  EXPECT_FALSE(sprite->OnButtonDown(2, 3, 7 | (1 << 16)));  // pointer 7, right button
  sprite->OnMouseMove(5, 6, 5);
  EXPECT_FALSE(sprite->OnButtonDown(9, 9, 9 | (3 << 16)));  // no such button: position only
  sprite->Unlock();
  EXPECT_EQ(Eval("int i = m.findMouseIndexById(7); Vector2D p = m.getMousePointAt(i); out = \"\" + "
                 "m.getPointerCount() + \" \" + i + \" \" + m.isRButtonDownAt(i) + \" \" + m.isLButtonDownAt(i) + "
                 "\" \" + p.x + \",\" + p.y + \" \" + (m.getMousePointAt(-1) == null) + \" \" + "
                 "(m.getMousePointAt(3) == null) + \" \" + m.isLButtonDownAt(3) + \" \" + "
                 "m.enumerateLDownPoints().length() + \" \" + m.findMouseIndexById(5) + \" \" + "
                 "m.findMouseIndexById(0x10007);"),
            "3 0 true false 2.,3. true true false 0 1 -1");  // ids above 16 bits name no pointer
  sprite->Lock(-1);
  sprite->OnMouseLeave(5);
  sprite->Unlock();
  EXPECT_EQ(Raised("int gone = m.findMouseIndexById(5); if (gone != -1) throw new Exception(\"kept\"); "
                   "if (m.getPointerCount() != 2) throw new Exception(\"count\");"),
            "");
}

TEST_F(SpriteTicks, AReleasedOrThrowingListenerNeverEndsTheDispatch) {
  Load(std::string(kListeners) + "Thrower t = new Thrower(); Sprite u = new Sprite(); u.attachMouseListener(t); "
       "s.attachMouseListener(a); a = null; ");
  MovenaGL::MGLSprite *s = Sprite(L"s");
  MovenaGL::MGLSprite *u = Sprite(L"u");
  ASSERT_NE(s, nullptr);
  ASSERT_NE(u, nullptr);
  s->Lock(-1);
  EXPECT_FALSE(s->OnButtonDown(1, 1, 0));  // the script let go of a: nothing runs
  EXPECT_FALSE(u->OnButtonDown(1, 1, 0));
  EXPECT_FALSE(u->OnButtonDown(1, 1, 0));
  s->Unlock();
  EXPECT_EQ(Integer(Global(L"t"), L"n"), 2);
  EXPECT_EQ(Ctx()->GetPendingException(), nullptr);
  EXPECT_EQ(Run("return \"\" + SpriteMouseListener.getMouseID(0x30005) + \" \" + SpriteMouseListener.getMouseID(-1);"),
            "5 65535");
}

TEST_F(SpriteTicks, KeyListenersAnswerKeysCharactersCommandsAndCompositions) {
  Load("class Keys extends SpriteKeyListener { long key = 0; int ch = 0; String cmd = \"\"; long prio = 0; "
       "boolean over = false; function onKeyDown(s, k, f) { key = k; return true; } "
       "function onChar(s, c) { ch = c; return false; } "
       "function onCommand(s, c, p, k, n, o) { cmd = c; prio = n; over = o; return true; } "
       "function onStartComposition(s, form) { form.nFlags = 1; form.ptStart.x = 10; form.ptStart.y = 20; "
       "form.fsFontStyle.strFace = \"Mono\"; form.fsFontStyle.nSize = 18; form.fsFontStyle.nStyles = 2; "
       "return false; } long start = -1; long count = -1; String text = \"\"; "
       "function onCompositionString(s, c) { start = c.nStart; count = c.nCount; text = c.strComposition; "
       "return true; } } "
       "class Broken extends SpriteKeyListener { function onStartComposition(s, form) { form.nFlags = 3; "
       "throw new Exception(\"no\"); } } "
       "Sprite s = new Sprite(); Keys k = new Keys(); s.attachKeyListener(k); "
       "Sprite b = new Sprite(); Broken broken = new Broken(); b.attachKeyListener(broken); ");
  MovenaGL::MGLSprite *sprite = Sprite(L"s");
  MovenaGL::MGLSprite *other = Sprite(L"b");
  ASSERT_NE(sprite, nullptr);
  ASSERT_NE(other, nullptr);
  MovenaGL::MGLSpriteCompositionInfo info{};
  info.rect[2] = 77;
  MovenaGL::MGLSpriteCompositionInfo kept{};
  kept.flags = 9;
  sprite->Lock(-1);
  EXPECT_TRUE(sprite->OnKeyDown(0x41, 0));
  EXPECT_FALSE(sprite->OnChar(0xFFFF));
  EXPECT_TRUE(sprite->OnCommand(L"go", 1, 2, -1, true));
  EXPECT_FALSE(sprite->OnStartComposition(&info));
  EXPECT_FALSE(other->OnStartComposition(&kept));
  MovenaGL::MGLSpriteCompositionString composing{1, L"かな漢字"};
  composing.start = 2;
  EXPECT_TRUE(sprite->OnCompositionString(&composing));
  sprite->Unlock();
  // The font the form named, its face kept by the listener.
  EXPECT_EQ(info.fontSize, 18u);
  EXPECT_EQ(info.fontStyles, 2u);
  ASSERT_NE(info.fontFace, nullptr);
  EXPECT_EQ(std::wstring(info.fontFace), L"Mono");
  EXPECT_EQ(Integer(Global(L"k"), L"start"), 2);
  EXPECT_EQ(Integer(Global(L"k"), L"count"), 4294967295LL);
  Calmeth::CMObject *keys = Global(L"k");
  EXPECT_EQ(Integer(keys, L"key"), 0x41);
  EXPECT_EQ(Integer(keys, L"ch"), 65535);  // zero-extended
  EXPECT_EQ(Utf8(Calmeth::CMObject::GetMemberText(keys, Ctx(), L"cmd", L"", nullptr)), "go");
  EXPECT_EQ(Integer(keys, L"prio"), -1);
  // A form the handler answered is copied back even when it declines; the area keeps the
  // template's zeros.
  EXPECT_EQ(info.flags, 1u);
  EXPECT_EQ(info.point[0], 10);
  EXPECT_EQ(info.point[1], 20);
  EXPECT_EQ(info.rect[2], 0);
  // A handler that throws leaves the record as it was.
  EXPECT_EQ(kept.flags, 9u);
  EXPECT_EQ(Ctx()->GetPendingException(), nullptr);
  // Detaching a listener the sprite does not hold keeps its own; detaching that one ends it.
  Load("s.detachKeyListener(broken); ");
  sprite->Lock(-1);
  EXPECT_TRUE(sprite->OnKeyDown(0x42, 0));
  sprite->Unlock();
  EXPECT_EQ(Integer(keys, L"key"), 0x42);
  Load("s.detachKeyListener(k); ");
  sprite->Lock(-1);
  EXPECT_FALSE(sprite->OnKeyDown(0x43, 0));
  sprite->Unlock();
  EXPECT_EQ(Integer(keys, L"key"), 0x42);
}

TEST_F(SpriteTicks, AHandlerRunsOnTheThreadThatDrivesTheTree) {
  Load(kCounter);
  MovenaGL::MGLSprite *sprite = Sprite(L"s");
  ASSERT_NE(sprite, nullptr);
  // The driving thread is not the script's: each tick returns only after the handler ran.
  std::thread driver([this, sprite] {
    for (int i = 0; i < 2; ++i) Tick(sprite, 5);
  });
  driver.join();
  EXPECT_EQ(Integer(Global(L"c"), L"n"), 2);
  EXPECT_EQ(Integer(Global(L"c"), L"last"), 5);
}

}  // namespace
}  // namespace CalmethBindingsTest

namespace CalmethBindingsTest {
namespace {

// A handler may take its own sprite out of the tree and let go of it, and of itself: the pass
// that called it goes on over what is left without touching the released ones.
TEST_F(SpriteTicks, AHandlerThatReleasesItsOwnSpriteEndsThePassSafely) {
  Load("class Leave extends SpriteTimer { int n = 0; function onTimer(s, t) { n = n + 1; "
       "p.detachChild(s); child = null; me = null; return false; } } "
       "class Count extends SpriteTimer { int n = 0; function onTimer(s, t) { n = n + 1; return false; } } "
       "Sprite p = new Sprite(); Sprite child = new Sprite(); Sprite other = new Sprite(); "
       "p.addChild(child); p.addChild(other); Leave me = new Leave(); child.addTimer(me); "
       "Count c = new Count(); other.addTimer(c); ");
  MovenaGL::MGLSprite *parent = Sprite(L"p");
  ASSERT_NE(parent, nullptr);
  ASSERT_EQ(parent->GetChildCount(), 2u);
  Tick(parent, 10);
  Tick(parent, 10);
  EXPECT_EQ(parent->GetChildCount(), 1u);
  EXPECT_EQ(Integer(Global(L"c"), L"n"), 2);
}

}  // namespace
}  // namespace CalmethBindingsTest
