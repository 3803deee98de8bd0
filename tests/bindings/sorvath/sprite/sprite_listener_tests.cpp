// RuxalTez4.SpriteMouseListener and SpriteKeyListener from whole programs: the pointer state
// the engine keeps for the script, the answers handed back, the composition records and
// commands travelling up the tree.
#include <gtest/gtest.h>

#include "log_capture.h"
#include "sprite_run.h"

namespace sorvath_sprite_test {
namespace {

TEST(SorvathSpriteMouseListener, PointerStateFollowsTheEventsBeforeTheScriptSeesThem) {
  const auto ran = RunSprites(
      "class Pointers extends RuxalTez4.SpriteMouseListener { public int downs;"
      "  public boolean onButtonDown(RuxalTez4.Sprite s, double x, double y, ulong flags) {"
      "    downs++; return getLDownPointsCount() == downs; }"
      "  public int onButtonUp(RuxalTez4.Sprite s, double x, double y, ulong flags) { return 2; } }"
      "RuxalTez4.Sprite s = new RuxalTez4.Sprite(); Pointers p = new Pointers(); s.attachMouseListener(p);"
      "long touch = 0x1000000;"
      "Console.print(\"\" + RuxalTez4Test.Rig.mouse(s, 1, 5, 6, touch | 0) + RuxalTez4Test.Rig.mouse(s, 1, 7, 8, touch | 1)"
      "  + RuxalTez4Test.Rig.mouse(s, 1, 9, 9, touch | 2) + \" \");"
      "double* all = (double*) p.enumerateLDownPoints();"
      "Console.print(\"\" + p.getPointerCount() + p.getLDownPointsCount() + \" \" + all[0] + all[3] + \" \");"
      "Console.print(\"\" + RuxalTez4Test.Rig.mouse(s, 2, 7, 8, touch | 1) + p.getLDownPointsCount() + \" \");"
      // Leaving takes the pointer's record out; the later ones move up.
      "RuxalTez4Test.Rig.mouse(s, 5, 0, 0, 1);"
      "Console.print(\"\" + p.getPointerCount() + p.findMouseIndexById(2) + p.findMouseIndexById(1) + \" \");"
      "double* pt = new double[2]; Console.print(\"\" + p.getMousePointAs(2, pt) + pt[0] + p.isLButtonDownAt(-1) + \" \");"
      // Ids are whole: one beyond 16 bits names no pointer, though its low bits name one.
      "Console.print(\"\" + p.findMouseIndexById(0x10002) + p.getMousePointAs(0x10002, pt) + \" \");"
      // A button without operations of its own makes a record with no flag; the script still answers.
      "Console.print(\"\" + RuxalTez4Test.Rig.mouse(s, 1, 4, 4, 0x30007) + p.getPointerCount() + p.getLDownPointsCount()"
      "  + p.isRButtonDownAt(p.findMouseIndexById(7)) + \" \");"
      // No such method answers false; the class functions take the flags word apart.
      "Console.print(\"\" + RuxalTez4Test.Rig.mouse(s, 4, 0, 0, 0) + \" \""
      "  + RuxalTez4.SpriteMouseListener.getButtonID(0x1020003) + RuxalTez4.SpriteMouseListener.getMouseID(0x1020003)"
      "  + RuxalTez4.SpriteMouseListener.isFromTouch(0x1020003));");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "111 33 5.8. 12 21-1 19.0 -10 0320 0 231");
}

// Each engine event reaches the script method of its name, with the position before the flags
// (the wheel's delta first); presses nobody handled come back as the after-methods.
TEST(SorvathSpriteMouseListener, EachEventCallsItsOwnMethod) {
  const auto ran = RunSprites(
      "class Log extends RuxalTez4.SpriteMouseListener {"
      "  void say(String what, double x, double y, ulong f) { Console.print(what + x + \",\" + y + \"/\" + f + \" \"); }"
      "  public boolean onMouseMove(RuxalTez4.Sprite s, double x, double y, ulong f) { say(\"move\", x, y, f); return false; }"
      "  public void onMouseLeave(RuxalTez4.Sprite s, ulong f) { Console.print(\"leave/\" + f + \" \"); }"
      "  public boolean onMouseWheel(RuxalTez4.Sprite s, int d, double x, double y, ulong f) {"
      "    say(\"wheel\" + d + \":\", x, y, f); return true; }"
      "  public boolean onButtonDown(RuxalTez4.Sprite s, double x, double y, ulong f) { say(\"down\", x, y, f); return false; }"
      "  public boolean onButtonUp(RuxalTez4.Sprite s, double x, double y, ulong f) { say(\"up\", x, y, f); return false; }"
      "  public boolean onButtonDblClk(RuxalTez4.Sprite s, double x, double y, ulong f) { say(\"dbl\", x, y, f); return false; }"
      "  public boolean afterButtonDown(RuxalTez4.Sprite s, double x, double y, ulong f) { say(\"afterDown\", x, y, f); return true; }"
      "  public boolean afterButtonUp(RuxalTez4.Sprite s, double x, double y, ulong f) { say(\"afterUp\", x, y, f); return true; }"
      "  public boolean afterButtonDblClk(RuxalTez4.Sprite s, double x, double y, ulong f) { say(\"afterDbl\", x, y, f); return true; } }"
      "RuxalTez4.Sprite s = new RuxalTez4.Sprite(); Log log = new Log(); s.attachMouseListener(log);"
      "for (int kind = 0; kind < 6; kind++) Console.print(\"\" + RuxalTez4Test.Rig.mouse(s, kind, 1, 2, 0x10003) + \"|\");"
      // The right button: its own flag, not the left one's; with no left press nothing is listed.
      "RuxalTez4Test.Rig.mouse(s, 1, 4, 5, 0x10009); long at = log.findMouseIndexById(9);"
      "Console.print(\"\" + log.isRButtonDownAt(at) + log.isLButtonDownAt(at) + (log.enumerateLDownPoints() == null));");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out,
            "move1.,2./65539 0|down1.,2./65539 afterDown1.,2./65539 1|up1.,2./65539 afterUp1.,2./65539 1|"
            "dbl1.,2./65539 afterDbl1.,2./65539 1|wheel120:1.,2./65539 1|leave/65539 0|"
            "down4.,5./65545 afterDown4.,5./65545 101");
}

