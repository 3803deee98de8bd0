// The 2D value structures as programs use them: constructors, rectangle geometry, colour words.
#include "bindings_fixture.h"

namespace CalmethBindingsTest {
namespace {

// Runs short script programs on Point, Size, Rect and RGBColor and compares the text they return.
// Each test fills a table of Row pairs, program first and expected result second, and passes it to
// RunRows with its length. The fixture adds no state to ProgramTest, and each program makes the
// values it works on. An expected result that begins with "!" stands for a script error that the
// program didn't catch, followed by its message.
class Structures2D : public ProgramTest {};

// Coordinates are held in 32 bits, so 4294967297, which is 2^32 + 1, comes back as 1. The sizes
// add up as 8 + 8 + 16 + 4 = 36 bytes.
TEST_F(Structures2D, ConstructorsFillFieldsAndLeaveTheRestZero) {
  // isEmpty needs both dimensions to be zero: a width of 3 with no height, or a height of 5 with
  // no width, already counts as not empty.
  const Row rows[] = {
      {"Point p = new Point(3, -4); return \"\" + p.x + \",\" + p.y;", "3,-4"},
      {"Point p = new Point(); return \"\" + p.x + \",\" + p.y;", "0,0"},
      {"Point p = new Point(4294967297, 2); return \"\" + p.x;", "1"},
      {"Rect r = new Rect(1, 2); return \"\" + r.x + \",\" + r.y + \",\" + r.w + \",\" + r.h + \" \" + r.isEmpty();",
       "1,2,0,0 true"},
      {"Rect r = new Rect(1, 2, 3); return \"\" + r.isEmpty();", "false"},
      {"Size s = new Size(0, 5); return \"\" + s.w + \",\" + s.h + \" \" + s.isEmpty();", "0,5 false"},
      {"return Structure.sizeof(Point) + Structure.sizeof(Size) + Structure.sizeof(Rect) + "
       "Structure.sizeof(RGBColor);",
       "36"},
  };
  RunRows(rows, std::size(rows));
}

// The far edges lie outside the rectangle: with x 0 and width 10, column 10 is out of bounds, and
// a neighbour starting at 10 touches without overlapping.
TEST_F(Structures2D, RectangleGeometry) {
  // Empty operands get no special treatment in or: a zero rectangle at the origin joined with
  // 10,10,5,5 spans 15 by 15. With and, disjoint rectangles give all zeros, but an empty one
  // inside the other keeps its corner, 5,5. In the last row the far edge 2147483647 + 2 wraps to a
  // negative number, so even the rectangle's own corner is out of bounds.
  const Row rows[] = {
      {"Rect r = new Rect(0, 0, 10, 5); return \"\" + r.isBounds(3, 4) + \" \" + r.isBounds(10, 4) + \" \" + "
       "r.isBounds(3, 5);",
       "true false false"},
      {"Rect a = new Rect(0, 0, 10, 10); return \"\" + a.test(new Rect(10, 0, 5, 5)) + \" \" + a.test(new Rect(9, 9, 1, 1));",
       "false true"},
      {"Rect a = new Rect(0, 0, 10, 10); Rect c = a.and(new Rect(5, 5, 10, 10)); "
       "return \"\" + c.x + \",\" + c.y + \",\" + c.w + \",\" + c.h;",
       "5,5,5,5"},
      {"Rect c = new Rect(0, 0, 10, 10).and(new Rect(20, 20, 1, 1)); return \"\" + c.x + \",\" + c.y + \",\" + c.w + \",\" + c.h;",
       "0,0,0,0"},
      {"Rect c = new Rect(5, 5, 0, 0).and(new Rect(0, 0, 10, 10)); return \"\" + c.x + \",\" + c.y + \",\" + c.w + \",\" + c.h;",
       "5,5,0,0"},
      {"Rect c = new Rect(0, 0, 10, 10).or(new Rect(5, 5, 10, 10)); return \"\" + c.x + \",\" + c.y + \",\" + c.w + \",\" + c.h;",
       "0,0,15,15"},
      {"Rect c = new Rect(0, 0, 0, 0).or(new Rect(10, 10, 5, 5)); return \"\" + c.w + \",\" + c.h;", "15,15"},
      // New values have buffers of their own; copy returns its own value.
      {"Rect a = new Rect(1, 2, 3, 4); Rect b = a.clone(); b.x = 9; Rect c = new Rect(); Rect d = c.copy(a); "
       "return \"\" + a.x + \",\" + b.x + \",\" + c.w + \" \" + (d == c);",
       "1,9,3 true"},
      {"Rect a = new Rect(1, 2, 3, 4); Point p = a.getPosition(); Size s = a.getSize(); a.setPosition(7, 8); "
       "a.setSize(0, 0); return \"\" + p.x + \",\" + p.y + \",\" + s.w + \",\" + s.h + \" \" + a.x + \",\" + a.y + \" \" + "
       "a.isEmpty();",
       "1,2,3,4 7,8 true"},
      {"Rect a = new Rect(1, 2, 3, 4); a.clear(); return \"\" + a.x + a.y + a.w + a.h;", "0000"},
      // Quiet failures: no argument, or one too small to be a rectangle.
      {"Rect a = new Rect(0, 0, 10, 10); return \"\" + a.test(null) + \" \" + a.and(null) + \" \" + "
       "a.test(new Rect(new ArrayBuffer(8)));",
       "false null false"},
      // Edges wrap in 32 bits instead of overflowing.
      {"Rect a = new Rect(2147483647, 0, 2, 1); return \"\" + a.isBounds(2147483647, 0);", "false"},
  };
  RunRows(rows, std::size(rows));
}

// The word holds alpha in the top byte, then red, green and blue: 255, 128, 0 without an alpha
// gives 255 * 65536 + 128 * 256 = 16744448. The getters return 0 to 255, while the field red reads
// the same byte as signed, hence -1 for 255.
TEST_F(Structures2D, ColourWordsAndChannels) {
  // mul works in 256ths and drops the remainder: 255 * 128 / 256 gives 127 in each channel, and
  // 255 * 255 / 256 gives 254, so 255 is not quite the identity. A negative factor acts as 0, and
  // 1000 leaves the colour as it was.
  const Row rows[] = {
      {"RGBColor c = new RGBColor(255, 255, 255, 255); return \"\" + c.getInt();", "4294967295"},
      {"RGBColor c = new RGBColor(255, 128, 0); return \"\" + c.getAlpha() + \",\" + c.getRed() + \",\" + c.getGreen() + "
       "\",\" + c.getBlue() + \" \" + c.getInt() + \" \" + c.red;",
       "0,255,128,0 16744448 -1"},
      {"RGBColor c = new RGBColor(); c.setInt(0xFF102030); return \"\" + c.getRed() + \",\" + c.getAlpha();", "16,255"},
      {"RGBColor c = new RGBColor(); c.setInt(0xFFFFFFFF).mul(-5); return \"\" + c.getInt();", "0"},
      {"RGBColor c = new RGBColor(1, 2, 3, 4); c.mul(1000); return \"\" + c.getInt() == new RGBColor(1, 2, 3, 4).getInt();",
       "true"},
      {"RGBColor c = new RGBColor(255, 255, 255, 255); c.mul(128); return \"\" + c.getInt();", "2139062143"},
      {"RGBColor c = new RGBColor(255, 255, 255, 255); c.mul(255); return \"\" + c.getRed();", "254"},
      {"RGBColor c = new RGBColor(0, 128, 255, 255); return \"\" + c.blendTo(0xFFFFFFFF) == c.getInt();", "true"},
      {"RGBColor c = new RGBColor(0, 0, 0, 0); return \"\" + c.blendTo(0xFFFFFFFF);", "0"},
      {"RGBColor c = new RGBColor(1, 2, 3, 4); RGBColor d = new RGBColor(); return \"\" + (d.copy(c) == d) + \" \" + "
       "d.getInt();",
       "true 67174915"},
  };
  RunRows(rows, std::size(rows));
}

// A colour takes 4 bytes. A shorter view fails with one message when the method is called on it
// and with another when it is the argument.
TEST_F(Structures2D, ColourMethodsRefuseShortViews) {
  // The second row catches the error, so its text has no "!", and then reads 16909060, which is
  // 0x01020304: copy checks its argument before it changes the target.
  const Row rows[] = {
      {"RGBColor c = new RGBColor(new ArrayBuffer(3)); return \"\" + c.getBlue();",
       "!RGBColor の this ポインタが有効ではありません"},
      {"RGBColor c = new RGBColor(); c.setInt(0x01020304); RGBColor s = new RGBColor(new ArrayBuffer(2)); "
       "try { c.copy(s); } catch (e) { return \"\" + e + \" \" + c.getInt(); }",
       "RGBColor.copy 関数の引数が不正です 16909060"},
      {"RGBColor c = new RGBColor(); c.copy(null);", "!RGBColor.copy 関数の引数が不正です"},
  };
  RunRows(rows, std::size(rows));
}

}  // namespace
}  // namespace CalmethBindingsTest
