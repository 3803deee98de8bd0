// Vector3D, Vector3D4 and Color3D as programs use them.
#include "bindings_fixture.h"

namespace CalmethBindingsTest {
namespace {

// Runs script programs on Vector3D, Vector3D4 and Color3D through tables of Row pairs and RunRows.
// The vector rows separate methods that change their object from those that return a new one, and
// show which of them take in the fourth component. The colour rows follow a multiply word and an
// add word through blending. Values print as script text, floats with a trailing point, and a
// leading "!" marks an uncaught script error.
class Vectors3D : public ProgramTest {};

// add returns the vector itself after changing it, while exteriorProduct leaves its operand alone
// and returns a new vector: a.x is still 1 after the product.
TEST_F(Vectors3D, Vector3DArithmetic) {
  // Components are 32-bit floats, so 1e40 overflows to Infinity. equals compares numbers and not
  // bytes: 0 equals -0, and a NaN doesn't equal itself. A vector takes 12 bytes, and the 11-byte
  // views are one short, both as argument and as the object called.
  const Row rows[] = {
      {"Vector3D v = new Vector3D(1, 2); return \"\" + v.x + \",\" + v.y + \",\" + v.z;", "1.,2.,0."},
      {"Vector3D v = new Vector3D(1e40, 0, 0); return v.x;", "Infinity"},
      {"Vector3D v = new Vector3D(3, 4, 0); v.normalize(); return \"\" + (Math.abs(v.x - 0.6) < 1e-7) + "
       "(Math.abs(v.y - 0.8) < 1e-7) + v.z;",
       "truetrue0."},
      {"Vector3D v = new Vector3D(0, 0, 0); return \"\" + (v.normalize() == v) + v.x;", "true0."},
      {"Vector3D v = new Vector3D(1, -1, 0); v.div(0); return \"\" + v.x + \" \" + v.y + \" \" + (v.z != v.z);",
       "Infinity -Infinity true"},
      {"Vector3D v = new Vector3D(0, 0, 0); Vector3D n = new Vector3D(0, 0, 0); n.x = -0.0; "
       "Vector3D q = new Vector3D(0, 0, 0); q.x = 0.0 / 0.0; return \"\" + v.equals(n) + q.equals(q) + v.equals(null);",
       "truefalsefalse"},
      {"Vector3D a = new Vector3D(1, 0, 0); Vector3D c = a.exteriorProduct(new Vector3D(0, 1, 0)); "
       "return \"\" + c.x + c.y + c.z + \" \" + a.x;",
       "0.0.1. 1."},
      {"Vector3D a = new Vector3D(1, 2, 3); Vector3D b = a.clone().add(new Vector3D(1, 1, 1)).sub(new Vector3D(5, 5, 5)); "
       "Vector3D c = a.add(new Vector3D(1, 1, 1)); return \"\" + b.x + \" \" + a.x + \" \" + (c == a);",
       "-3. 2. true"},
      {"Vector3D a = new Vector3D(1, 2, 3); return a.innerProduct(new Vector3D(4, 5, 6)) + a.absolute() * 0;", "32."},
      {"Vector3D a = new Vector3D(1, 2, 3); a.copy(new Vector3D(new ArrayBuffer(11)));",
       "!Vector3D.copy 関数の引数が不正です"},
      {"Vector3D a = new Vector3D(new ArrayBuffer(11)); a.absolute();", "!Vector3D の this ポインタが有効ではありません"},
      {"Vector3D a = new Vector3D(1, 2, 3); a.exteriorProduct(null);", "!Vector3D.exteriorProduct 関数の引数が不正です"},
  };
  RunRows(rows, std::size(rows));
}

// A statement opening with a structure variable: a method call, a field written, a member
// the structure lacks.
TEST_F(Vectors3D, StatementsOnAStructureVariable) {
  // Ten additions of 1,2,3 give 10,20,30. Passing the vector to its own add doubles it, 5 to 10
  // and 3 to 6. An unknown member and a call with too few arguments are separate errors.
  const Row rows[] = {
      {"Vector3D a = new Vector3D(0, 0, 0); Vector3D d = new Vector3D(1, 2, 3); "
       "for (long i = 0; i < 10; i++) { a.add(d); } return \"\" + a.x + \" \" + a.y + \" \" + a.z;",
       "10. 20. 30."},
      {"Vector3D a = new Vector3D(1, 2, 3); a.x = 5; a.add(a); return \"\" + a.x + \" \" + a.z;", "10. 6."},
      {"Vector3D a = new Vector3D(1, 2, 3); a.nothing(1);", "!nothing メンバが見つかりません"},
      {"Vector3D a = new Vector3D(1, 2, 3); a.add();", "!関数の呼び出しで引数がプロトタイプに一致しません"},
  };
  RunRows(rows, std::size(rows));
}

// Length ignores w: 3,4,0,100 measures 5, and normalize leaves w at 7. The constructor, clone, add
// and mul do cover it: (4 + 1) * 2 = 10.
TEST_F(Vectors3D, Vector3D4SeesFourComponentsWhereItReplacesMethods) {
  // A 12-byte view would be enough for a Vector3D, but copy and sub need all 16 bytes here.
  // exteriorProduct still returns a 12-byte Vector3D without w.
  const Row rows[] = {
      {"Vector3D4 v = new Vector3D4(3, 4, 0, 100); return v.absolute();", "5."},
      {"Vector3D4 v = new Vector3D4(3, 4, 0, 7); v.normalize(); return \"\" + (Math.abs(v.x - 0.6) < 1e-7) + "
       "(Math.abs(v.y - 0.8) < 1e-7) + v.z + \",\" + v.w;",
       "truetrue0.,7."},
      {"Vector3D4 v = new Vector3D4(1, 2, 3); return \"\" + v.x + v.y + v.z + v.w + \" \" + Structure.sizeof(v);",
       "1.2.3.0. 16"},
      {"Vector3D4 v = new Vector3D4(1, 2, 3, 4); v.add(new Vector3D4(1, 1, 1, 1)).mul(2); Vector3D4 c = v.clone(); "
       "c.w = 0; return \"\" + v.x + \",\" + v.w + \" \" + c.w;",
       "4.,10. 0."},
      {"Vector3D4 v = new Vector3D4(1, 2, 3, 4); v.copy(new Vector3D4(new ArrayBuffer(12)));",
       "!Vector3D4.copy 関数の引数が不正です"},
      {"Vector3D4 v = new Vector3D4(1, 2, 3, 4); v.sub(new Vector3D4(new ArrayBuffer(12)));",
       "!Vector3D4.sub 関数の引数が不正です"},
      {"Vector3D4 v = new Vector3D4(1, 2, 3, 4); Vector3D e = v.exteriorProduct(new Vector3D(0, 0, 1)); "
       "return Structure.sizeof(e);",
       "12"},
  };
  RunRows(rows, std::size(rows));
}

// The constructor and set clear the top byte of the words they are given, so 0x01020304 is stored
// as 0x020304 = 131844. Writing the fields directly, or copying another Color3D, keeps all 32
// bits.
TEST_F(Vectors3D, Color3DTransforms) {
  // Blending a word multiplies each channel, then adds, capped at 255: 0xC0 + 0x80 gives 0xFF.
  // Blending a Color3D returns a new one that applies the argument first: 0x20 scaled by 0x80 is
  // 0x10, plus this colour's 0x10 makes 0x20, or 2105376 over three channels. The fields print
  // signed, so 0x80000000 shows as -2147483648, whereas blend on a word returns it unsigned.
  const Row rows[] = {
      {"Color3D c = new Color3D(0x12FFFFFF, 0x34000080); return \"\" + c.rgbMul + \" \" + c.rgbAdd;",
       "16777215 128"},
      {"Color3D c = new Color3D(); Color3D s = new Color3D(); s.rgbMul = 0x12345678; c.copy(s); return c.rgbMul;",
       "305419896"},
      {"Color3D c = new Color3D(0xFFFFFF, 0); return c.blend(0x80123456);", "1193046"},
      {"Color3D c = new Color3D(0xFFFFFF, 0x000080); return c.blend(0x0000C0);", "255"},
      // A colour word comes back unsigned: an alpha kept whole is no sign.
      {"Color3D c = new Color3D(); c.rgbMul = -1; return c.blend(0xFF000000);", "4278190080"},
      {"Color3D c = new Color3D(0x808080, 0x101010); Color3D r = c.blend(new Color3D(0xFFFFFF, 0x202020)); "
       "return \"\" + r.rgbMul + \" \" + r.rgbAdd + \" \" + c.rgbAdd;",
       "8421504 2105376 1052688"},
      // Channel 3 multiplies in both words of a composition; this colour's own channel 3 add is not added.
      {"Color3D c = new Color3D(); c.rgbMul = -1; c.rgbAdd = 0x7F000000; Color3D b = new Color3D(); "
       "b.rgbMul = 0x80000000; b.rgbAdd = 0x80000001; Color3D r = c.blend(b); return \"\" + r.rgbMul + \" \" + r.rgbAdd;",
       "-2147483648 -2147483647"},
      {"Color3D c = new Color3D(0xFFFFFF, 0); c.set(0x01020304, 5); return \"\" + c.rgbMul + \" \" + c.rgbAdd;",
       "131844 5"},
      {"Color3D c = new Color3D(0xFFFFFF, 0); c.copy(new Color3D(new ArrayBuffer(4)));",
       "!Color3D.copy 関数の引数が不正です"},
  };
  // The last row's 4-byte view holds just one of the two 32-bit words, so copy refuses it.
  RunRows(rows, std::size(rows));
}

}  // namespace
}  // namespace CalmethBindingsTest