TEST(SorvathSpriteMouseListener, AThrowingHandlerAnswersFalseAndIsReported) {
  LogCapture log;
  const auto ran = RunSprites(
      "class Broken extends RuxalTez4.SpriteMouseListener {"
      "  public boolean onMouseMove(RuxalTez4.Sprite s, double x, double y, ulong flags) { throw \"move broke\"; } }"
      "RuxalTez4.Sprite s = new RuxalTez4.Sprite(); Broken b = new Broken(); s.attachMouseListener(b);"
      "Console.print(\"\" + RuxalTez4Test.Rig.mouse(s, 0, 1, 1, 0));"
      // Released while attached: the sprite's link is cleared, nothing is called.
      "b.dispose(); b = null; Console.print(\"\" + RuxalTez4Test.Rig.mouse(s, 0, 1, 1, 0));");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "00");
  EXPECT_NE(log.All().find("move broke"), std::string::npos) << log.All();
}

TEST(SorvathSpriteKeyListener, KeysCharactersAndCompositionsReachTheScript) {
  const auto ran = RunSprites(
      "class Keys extends RuxalTez4.SpriteKeyListener { public String seen = \"\";"
      "  public boolean onKeyDown(RuxalTez4.Sprite s, long key, ulong flags) { seen = seen + \"d\" + key; return key == 13; }"
      "  public boolean onChar(RuxalTez4.Sprite s, uint c) { seen = seen + \"c\" + c; return false; }"
      "  public boolean onCompositionString(RuxalTez4.Sprite s, RuxalTez4.InputCompositionString c) {"
      "    seen = seen + \"[\" + c.nFlags + c.strComposition + \"]\"; return true; }"
      "  public boolean onStartComposition(RuxalTez4.Sprite s, RuxalTez4.InputStartComposition c) {"
      "    c.ptStart[0] = 3; return true; } }"
      "class Silent extends RuxalTez4.SpriteKeyListener { }"
      "RuxalTez4.Sprite s = new RuxalTez4.Sprite(); Keys k = new Keys(); s.attachKeyListener(k);"
      "Console.print(\"\" + RuxalTez4Test.Rig.key(s, 0, 13) + RuxalTez4Test.Rig.key(s, 0, 65) + RuxalTez4Test.Rig.key(s, 2, 0xFFFF) + \" \");"
      "Console.print(\"\" + RuxalTez4Test.Rig.compose(s, \"abcdef\", 2, 3) + RuxalTez4Test.Rig.compose(s, \"abcdef\", 2, 0)"
      "  + RuxalTez4Test.Rig.compose(s, \"ab\", 5, 9) + \" \" + k.seen + \" \");"
      "Console.print(\"\" + RuxalTez4Test.Rig.startComposition(s) + \" \");"
      // Without onChar every character is taken; without onKeyDown no key is.
      "RuxalTez4.Sprite t = new RuxalTez4.Sprite(); t.attachKeyListener(new Silent());"
      "Silent quiet = new Silent(); t.attachKeyListener(quiet);"
      "Console.print(\"\" + RuxalTez4Test.Rig.key(t, 2, 65) + RuxalTez4Test.Rig.key(t, 0, 65));");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "100 111 d13d65c65535[1cde][1][1] 51 10");
}

