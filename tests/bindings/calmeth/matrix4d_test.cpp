// Matrix4D as programs use them: the engine's product and inverse, translation and scaling,
// and the parts read out into given or new structures.
#include "bindings_fixture.h"

namespace CalmethBindingsTest {
namespace {

// Runs matrix programs and compares all sixteen elements as text, row by row, so that a value in
// the wrong row or column shows up. The programs share two script helpers, one that prints a
// matrix and one that makes the identity.
class Matrix4DPrograms : public ProgramTest {
 protected:
  // The helpers go in front of every program, while a failure prints just the row's own source.
  void RunHelped(const Row *rows, size_t n) {
    // mt puts a space after every element, the last one included, so the expected texts end in a
    // space. id() builds on the constructor that takes a diagonal, which the first row of the
    // first test checks by itself.
    const std::string helpers =
        "String mt(Matrix4D m) { String s = \"\"; for (int i = 0; i < 16; i++) { s += m.m[i]; s += \" \"; } "
        "return s; } Matrix4D id() { return new Matrix4D(new Vector3D4(1, 1, 1, 1)); } ";
    for (size_t i = 0; i < n; ++i) EXPECT_EQ(Run(helpers + rows[i].source), rows[i].expected) << rows[i].source;
  }
};

TEST_F(Matrix4DPrograms, ConstructorsAndParts) {
  // Twelve numbers, or a Matrix3D with a vector, leave the fourth row zero; such a matrix has
  // determinant 0., and its inverse comes out as all zeros. Translation sits in elements 3, 7 and
  // 11. Scaling by 2, 3, 4 multiplies the first three columns, so m[12] goes from 1 to 2 while the
  // translation stays. A 20-byte buffer is too short for nine floats, so getMatrix3D answers with
  // a new 36-byte structure instead of filling the one given.
  const Row rows[] = {
      {"return mt(id());", "1. 0. 0. 0. 0. 1. 0. 0. 0. 0. 1. 0. 0. 0. 0. 1. "},
      {"return mt(new Matrix4D(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12));",
       "1. 2. 3. 4. 5. 6. 7. 8. 9. 10. 11. 12. 0. 0. 0. 0. "},
      {"Matrix4D m = new Matrix4D(new Matrix3D(1, 0, 0, 0, 1, 0, 0, 0, 1), new Vector3D(1, 2, 3)); "
       "return mt(m) + m.determinant() + \" \" + mt(m.clone().inverse());",
       "1. 0. 0. 1. 0. 1. 0. 2. 0. 0. 1. 3. 0. 0. 0. 0. 0. 0. 0. 0. 0. 0. 0. 0. 0. 0. 0. 0. 0. 0. 0. 0. 0. "},
      {"Matrix4D m = new Matrix4D(new Vector3D4(1, 2, 3, 4), new Vector3D4(5, 6, 7, 8), new Vector3D4(9, 10, 11, 12), "
       "new Vector3D4(13, 14, 15, 16)); return mt(m.transpose());",
       "1. 5. 9. 13. 2. 6. 10. 14. 3. 7. 11. 15. 4. 8. 12. 16. "},
      {"Matrix4D m = id().translate(1, 2, 3); Vector3D t = m.getTranslation(); return mt(m) + t.x + t.y + t.z;",
       "1. 0. 0. 1. 0. 1. 0. 2. 0. 0. 1. 3. 0. 0. 0. 1. 1.2.3."},
      {"Matrix4D m = id().translate(1, 2, 3); m.m[12] = 1; m.scale(2, 3, 4); return mt(m);",
       "2. 0. 0. 1. 0. 3. 0. 2. 0. 0. 4. 3. 2. 0. 0. 1. "},
      {"Matrix3D g = new Matrix3D(); Matrix4D m = new Matrix4D(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12); "
       "Matrix3D r = m.getMatrix3D(g); Matrix3D n = m.getMatrix3D(new Matrix3D(new ArrayBuffer(20))); "
       "return \"\" + (r == g) + \" \" + g.m[3] + \" \" + Structure.sizeof(n) + \" \" + n.m[8];",
       "true 5. 36 11."},
      {"Matrix4D m = id(); m.setMatrix3D(new Matrix3D(2, 0, 0, 0, 2, 0, 0, 0, 2)).setTranslation(new Vector3D(7, 8, 9));"
       " return mt(m);",
       "2. 0. 0. 7. 0. 2. 0. 8. 0. 0. 2. 9. 0. 0. 0. 1. "},
  };
  RunHelped(rows, std::size(rows));
}

TEST_F(Matrix4DPrograms, ProductsInversesAndDeterminants) {
  // The determinant -136 expands along the first row as 34 - 17 + 0 - 153. In the self-product,
  // the first row becomes 1 0 0 0, and the second is then computed from that new row and becomes 1
  // 0 0 0 too, where a true square would give the identity. The short buffers fall below the 64
  // bytes of a matrix or the 16 of a vector, and the 63-byte matrix is reported as an invalid
  // this.
  const Row rows[] = {
      {"return mt(id().inverse());", "1. 0. 0. 0. 0. 1. 0. 0. 0. 0. 1. 0. 0. 0. 0. 1. "},
      {"Matrix4D m = id().translate(1, 2, 3); m.mul(m.clone().inverse()); return mt(m);",
       "1. 0. 0. 0. 0. 1. 0. 0. 0. 0. 1. 0. 0. 0. 0. 1. "},
      {"Matrix4D m = new Matrix4D(new Vector3D4(2, 3, 4, 5)); return m.determinant();", "120."},
      {"Matrix4D m = new Matrix4D(2, 1, 0, 3, 1, 3, 2, 0, 0, 1, 4, 1, 5, 0, 1, 2); return m.determinant();", "-136."},
      {"Matrix4D m = id(); m.add(id()).sub(new Matrix4D(new Vector3D4(1, 0, 0, 0))); return mt(m);",
       "1. 0. 0. 0. 0. 2. 0. 0. 0. 0. 2. 0. 0. 0. 0. 2. "},
      {"Matrix4D m = new Matrix4D(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16); return m.determinant();",
       "0."},
      {"Matrix4D m = id().translate(1, 2, 3); Vector3D4 r = m.mul(new Vector3D4(1, 1, 1, 1)); "
       "return \"\" + r.x + r.y + r.z + r.w;",
       "2.3.4.1."},
      {"return mt(id().translate(1, 2, 3).mul(0));", "0. 0. 0. 0. 0. 0. 0. 0. 0. 0. 0. 0. 0. 0. 0. 0. "},
      // Multiplied by itself, later rows read the rows already replaced.
      {"Matrix4D m = new Matrix4D(new Vector3D4(0, 1, 0, 0), new Vector3D4(1, 0, 0, 0), new Vector3D4(0, 0, 1, 0), "
       "new Vector3D4(0, 0, 0, 1)); m.mul(m); return mt(m);",
       "1. 0. 0. 0. 1. 0. 0. 0. 0. 0. 1. 0. 0. 0. 0. 1. "},
      {"return id().equals(null) + \" \" + id().equals(id());", "false true"},
      {"id().copy(new Matrix4D(new ArrayBuffer(60)));", "!Matrix4D.copy 関数の引数が不正です"},
      {"id().mul(new Vector3D4(new ArrayBuffer(12)));", "!Matrix4D.mul 関数の引数が不正です"},
      {"Matrix4D m = new Matrix4D(new Vector3D4(new ArrayBuffer(8)));", "!Matrix4D 構造体情報の引数が不正です"},
      {"Matrix4D m = new Matrix4D(new ArrayBuffer(63)); m.transpose();", "!Matrix4D の this ポインタが有効ではありません"},
  };
  RunHelped(rows, std::size(rows));
}

}  // namespace
}  // namespace CalmethBindingsTest
