// RuxalTez4.Sprite's own state from whole programs: a new sprite's values, flag arithmetic,
// views and copies of its memory, conversions, the buffer-render hold and copies of sprites.
#include <gtest/gtest.h>

#include "sprite_run.h"

namespace sorvath_sprite_test {
namespace {

// Runs short scripts through RunSprites and compares everything they print with one literal, so
// the position of a wrong token shows which call failed. Each script makes its own sprites, and no
// state passes between tests. The exit code is checked first with the script's errors as its
// message, and the output is still compared afterwards because EXPECT does not stop a test.
// Booleans print as 0 or 1 and whole doubles with a trailing point, so "1." and "1" are different
// results.
TEST(SorvathSprite, ANewSpriteHasTheEngineDefaults) {
  const auto ran = RunSprites(
      "RuxalTez4.Sprite s = new RuxalTez4.Sprite();"
      "double* p = (double*) s.getParameter(); double* z = (double*) s.getZoom(); uint* flags = (uint*) s.getParameter();"
      "Console.print(\"\" + s.getDrawParamFlags() + \" \" + s.getSpriteFlags() + \" \" + s.getRotation() + \" \""
      "  + s.getTransparency() + \" \" + s.getFilterParameter() + \" \" + s.isVisible() + \" \" + s.getPriority()"
      "  + \" [\" + s.getID() + \"] \" + s.getUIFlag() + \" \" + s.hasUpdate() + \" \");"
      "Console.print(\"\" + z[0] + \",\" + z[1] + \" \" + p[9] + \" \" + flags[0]);");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // The draw flags appear twice: the leading 16 comes from the getter, the closing 16 from the
  // first uint of the parameter record. The 90. is p[9], the double at byte 72 of that same
  // record.
  EXPECT_EQ(ran.out, "16 0 0. 0 0 1 0 [] 0 0 1.,1. 90. 16");
}

// The first argument is set before the second is cleared, so a bit named in both ends up clear.
TEST(SorvathSprite, FlagsAddThenClearAndUnsignedFieldsStayPositive) {
  const auto ran = RunSprites(
      "RuxalTez4.Sprite s = new RuxalTez4.Sprite();"
      "s.modifyDrawFlags(3, 1); Console.print(\"\" + s.getDrawParamFlags() + \" \");"
      "s.modifyDrawFlags(4, 4); Console.print(\"\" + s.getDrawParamFlags() + \" \");"
      "s.modifySpriteFlags(0x80000000, 0); Console.print(\"\" + s.getSpriteFlags() + \" \");"
      "Console.print(\"\" + s.modifyUIFlag(0x41) + \" \" + s.modifyUIFlag(0, 1) + \" \" + s.getUIFlag() + \" \");"
      "s.setFilterParameter(-5); s.setFilter2Parameter(-7);"
      "Console.print(\"\" + s.getFilterParameter() + \" \" + s.getFilter2Parameter() + \" \");"
      "s.setTransparency(-1); Console.print(\"\" + s.getTransparency());");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // From the default 16, adding 3 gives 19 and clearing 1 leaves 18; then 4 is added and cleared
  // again, leaving 18. Clearing first would print 19 and 23. The -1 transparency reads back as
  // 4294967295, while both filter parameters keep their sign.
  EXPECT_EQ(ran.out, "18 18 2147483648 65 64 64 -5 -7 4294967295");
}

// Separates getters that alias the sprite's memory from those that hand out a snapshot, so the
// pointers must be taken before the later setters run.
TEST(SorvathSprite, ViewsFollowTheSpriteAndCopiesDoNot) {
  const auto ran = RunSprites(
      "RuxalTez4.Sprite s = new RuxalTez4.Sprite(); s.setPosition3D(1, 2, 3);"
      "double* view = (double*) s.getPosition(); double* copy = (double*) s.getPosition2D();"
      "s.setPosition(10, 20);"
      "Console.print(\"\" + view[0] + \",\" + view[1] + \",\" + view[2] + \" \" + copy[0] + \",\" + copy[1] + \" \");"
      // Writing through the parameter view changes the sprite at once.
      "double* p = (double*) s.getParameter(); p[8] = 45.0; Console.print(\"\" + s.getRotation() + \" \");"
      "double* v = new double[3]; v[0] = 4; v[1] = 5; v[2] = 6; s.setPosition3D(v);"
      "Console.print(\"\" + view[2] + \" \");"
      // One sprite's record copied onto another: every field of the 96 bytes.
      "RuxalTez4.Sprite t = new RuxalTez4.Sprite(); t.setParameter(s.getParameter());"
      "double* tp = (double*) t.getPosition(); Console.print(\"\" + tp[0] + \",\" + t.getRotation() + \" \");"
      "int* r = new int[4]; r[0] = 1; r[1] = 2; r[2] = 3; r[3] = 4; s.setClickableRect(r); r[0] = 9;"
      "int* c = (int*) s.getClickableRect(); Console.print(\"\" + c[0] + c[1] + c[2] + c[3]);");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // The two-argument setPosition leaves z alone, hence 10.,20.,3. in the view, while the 2D copy
  // still holds 1.,2. from before. The closing 1234 shows that the rectangle was copied in: the
  // later r[0] = 9 does not reach it.
  EXPECT_EQ(ran.out, "10.,20.,3. 1.,2. 45. 6. 4.,45. 1234");
}

// The buffers are just too small, 95 bytes for a 96-byte record and two doubles for three, so the
// size checks are tested at their edge.
TEST(SorvathSprite, ShortRecordsAndDeadSpritesRaiseAndViewsGoEmpty) {
  const auto ran = RunSprites(
      "RuxalTez4.Sprite s = new RuxalTez4.Sprite();"
      "try { s.setParameter(new uint8[95]); } catch (Exception e) { Console.print(e.getClass().toString() + \" \"); }"
      "try { s.setPosition3D(new double[2]); } catch (Exception e) { Console.print(e.getClass().toString() + \" \"); }"
      "try { s.getRectangle(null); } catch (Exception e) { Console.print(e.getClass().toString() + \" \"); }"
      // postUpdate never raises for its rectangle and answers true.
      "Console.print(\"\" + s.postUpdate(new int[1]) + s.postUpdate(null) + \" \");"
      "double* view = (double*) s.getPosition(); s.dispose();"
      "try { s.getRotation(); } catch (Exception e) { Console.print(e.getClass().toString() + \" \"); }"
      "try { Console.print(\"\" + view[0]); } catch (Exception e) { Console.print(e.getClass().toString()); }");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // The 11 is two true answers from postUpdate. After dispose a method call raises
  // NullPointerException, but the view taken earlier is still an object with no elements left, so
  // indexing it raises the bounds exception instead.
  EXPECT_EQ(ran.out,
            "NullPointerException NullPointerException NullPointerException 11 NullPointerException "
            "PointerOutOfBoundsException");
}

// Both conversions overwrite the caller's array and return true: (1,2) plus the position (10,20)
// gives (11,22), and the way back restores (1,2). setID without an argument empties the ID.
TEST(SorvathSprite, PointsConvertThroughThePositionAndIdsRoundTrip) {
  const auto ran = RunSprites(
      "RuxalTez4.Sprite s = new RuxalTez4.Sprite(); s.setPosition(10, 20);"
      "double* pt = new double[2]; pt[0] = 1; pt[1] = 2;"
      "Console.print(\"\" + s.localToGlobal(pt) + \" \" + pt[0] + \",\" + pt[1] + \" \");"
      "Console.print(\"\" + s.globalToLocal(pt) + \" \" + pt[0] + \",\" + pt[1] + \" \");"
      "int* r = new int[4]; r[0] = 7; Console.print(\"\" + s.getRectangle(r) + \" \" + r[0] + \" \");"
      "s.setID(\"ボタン\"); Console.print(s.getID() + \" \"); s.setID(); Console.print(\"[\" + s.getID() + \"] \");"
      "s.setVisible(false); Console.print(\"\" + s.isVisible()); s.setVisible(true); Console.print(\"\" + s.isVisible());");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // A sprite without image or children has no rectangle: the script's stays as it was.
  EXPECT_EQ(ran.out, "1 11.,22. 1 1.,2. 0 7 ボタン [] 01");
}

// A defrost returns true once the count is zero or less.
TEST(SorvathSprite, FreezesCountAndDefrostsAnswerWhenReleased) {
  const auto ran = RunSprites(
      "RuxalTez4.Sprite s = new RuxalTez4.Sprite(); s.freezeFrameUpdate(); s.freezeFrameUpdate();"
      "Console.print(\"\" + s.defrostFrameUpdate() + s.defrostFrameUpdate() + \" \");"
      // Unclamped: a defrost without a freeze goes below zero and the next freeze only levels it.
      "RuxalTez4.Sprite t = new RuxalTez4.Sprite(); Console.print(\"\" + t.defrostFrameUpdate());"
      "t.freezeFrameUpdate(); t.freezeFrameUpdate(); Console.print(\"\" + t.defrostFrameUpdate());");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // For s the count goes 2, 1, 0, which prints 01. For t it goes -1, 0, 1, 0, so both defrosts
  // answer 1; a count clamped at zero would end at 1 and print 10.
  EXPECT_EQ(ran.out, "01 11");
}

// The source is disposed before the duplicate is read, so the ID and position must live in the
// duplicate itself.
TEST(SorvathSprite, ADuplicateIsANewOwnedSpriteOfItsOwnClass) {
  const auto ran = RunSprites(
      "RuxalTez4.Sprite s = new RuxalTez4.Sprite(); s.setID(\"a\"); s.setPosition(3, 4);"
      "RuxalTez4.Sprite d = s.duplicate(); s.dispose();"
      "double* p = (double*) d.getPosition();"
      "Console.print(d.getClass().toString() + \" \" + d.getID() + \" \" + p[0] + \" \" + d.hasUpdate());");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // hasUpdate is 1 here, although a newly constructed sprite reports 0.
  EXPECT_EQ(ran.out, "RuxalTez4.Sprite a 3. 1");
}

}  // namespace
}  // namespace sorvath_sprite_test
