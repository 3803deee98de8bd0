// RuxalTez4.PaintContext from whole programs: a painted image checked pixel by pixel, the
// viewport, the transformation stack and the sizes point arguments need.
#include <gtest/gtest.h>

#include "package_run.h"

namespace sorvath_image_test {
namespace {

// With no target attached, the query calls and fillClearTarget still come back without an
// exception. v[0] is seeded with 9, so the printed 0 shows that getViewPort wrote the array and
// did not leave it alone.
TEST(SorvathPaintContext, ANewPainterStartsEmpty) {
  const auto ran = RunWithPackage(
      "RuxalTez4.PaintContext p = new RuxalTez4.PaintContext(); int* v = new int[4]; v[0] = 9;"
      "float* a = new float[6];"
      "Console.print(\"\" + p.getPaintFlags() + \" \" + p.getViewPort(v) + \" \" + v[0] + v[1] + v[2] + v[3] + \" \""
      "  + (p.getTargetImage() == null) + \" \" + p.currentTransparency() + \" \" + p.currentAffine(a) + \" \""
      "  + a[0] + \",\" + a[1] + \",\" + a[2] + \",\" + a[3] + \",\" + a[4] + \",\" + a[5] + \" \" + p.popTransformation()"
      "  + \" \" + p.fillClearTarget(0, 0));");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // In print order: flags 16, getViewPort 1 with four zeros, no target, transparency 0.
  // currentAffine then answers 0 yet still fills in the identity, 1 0 0 / 0 1 0. popTransformation
  // answers 0 because nothing was pushed, and fillClearTarget answers 1 even without a target.
  // Booleans print as 1 and whole floats as "1.".
  EXPECT_EQ(ran.out, "16 1 0000 1 0 0 1.,0.,0.,0.,1.,0. 0 1");
}

// The view rectangle is x, y, width, height, and it may reach outside the image: the part outside
// is cut off, while a rectangle wholly outside makes the attach answer 0. A null image raises an
// exception instead.
TEST(SorvathPaintContext, TheViewIsClippedToTheTarget) {
  const auto ran = RunWithPackage(
      "RuxalTez4.Image img = new RuxalTez4.Image(); img.createImage(100, 50, RuxalTez4.Image.formatARGB, 32);"
      "RuxalTez4.PaintContext p = new RuxalTez4.PaintContext(); int* r = new int[4]; int* v = new int[4];"
      "r[0] = -10; r[1] = -10; r[2] = 30; r[3] = 30;"
      "Console.print(\"\" + p.attachTargetImage(img, null, r) + \" \"); p.getViewPort(v);"
      "Console.print(\"\" + v[0] + \",\" + v[1] + \",\" + v[2] + \",\" + v[3] + \" \");"
      "r[0] = 200; r[1] = 0; r[2] = 10; r[3] = 10; Console.print(\"\" + p.attachTargetImage(img, null, r) + \" \");"
      "try { p.attachTargetImage(null); } catch (Exception e) { Console.print(e.getClass().toString()); }");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // The rectangle at -10,-10 sized 30 by 30 ends at -10 + 30 = 20, so 0,0,20,20 is left of it.
  // Were the last two values edges, this would read 0,0,30,30. The second rectangle starts at x
  // 200 on an image 100 wide, hence the 0.
  EXPECT_EQ(ran.out, "1 0,0,20,20 0 NullPointerException");
}

// The affine has to come back in the order it was given, and the flags are tested with bit 32 set
// so that a cut to 32 bits anywhere on the way would show.
TEST(SorvathPaintContext, TransformationsAndFlagsRoundTrip) {
  const auto ran = RunWithPackage(
      "RuxalTez4.PaintContext p = new RuxalTez4.PaintContext(); float* a = new float[6];"
      "a[0] = 2; a[1] = 0; a[2] = 5; a[3] = 0; a[4] = 3; a[5] = 7; p.setTransformation(a, 0);"
      "float* b = new float[6]; Console.print(\"\" + p.currentAffine(b) + \" \" + b[0] + \",\" + b[2] + \",\" + b[4] + \",\" + b[5] + \" \");"
      "p.resetTransformation(); p.appendTransformation(a, 128); p.appendTransformation(a, 128);"
      "Console.print(\"\" + p.currentTransparency() + \" \"); p.setTransformation(a, -1);"
      "Console.print(\"\" + p.currentTransparency() + \" \"); p.setPaintFlags(0x100000010);"
      "Console.print(\"\" + (p.getPaintFlags() == 0x100000010) + \" \");"
      "try { p.setTransformation(new float[5]); } catch (Exception e) { Console.print(e.getClass().toString()); }");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // Appended transparencies combine by what they let through, on a scale of 256: 128 twice leaves
  // half of a half, 64, so the result is 256 - 64 = 192. A transparency of -1 reads back as 256.
  // The last call fails because an affine needs six floats and gets five.
  EXPECT_EQ(ran.out, "1 2.,5.,3.,7. 192 256 1 NullPointerException");
}

// A buffer too short for its count, or a negative count, raises the same NullPointerException as a
// null pointer. A count that fits its buffer but gives nothing to draw is no error: the call just
// answers 0 or 1.
TEST(SorvathPaintContext, PointArgumentsNeedRoomForTheirCount) {
  struct Row {
    // Script expression pasted into the program below; it may use the painter p and the image src
    // declared there.
    const char *call;
    const char *out;
  };
  // The room needed is not always the count itself. Three thin lines join four points, so they
  // need 8 floats and 6 are refused. A 2 by 3 mesh has 3 * 4 = 12 corners, so each of its arrays
  // needs 24 floats. The mesh count 0x7FFFFFFFFFFFFFFF is there for the size arithmetic: adding
  // one overflows a signed 64-bit integer, and the call must still be refused.
  const Row rows[] = {
      {"p.drawThinLines(new float[8], 3, 0xFF0000FF)", "1"},
      {"p.drawThinLines(new float[6], 3, 0xFF0000FF)", "NullPointerException"},
      {"p.drawThinLines(new float[8], -1, 0xFF0000FF)", "NullPointerException"},
      {"p.drawPoints(new float[2], 0, 0xFF0000FF)", "1"},
      {"p.fillPolygon(new float[4], 2, 0xFF0000FF)", "0"},
      {"p.drawBezier(new float[6], 3, 0xFF0000FF)", "0"},
      {"p.setLinearGradation(0, 0, 4, 0, new int[3], 3)", "1"},
      {"p.setLinearGradation(0, 0, 4, 0, new int[1], 3)", "NullPointerException"},
      {"p.setRingedGradation(2, 2, 3, new int[2], 2)", "1"},
      {"p.setRingedGradation(2, 2, 3, new int[1], 2)", "NullPointerException"},
      {"p.setRingedGradation(2, 2, 3, new int[2], -1)", "NullPointerException"},
      {"p.drawMesh(new float[24], new float[24], 2, 3, new RuxalTez4.PaintContext.PaintParam(), src)", "1"},
      {"p.drawMesh(new float[24], null, 2, 3, new RuxalTez4.PaintContext.PaintParam(), src)", "NullPointerException"},
      {"p.drawMesh(new float[24], new float[24], 0x7FFFFFFFFFFFFFFF, 3, new RuxalTez4.PaintContext.PaintParam(), src)",
       "NullPointerException"},
      {"p.drawMesh(new float[24], new float[24], -1, 3, new RuxalTez4.PaintContext.PaintParam(), src)",
       "NullPointerException"},
      {"p.drawMesh(new float[24], new float[24], 2, -1, new RuxalTez4.PaintContext.PaintParam(), src)",
       "NullPointerException"},
  };
  // Each row runs as a program of its own, with a new painter and target, so no call sees state
  // left by an earlier one.
  for (const Row &row : rows) {
    const auto ran = RunWithPackage(
        std::string("RuxalTez4.Image img = new RuxalTez4.Image(); img.createImage(8, 8, RuxalTez4.Image.formatARGB, 32);"
                    "RuxalTez4.Image src = new RuxalTez4.Image(); src.createImage(4, 4, RuxalTez4.Image.formatARGB, 32);"
                    "RuxalTez4.PaintContext p = new RuxalTez4.PaintContext(); p.attachTargetImage(img);"
                    "try { Console.print(\"\" + ") +
        row.call + "); } catch (Exception e) { Console.print(e.getClass().toString()); }");
    EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
    // The script prints either the call's result or the class of the exception it caught, so one
    // string covers both outcomes. A mismatch is not fatal, and the remaining rows still run.
    EXPECT_EQ(ran.out, row.out) << row.call;
  }
}

// The painter keeps the target it paints into: the script's only reference goes, the pixels
// are read back through the painter.
TEST(SorvathPaintContext, AProgramPaintsAndReadsItsPixels) {
  const auto ran = RunWithPackage(
      "RuxalTez4.PaintContext p = new RuxalTez4.PaintContext();"
      "RuxalTez4.Image t = new RuxalTez4.Image(); t.createImage(8, 4, RuxalTez4.Image.formatARGB, 32);"
      "p.attachTargetImage(t); t = null;"
      "p.fillClearTarget((int) 0xFF000000, RuxalTez4.PaintContext.clearTargetColor);"
      "p.fillRectangle(2, 1, 3, 2, (int) 0xFFFF0000);"
      "RuxalTez4.Image dot = new RuxalTez4.Image(); dot.createImage(1, 1, RuxalTez4.Image.formatARGB, 32);"
      "dot.fillImage((int) 0xFF00FF00);"
      "RuxalTez4.PaintContext.PaintParam at = new RuxalTez4.PaintContext.PaintParam(); at.xPaint = 7; at.yPaint = 3;"
      "Console.print(\"\" + p.drawImage(at, dot) + \" \" + p.flush() + \" \");"
      "RuxalTez4.Image back = p.getTargetImage(); uint* w = new uint[1];"
      "for (int y = 0; y < 4; y++) for (int x = 0; x < 8; x++) { back.getPixelARGB(w, x, y); String c = \"?\";"
      "  if (w[0] == 0xFF000000) c = \".\"; if (w[0] == 0xFFFF0000) c = \"r\"; if (w[0] == 0xFF00FF00) c = \"g\";"
      "  Console.print(c); }"
      "p.detachTargetImage(); Console.print(\" \" + (p.getTargetImage() == null));");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // The picture is four rows of eight, printed without breaks. The rectangle at 2,1 sized 3 by 2
  // covers columns 2 to 4 of rows 1 and 2, and the dot at 7,3 is the last pixel. A colour other
  // than the three painted would print as "?", so a blended edge would fail too. The final 1 says
  // that detaching drops the target.
  EXPECT_EQ(ran.out, "1 1 ..........rrr.....rrr..........g 1");
}

// The script's affine is row by row: a13 and a23 move what is drawn right and down.
TEST(SorvathPaintContext, TheCurrentTransformationPlacesWhatIsDrawn) {
  // The paint parameters are left as constructed, so only the affine can move the dot.
  const auto ran = RunWithPackage(
      "RuxalTez4.PaintContext p = new RuxalTez4.PaintContext();"
      "RuxalTez4.Image t = new RuxalTez4.Image(); t.createImage(4, 3, RuxalTez4.Image.formatARGB, 32);"
      "p.attachTargetImage(t); p.fillClearTarget((int) 0xFF000000, RuxalTez4.PaintContext.clearTargetColor);"
      "RuxalTez4.Image dot = new RuxalTez4.Image(); dot.createImage(1, 1, RuxalTez4.Image.formatARGB, 32);"
      "dot.fillImage((int) 0xFF00FF00);"
      "float* a = new float[6]; a[0] = 1; a[1] = 0; a[2] = 2; a[3] = 0; a[4] = 1; a[5] = 1;"
      "Console.print(\"\" + p.setTransformation(a, 0) + \" \""
      "  + p.drawImage(new RuxalTez4.PaintContext.PaintParam(), dot) + \" \" + p.flush() + \" \");"
      "uint* w = new uint[1]; RuxalTez4.Image back = p.getTargetImage();"
      "for (int y = 0; y < 3; y++) for (int x = 0; x < 4; x++) { back.getPixelARGB(w, x, y);"
      "  String c = \"?\"; if (w[0] == 0xFF000000) c = \".\"; if (w[0] == 0xFF00FF00) c = \"g\"; Console.print(c); }");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // The offsets are a[2] = 2 and a[5] = 1, so on a target 4 wide the dot lands at index 1 * 4 + 2
  // = 6, after six dots. Read column by column, the same six numbers would give another matrix and
  // offset.
  EXPECT_EQ(ran.out, "1 1 1 ......g.....");
}

// Any object serves as the paint parameters, its class unchecked: one with none of the named
// members draws at the origin with no affine. Each target query makes its own object on the one
// image the painter holds.
TEST(SorvathPaintContext, AnyObjectServesAsPaintParametersAndTargetsComeBackAsNewObjects) {
  // Bare carries a nonzero member under an unrelated name, so the dot staying at 0,0 shows that
  // the 3 was not taken for a position. Later, one is filled and the last pixel is read through
  // two, which tells a shared image from a copy.
  const auto ran = RunWithPackage(
      "class Bare { public int other; }"
      "RuxalTez4.PaintContext p = new RuxalTez4.PaintContext();"
      "RuxalTez4.Image t = new RuxalTez4.Image(); t.createImage(4, 2, RuxalTez4.Image.formatARGB, 32);"
      "p.attachTargetImage(t); p.fillClearTarget((int) 0xFF000000, RuxalTez4.PaintContext.clearTargetColor);"
      "RuxalTez4.Image dot = new RuxalTez4.Image(); dot.createImage(1, 1, RuxalTez4.Image.formatARGB, 32);"
      "dot.fillImage((int) 0xFF00FF00); Bare b = new Bare(); b.other = 3;"
      "Console.print(\"\" + p.drawImage(b, dot) + \" \" + p.flush() + \" \");"
      "uint* w = new uint[1]; RuxalTez4.Image back = p.getTargetImage();"
      "for (int y = 0; y < 2; y++) for (int x = 0; x < 4; x++) { back.getPixelARGB(w, x, y);"
      "  String c = \"?\"; if (w[0] == 0xFF000000) c = \".\"; if (w[0] == 0xFF00FF00) c = \"g\"; Console.print(c); }"
      "RuxalTez4.Image one = p.getTargetImage(); RuxalTez4.Image two = p.getTargetImage();"
      "one.fillImage((int) 0xFF0000FF); two.getPixelARGB(w, 3, 1);"
      "Console.print(\" \" + (one != two) + \" \" + (w[0] == 0xFF0000FF));");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // The last two values belong together: the objects differ, yet the fill made through one is seen
  // through the other.
  EXPECT_EQ(ran.out, "1 1 g....... 1 1");
}

}  // namespace
}  // namespace sorvath_image_test
