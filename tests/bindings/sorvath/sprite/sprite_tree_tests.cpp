// RuxalTez4.Sprite's tree, images and control state from whole programs: child order and
// lifetime, id paths, hit tests, rectangles of images, animation by the tick, XML commands.
#include <gtest/gtest.h>

#include "sprite_run.h"

namespace sorvath_sprite_test {
namespace {

// A sprite with an ID and a priority.
constexpr const char *kNamed =
    "RuxalTez4.Sprite named(String id, int priority) {"
    "  RuxalTez4.Sprite s = new RuxalTez4.Sprite(); s.setID(id); s.changePriority(priority); return s; }";

// Booleans print as 1 and 0, so the program condenses its checks into one line of text that is
// compared as a whole. The steps build on each other: b is still in p at the end because a alone
// was moved to q.
TEST(SorvathSpriteTree, ChildrenAreOrderedByPriorityAndLeaveWithTheirOwner) {
  // The first operand has to be a std::string for + to join the helper's source to the program.
  // The C++ comments between the literals are not part of the script.
  const auto ran = RunSprites(std::string(kNamed) +
      "RuxalTez4.Sprite p = new RuxalTez4.Sprite(); RuxalTez4.Sprite q = new RuxalTez4.Sprite();"
      "RuxalTez4.Sprite a = named(\"a\", 5); RuxalTez4.Sprite b = named(\"b\", 1);"
      "p.addChild(a); p.addChild(b);"
      "Console.print(p.getChildAt(0).getID() + p.getChildAt(1).getID() + (p.getChildAt(2) == null)"
      "  + (p.getChildAt(-1) == null) + \" \" + (a.getParent() != a.getParent()) + a.getParent().getChildCount() + \" \");"
      // Moving a child takes it from its old parent.
      "q.addChild(a); Console.print(\"\" + p.getChildCount() + q.getChildCount() + \" \");"
      "Console.print(\"\" + q.removeChild(a) + q.removeChild(a) + \" \");"
      "try { p.removeChild(null); } catch (Exception e) { Console.print(e.getClass().toString() + \" \"); }"
      // The child's owner lets go: it leaves the list and earlier wrappers of it read null.
      "RuxalTez4.Sprite kept = p.getChildAt(0); b.dispose();"
      "Console.print(\"\" + p.getChildCount() + \" \");"
      "try { kept.getID(); } catch (Exception e) { Console.print(e.getClass().toString()); }");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // b (priority 1) comes before a (5) although it was added second, and indexes 2 and -1 both give
  // null: "ba11". Two getParent calls give different wrapper objects for the same parent, which
  // has 2 children: "12". After the move each parent has one child: "11". The second removal of a
  // finds nothing and answers false: "10". Disposing b empties p, and the wrapper fetched before
  // that throws on use.
  EXPECT_EQ(ran.out, "ba11 12 11 10 NullPointerException 0 NullPointerException");
}

// Siblings may share an ID. The lookup commits to the first child whose ID equals the head of the
// path and does not return to a later sibling when the rest of the path fails there.
TEST(SorvathSpriteTree, IdPathsFollowTheFirstMatchingHead) {
  // The four backslashes are halved by C++ and again by the script, so the path is a\g with a
  // single separator.
  const auto ran = RunSprites(std::string(kNamed) +
      "RuxalTez4.Sprite p = new RuxalTez4.Sprite(); p.setID(\"root\");"
      "RuxalTez4.Sprite a1 = named(\"a\", 0); RuxalTez4.Sprite a2 = named(\"a\", 1); RuxalTez4.Sprite g = named(\"g\", 0);"
      "p.addChild(a1); p.addChild(a2); a1.addChild(g);"
      "Console.print(p.getItemAs(\"a\\\\g\").getID() + \" \" + p.getItemAs(\"\").getID() + \" \");"
      // The head matches a2 only after a1: a path below a2 is not searched.
      "a1.removeChild(g); a2.addChild(g); Console.print(\"\" + (p.getItemAs(\"a\\\\g\") == null) + \" \");"
      "Console.print(\"\" + (p.getItemAs(\"A\") == null) + (p.getItemAs(\"missing\") == null));");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // g is found while it is below a1. Once it is below a2 the same path gives null (1), since a1
  // still matches the head first. The final "11" shows that "A" does not match "a" and that an
  // unknown ID gives null rather than an exception.
  EXPECT_EQ(ran.out, "g root 1 11");
}

// The point array is both input and output: a hit rewrites it into the child's coordinates, so a
// caller that needs the original point must keep a copy.
TEST(SorvathSpriteTree, HitsConvertThePointIntoTheChildAndRespectItsFlags) {
  const auto ran = RunSprites(std::string(kNamed) +
      "RuxalTez4.Sprite p = new RuxalTez4.Sprite(); RuxalTez4.Sprite c = named(\"c\", 0); p.addChild(c);"
      "c.setPosition(10, 20); int* r = new int[4]; r[2] = 30; r[3] = 40; c.setClickableRect(r);"
      "double* pt = new double[2]; pt[0] = 15; pt[1] = 25;"
      "Console.print(p.getHitSpriteAt(pt).getID() + \" \" + pt[0] + \",\" + pt[1] + \" \");"
      // The right edge is outside; a miss leaves the point.
      "pt[0] = 40; pt[1] = 25; Console.print(\"\" + (p.getHitSpriteAt(pt) == null) + \" \" + pt[0] + \" \");"
      "pt[0] = 15; c.modifyUIFlag(RuxalTez4.Sprite.uiHitTransparent); Console.print(\"\" + (p.getHitSpriteAt(pt) == null));");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // With c at (10, 20), the point (15, 25) becomes (5, 5), inside the 30 by 40 area. The point x =
  // 40 becomes 30, which equals the width and is already outside, and pt[0] still reads 40. The
  // last lookup uses (15, 25) again, so its null comes from the flag alone. Whole doubles print
  // with a trailing dot.
  EXPECT_EQ(ran.out, "c 5.,5. 1 40. 1");
}

// Time reaches the sprite through Rig.tick alone, so the frames depend on the sum of the ticks and
// not on how fast the test runs.
TEST(SorvathSpriteImages, TheRectangleOfAnImageAndItsAnimationByTicks) {
  const auto ran = RunSprites(
      "RuxalTez4.Image img = new RuxalTez4.Image(); img.createImage(30, 40, RuxalTez4.Image.formatARGB, 32, 0, 10, 500);"
      "RuxalTez4.Sprite s = new RuxalTez4.Sprite(); s.attachImage(img); s.setPosition(10, 20);"
      "int* r = new int[4]; Console.print(\"\" + s.getRectangle(r) + \" \" + r[0] + \",\" + r[1] + \",\" + r[2] + \",\" + r[3] + \" \");"
      "int* size = (int*) s.getImageSize(); Console.print(\"\" + size[0] + \"x\" + size[1] + \" \");"
      // Only an animator animates.
      "s.beginAnimation(1, 0, 0, 0, 1000); RuxalTez4Test.Rig.tick(s, 500);"
      "Console.print(\"\" + img.getSelectedFrame() + \" \");"
      "int* whole = new int[4]; whole[2] = 30; whole[3] = 40; s.attachAnimation(img, whole);"
      "RuxalTez4.Image shown = s.getAttachedImage(); Console.print(\"\" + (shown != null) + \" \");"
      "s.beginAnimation(1, 0, 0, 0, 1000);"
      "for (int i = 0; i < 5; i++) RuxalTez4Test.Rig.tick(s, 100);"
      "Console.print(\"\" + s.getAttachedImage().getSelectedFrame() + \" \");"
      "for (int i = 0; i < 8; i++) RuxalTez4Test.Rig.tick(s, 100);"
      "Console.print(\"\" + s.getAttachedImage().getSelectedFrame() + \" \");"
      "try { s.attachAnimation(null, whole); } catch (Exception e) { Console.print(e.getClass().toString()); }");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // The rectangle joins the sprite's position to the image's size. With a merely attached image, a
  // tick of 500 leaves frame 0. With the animation attached, five ticks of 100 out of 1000 select
  // frame 5; thirteen make 1300, past the end, and the selection rests at 9 instead of starting
  // over.
  EXPECT_EQ(ran.out, "1 10,20,30,40 30x40 0 1 5 9 NullPointerException");
}

// The base class accepts calls meant for controls without throwing: setters it has no use for
// leave the state alone and the getters give neutral values.
TEST(SorvathSpriteControls, APlainSpriteAnswersNeutrallyAndTakesBaseCommands) {
  const auto ran = RunSprites(
      "RuxalTez4.Sprite s = new RuxalTez4.Sprite();"
      "Console.print(\"[\" + s.getText() + \"]\" + s.getScrollPos() + s.isButtonChecked() + s.isEnabled() + \" \");"
      "s.setScrollPos(5); s.setEnable(false); Console.print(\"\" + s.getScrollPos() + s.isEnabled() + s.getUIFlag() + \" \");"
      "s.setEnable(true);"
      "Console.print(\"\" + s.invokeCommands(\"<basic_flag hit_transparency=\\\"true\\\"/>\") + \" \" + s.getUIFlag() + \" \");"
      // An unknown element fails the call; the elements around it are applied all the same.
      "Console.print(\"\" + s.invokeCommands(\"<basic_flag modal_end='true'/><unknown/><input wheel='false'/>\")"
      "  + \" \" + s.getUIFlag() + \" \");"
      "Console.print(\"\" + s.invokeCommands(\"<basic_flag\") + \" \" + s.getUIFlag() + \" \");"
      "int* color = new int[1]; color[0] = 7;"
      "Console.print(\"\" + s.setFillBackColor(0xFF00FF00, true) + s.getFillBackColor(color) + color[0]);");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // The scroll position stays 0 after setScrollPos(5), while disabling shows as bit 1 in the
  // flags. hit_transparency gives 64, and the two known elements around the unknown one add 1028,
  // making 1092 although the call answers 0. The malformed text changes nothing. Both colour calls
  // answer false, and color[0] keeps its 7.
  EXPECT_EQ(ran.out, "[]001 001 1 64 0 1092 0 1092 007");
}

// A linked bar takes the list's position (0 here); a bar asked for the horizontal direction is
// not linked.
TEST(SorvathSpriteControls, AListLinksScrollBarsOfTheDefaultAndVerticalDirectionsOnly) {
  // The horizontal attach comes first, while the bar stands at 5, so a link would show at once.
  // The bar is set back to 5 before the last attach; otherwise the 0 left by the vertical link
  // would pass for a link of the default direction.
  const auto ran = RunSprites(
      "RuxalTez4.Sprite list = RuxalTez4Test.Rig.newList(); RuxalTez4.Sprite bar = RuxalTez4Test.Rig.newScrollBar();"
      "bar.setScrollRange(100, 0); bar.setScrollPos(5, 0);"
      "list.attachScrollBar(bar, 1); Console.print(\"\" + bar.getScrollPos(0) + \" \");"
      "list.attachScrollBar(bar, 2); Console.print(\"\" + bar.getScrollPos(0) + \" \");"
      "bar.setScrollRange(100, 0); bar.setScrollPos(5, 0); list.attachScrollBar(bar); Console.print(\"\" + bar.getScrollPos(0));");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "5 0 0");
}

}  // namespace
}  // namespace sorvath_sprite_test
