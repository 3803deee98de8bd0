// Vector2D and Affine as programs use them: float arithmetic, the transform operations, and
// arrays of vectors checked against the bytes their views hold.
#include "bindings_fixture.h"

namespace CalmethBindingsTest {
namespace {

// Runs script programs on Vector2D and Affine and compares the returned text, with tables of Row
// pairs handed to RunRows. The vector rows cover arithmetic that changes the object in place; the
// transform rows use vectors as input and as packed arrays laid over an ArrayBuffer, 8 bytes for
// each vector. Floats print with a trailing point, as in "5.", and a result beginning with "!" is
// an uncaught script error.
class Vector2DAffine : public ProgramTest {};

// add, sub, mul and div change the vector and return that same object, which is what lets them be
// chained: 1 + 0.5 - 1 leaves 0.5 in v.x, and w == v holds.
TEST_F(Vector2DAffine, VectorArithmetic) {
  // normalize leaves a zero vector at zero instead of dividing by its length. div without an
  // argument does divide by zero, giving Infinity for 1 and NaN for 0, the one value that differs
  // from itself. equals has no tolerance: 1.0000001 rounds to the next float above 1 and fails.
  // The 0.6 and 0.8 checks need a margin because neither has an exact binary form.
  const Row rows[] = {
      {"Vector2D v = new Vector2D(3, 4); return \"\" + v.absolute() + \" \" + v.innerProduct(new Vector2D(2, 1));",
       "5. 10."},
      {"Vector2D v = new Vector2D(3, 4); v.normalize(); return Math.abs(v.x - 0.6) < 1e-6 && Math.abs(v.y - 0.8) < 1e-6;",
       "true"},
      {"Vector2D v = new Vector2D(0, 0); v.normalize(); return \"\" + v.x + \",\" + v.y;", "0.,0."},
      {"Vector2D v = new Vector2D(1, 2); Vector2D w = v.add(new Vector2D(0.5, 0.5)).sub(new Vector2D(1, 1)); "
       "return \"\" + v.x + \",\" + v.y + \" \" + (w == v);",
       "0.5,1.5 true"},
      {"Vector2D v = new Vector2D(1, 2); v.mul(3).div(2); return \"\" + v.x + \",\" + v.y;", "1.5,3."},
      {"Vector2D v = new Vector2D(1, 0); v.div(); return \"\" + v.x + \" \" + (v.y != v.y);", "Infinity true"},
      {"Vector2D v = new Vector2D(1, 1); return \"\" + v.equals(new Vector2D(1, 1)) + \" \" + "
       "v.equals(new Vector2D(1.0000001, 1)) + \" \" + v.equals(null);",
       "true false false"},
      {"Vector2D v = new Vector2D(1, 2); Vector2D c = v.clone(); c.x = 7; return \"\" + v.x + \",\" + c.x;", "1.,7."},
      // A view too short to hold a vector is a missing argument.
      {"Vector2D v = new Vector2D(1, 2); return v.add(new Vector2D(new ArrayBuffer(4)));", "null"},
      {"Vector2D v = new Vector2D(new ArrayBuffer(4)); return v.absolute();",
       "!Vector2D の this ポインタが有効ではありません"},
  };
  RunRows(rows, std::size(rows));
}

// A point maps as x' = a11 * x + a12 * y + a13 and y' = a21 * x + a22 * y + a23, with a13 and a23
// as the position. A new Affine is the identity.
TEST_F(Vector2DAffine, TransformsMapInvertAndFit) {
  // Inverting in place gives 1/2 and 1/4 for the scales and -6/2 = -3 and -8/4 = -2 for the
  // position; a matrix that can't be inverted gives all zeros. mappingOf takes three target
  // points, then three source points: 0,0 goes to 10,20, which is the position, and the steps of 2
  // in x and 3 in y become a11 and a22.
  const Row rows[] = {
      {"Affine a = new Affine(); Vector2D p = a.getPosition(); Vector2D t = a.transformVector(new Vector2D(3, 4)); "
       "return \"\" + p.x + \",\" + p.y + \" \" + a.isRotation() + \" \" + t.x + \",\" + t.y;",
       "0.,0. false 3.,4."},
      {"Affine a = new Affine(); a.setRotation(Math.PI / 2); Vector2D t = a.transformVector(new Vector2D(1, 0)); "
       "boolean turned = a.isRotation(); a.setRotation(0); "
       "return \"\" + (Math.abs(t.x) < 1e-6) + \" \" + t.y + \" \" + turned + \" \" + a.isRotation();",
       "true 1. true false"},
      {"Affine a = new Affine(); a.a11 = 2; a.setPosition(5, -2); Vector2D t = a.transformVector(new Vector2D(0, 0)); "
       "return \"\" + t.x + \",\" + t.y + \" \" + a.a11;",
       "5.,-2. 2."},
      {"Affine a = new Affine(); a.a11 = 2; a.a22 = 4; a.a13 = 6; a.a23 = 8; a.inverseOf(a); "
       "return \"\" + a.a11 + \",\" + a.a21 + \",\" + a.a12 + \",\" + a.a22 + \",\" + a.a13 + \",\" + a.a23;",
       "0.5,0.,0.,0.25,-3.,-2."},
      {"Affine z = new Affine(); z.a11 = 0; z.a22 = 0; Affine a = new Affine(); a.inverseOf(z); "
       "return \"\" + a.a11 + a.a21 + a.a12 + a.a22 + a.a13 + a.a23;",
       "0.0.0.0.0.0."},
      {"Vector2D d = new Vector2D(new ArrayBuffer(24)); d[0].x = 10; d[0].y = 20; d[1].x = 12; d[1].y = 20; d[2].x = 10; d[2].y = 23; "
       "Vector2D s = new Vector2D(new ArrayBuffer(24)); s[1].x = 1; s[2].y = 1; Affine a = new Affine(); a.mappingOf(d, s); "
       "return \"\" + a.a11 + \",\" + a.a21 + \",\" + a.a12 + \",\" + a.a22 + \",\" + a.a13 + \",\" + a.a23;",
       "2.,0.,0.,3.,10.,20."},
      {"Affine a = new Affine(); a.mappingOf(new Vector2D(new ArrayBuffer(16)), new Vector2D(new ArrayBuffer(24)));", "!Affine.mappingOf 引数が不正です"},
      {"Affine a = new Affine(); a.transformVector(null);", "!Affine.transformVector 引数が null です"},
      {"Affine a = new Affine(); a.inverseOf(null);", "!Affine.inverseOf 引数が null です"},
  };
  RunRows(rows, std::size(rows));
}

// Both views must hold count vectors: two need 16 bytes, so a 15-byte target is refused, as is a
// count of 3 over 16 bytes. Zero is a valid count that changes nothing, and a negative one is an
// error.
TEST_F(Vector2DAffine, TransformVectorsChecksTheViewsBeforeWriting) {
  // With a12 = -1, a21 = 1 and a13 = 10, the vector 1,0 becomes 11,1 and 0,1 becomes 9,1. Storing
  // the new x before computing y would give 11 for the first y. In the last row the view ends two
  // steps past its start, beyond a buffer that holds one vector.
  const Row rows[] = {
      // In place: each pair is read before it is written.
      {"Vector2D v = new Vector2D(new ArrayBuffer(16)); v[0].x = 1; v[1].y = 1; Affine a = new Affine(); a.a12 = -1; a.a21 = 1; "
       "a.a13 = 10; a.transformVectors(v, v, 2); return \"\" + v[0].x + \",\" + v[0].y + \" \" + v[1].x + \",\" + "
       "v[1].y;",
       "11.,1. 9.,1."},
      {"Vector2D v = new Vector2D(new ArrayBuffer(16)); v[0].x = 1; new Affine().transformVectors(v, v, 0); return v[0].x;", "1."},
      {"Vector2D v = new Vector2D(new ArrayBuffer(16)); new Affine().transformVectors(v, v, -1);",
       "!Affine.transformVectors 引数が不正です"},
      {"Vector2D v = new Vector2D(new ArrayBuffer(16)); Vector2D d = new Vector2D(new ArrayBuffer(15)); "
       "new Affine().transformVectors(d, v, 2);",
       "!Affine.transformVectors 引数が不正です"},
      {"Vector2D v = new Vector2D(new ArrayBuffer(16)); new Affine().transformVectors(v, v, 3);", "!Affine.transformVectors 引数が不正です"},
      // A view stepped past its buffer's end and back claims no bytes past the buffer.
      {"Vector2D v = new Vector2D(new ArrayBuffer(8)); int i; for (i = 0; i < 20; i++) v++; for (i = 0; i < 18; i++) v--; "
       "new Affine().transformVectors(v, v, 9);",
       "!Affine.transformVectors 引数が不正です"},
  };
  RunRows(rows, std::size(rows));
}

}  // namespace
}  // namespace CalmethBindingsTest