// A listener that lets go of itself inside onStartComposition still answers its form: the font
// it gave reaches the record (size 30 reads as 30000 in the rig's answer, beside the flags 7) and nothing is read
// from the listener after its last count went (the sanitizer build sees no use after free).
TEST(SorvathSpriteKeyListener, AListenerLettingItselfGoInItsStartCompositionStillAnswersTheForm) {
  const auto ran = RunSprites(
      "class Drop extends RuxalTez4.SpriteKeyListener {"
      "  public boolean onStartComposition(RuxalTez4.Sprite s, RuxalTez4.InputStartComposition c) {"
      "    target.detachKeyListener(this); held = null; RuxalTez4.TextFontStyle f = new RuxalTez4.TextFontStyle();"
      "    f.size = 30; f.face = \"Serif\"; c.fsFontStyle = f; return true; } }"
      "RuxalTez4.Sprite target = new RuxalTez4.Sprite(); Drop held = new Drop(); target.attachKeyListener(held);"
      "Console.print(\"\" + RuxalTez4Test.Rig.startComposition(target) + \" \" + RuxalTez4Test.Rig.startComposition(target));");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "30007 -1");
}

TEST(SorvathSpriteKeyListener, CommandsTravelUpWithTheSenderPath) {
  const auto ran = RunSprites(
      "class Commands extends RuxalTez4.SpriteKeyListener { public String seen = \"\";"
      "  public boolean onCommand(RuxalTez4.Sprite s, String c, long p, long code, int priority, boolean o) {"
      "    seen = seen + s.getID() + \":\" + c + \",\" + p + \",\" + code + \",\" + priority + \",\" + o + \";\"; return false; } }"
      "RuxalTez4.Sprite g = new RuxalTez4.Sprite(); g.setID(\"grand\"); RuxalTez4.Sprite p = new RuxalTez4.Sprite(); p.setID(\"parent\");"
      "RuxalTez4.Sprite b = new RuxalTez4.Sprite(); b.setID(\"btn\"); g.addChild(p); p.addChild(b);"
      "Commands c = new Commands(); p.attachKeyListener(c); g.attachKeyListener(c);"
      "b.postCommand(\"ok\", 0x100000000, 2, -1, true); Console.print(c.seen);");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "parent:btn\\ok,4294967296,2,-1,1;grand:parent\\btn\\ok,4294967296,2,-1,1;");
}

TEST(SorvathSpriteListeners, OneListenerOfEachKindAndADetachOfAnotherChangesNothing) {
  const auto ran = RunSprites(
      "class Moves extends RuxalTez4.SpriteMouseListener { public int n;"
      "  public boolean onMouseMove(RuxalTez4.Sprite s, double x, double y, ulong flags) { n++; return true; } }"
      "class Keys extends RuxalTez4.SpriteKeyListener { public int n;"
      "  public boolean onKeyDown(RuxalTez4.Sprite s, long key, ulong flags) { n++; return true; } }"
      "RuxalTez4.Sprite s = new RuxalTez4.Sprite(); Moves ma = new Moves(); Moves mb = new Moves();"
      "Keys ka = new Keys(); Keys kb = new Keys();"
      "s.attachMouseListener(ma); s.attachMouseListener(mb); s.attachKeyListener(ka); s.attachKeyListener(kb);"
      "RuxalTez4Test.Rig.mouse(s, 0, 1, 1, 0); RuxalTez4Test.Rig.key(s, 0, 13);"
      "s.detachMouseListener(ma); s.detachKeyListener(ka);"
      "RuxalTez4Test.Rig.mouse(s, 0, 1, 1, 0); RuxalTez4Test.Rig.key(s, 0, 13);"
      "s.detachMouseListener(mb); s.detachKeyListener(kb);"
      "RuxalTez4Test.Rig.mouse(s, 0, 1, 1, 0); RuxalTez4Test.Rig.key(s, 0, 13);"
      "Console.print(\"\" + ma.n + mb.n + ka.n + kb.n);");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "0202");
}

}  // namespace
}  // namespace sorvath_sprite_test
