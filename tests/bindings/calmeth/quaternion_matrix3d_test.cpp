// Quaternion and Matrix3D as programs use them: products, conversions between the two, the
// rotations and their degenerate inputs.
#include "bindings_fixture.h"

namespace CalmethBindingsTest {
namespace {

// Runs short programs against the script-side Quaternion and Matrix3D and compares the text each
// one returns with a fixed string. Every test fills a table of source and expected text and passes
// it to RunHelped, which puts the qt and mt helpers in front of each source. A row creates all the
// values it needs in its own source. An expected text that opens with an exclamation mark is the
// message of an exception the program must raise. Where rounding would make the digits unstable,
// the program compares against a tolerance itself and returns booleans, so the table still holds
// exact text.
class QuaternionMatrix3D : public ProgramTest {};

// A program's text of a quaternion "q0 q1 q2 q3" and of a matrix's nine elements.
const char *const kHelpers =
    "String qt(Quaternion q) { return \"\" + q.q0 + \" \" + q.q1 + \" \" + q.q2 + \" \" + q.q3; } "
    "String mt(Matrix3D m) { String s = \"\"; for (int i = 0; i < 9; i++) s += (i == 0 ? \"\" : \" \") + m.m[i]; "
    "return s; } ";

// Kept apart from the base fixture so that the rows can call qt and mt, which are declared in the
// program text itself and are not part of the bound library.
class WithHelpers : public QuaternionMatrix3D {
 protected:
  // The caller passes a plain array and its length. A mismatch is a non-fatal expectation, so the
  // remaining rows still run and report.
  void RunHelped(const Row *rows, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      // The helpers must come first, as a row is a run of statements ending in its own return.
      // Only the row's source goes into the failure message, which leaves the shared prefix out.
      EXPECT_EQ(Run(std::string(kHelpers) + rows[i].source), rows[i].expected) << rows[i].source;
    }
  }
};

// These methods change the quaternion they are called on, so a row calls one and then prints the
// same variable. The component order is q0 for the real part, then q1 to q3.
TEST_F(WithHelpers, QuaternionArithmetic) {
  // The first two rows fix the product order as receiver times argument: i times j is +k, the
  // reverse is -k. The inverse is the conjugate over the length, not over its square: (1, 1, 1, 1)
  // has length 2 and gives 0.5 and three times -0.5, while (2, 0, 0, 0) gives 1. Negating its zero
  // parts leaves negative zeros, which only 1 / x reveals as -Infinity. A NaN is found by x != x.
  // Normalizing a length of 1e-11 leaves the value as it was, and a copied quaternion does not
  // follow later changes to the copy.
  const Row rows[] = {
      {"Quaternion q = new Quaternion(0, 1, 0, 0); q.mul(new Quaternion(0, 0, 1, 0)); return qt(q);", "0. 0. 0. 1."},
      {"Quaternion q = new Quaternion(0, 0, 1, 0); q.mul(new Quaternion(0, 1, 0, 0)); return qt(q);", "0. 0. 0. -1."},
      {"Quaternion q = new Quaternion(1, 2, 3, 4); return q.innerProduct(new Quaternion(5, 6, 7, 8));", "70."},
      {"Quaternion q = new Quaternion(1, 2, 3, 4); return q.norm() == Math.sqrt(30) ? \"d\" : \"f\";", "f"},
      {"Quaternion q = new Quaternion(1, 2, 3, 4); q.div(2); return qt(q);", "0.5 1. 1.5 2."},
      {"Quaternion q = new Quaternion(0, 1, 0, 0); q.div(0); return \"\" + (q.q0 != q.q0) + \" \" + q.q1;",
       "true Infinity"},
      {"Quaternion q = new Quaternion(0, 0, 0, 1e-11); double b = q.q3; q.normalize(); return q.q3 == b;", "true"},
      {"Quaternion q = new Quaternion(1, 1, 1, 1); q.inverse(); return qt(q);", "0.5 -0.5 -0.5 -0.5"},
      {"Quaternion q = new Quaternion(2, 0, 0, 0); q.inverse(); return \"\" + q.q0 + \" \" + 1 / q.q1 + \" \" + 1 / q.q3;", "1. -Infinity -Infinity"},
      {"Quaternion q = new Quaternion(0, 0, 0, 0); q.inverse(); return \"\" + (q.q0 != q.q0) + (q.q3 != q.q3);",
       "truetrue"},
      {"Quaternion a = new Quaternion(1, 2, 3, 4); Quaternion b = new Quaternion(a); b.q0 = 9; return qt(a) + \"/\" + "
       "qt(b);",
       "1. 2. 3. 4./9. 2. 3. 4."},
  };
  RunHelped(rows, std::size(rows));
}

// Both directions are covered, through the methods and through the constructors, and toMatrix must
// return the very matrix it was given.
TEST_F(WithHelpers, QuaternionsAndMatricesConvert) {
  // Conversion to a matrix does not normalize: (2, 0, 0, 0) puts 2 * 2 = 4 on the diagonal. The
  // zero matrix, which is no rotation, gives 0.5 in all four components, in line with half the
  // root of 1 plus or minus the diagonal elements; the identity gives half the root of 4, so q0 is
  // 1. Nine four-byte floats take 36 bytes, so buffers of 32 and 35 bytes are too short. The
  // constructor reports such a matrix with its null message, toMatrix with its invalid argument
  // message.
  const Row rows[] = {
      {"Matrix3D m = new Matrix3D(); Quaternion q = new Quaternion(1, 0, 0, 0); return \"\" + (q.toMatrix(m) == m) + "
       "\" \" + mt(m);",
       "true 1. 0. 0. 0. 1. 0. 0. 0. 1."},
      {"Quaternion q = new Quaternion(0, 1, 0, 0); Matrix3D m = new Matrix3D(); q.toMatrix(m); return mt(m);",
       "1. 0. 0. 0. -1. 0. 0. 0. -1."},
      {"Quaternion q = new Quaternion(2, 0, 0, 0); Matrix3D m = new Matrix3D(); q.toMatrix(m); return mt(m);",
       "4. 0. 0. 0. 4. 0. 0. 0. 4."},
      {"Quaternion q = new Quaternion(9, 9, 9, 9); q.fromMatrix(new Matrix3D()); return qt(q);",
       "0.5 0.5 0.5 0.5"},
      {"Quaternion q = new Quaternion(0, 0, 0, 0); q.fromMatrix(new Matrix3D(1, 0, 0, 0, 1, 0, 0, 0, 1)); return qt(q);",
       "1. 0. 0. 0."},
      {"Quaternion q = new Quaternion(new Matrix3D(1, 0, 0, 0, 1, 0, 0, 0, 1)); return qt(q);", "1. 0. 0. 0."},
      {"Matrix3D m = new Matrix3D(new Quaternion(0, 1, 0, 0)); return mt(m);", "1. 0. 0. 0. -1. 0. 0. 0. -1."},
      {"Quaternion q = new Quaternion(1, 2, 3, 4); Quaternion r = new Quaternion(new Matrix3D(new ArrayBuffer(32)));",
       "!Quaternion 構築関数の引数が null です"},
      {"Quaternion q = new Quaternion(1, 0, 0, 0); q.toMatrix(new Matrix3D(new ArrayBuffer(35)));",
       "!Quaternion.toMatrix 関数の引数が不正です"},
  };
  RunHelped(rows, std::size(rows));
}

// Axis and angle travel in two ways here: getRodriguesRotaion writes the axis into the vector
// passed in and returns the angle, while setRodriguesRotaion overwrites the quaternion it is
// called on.
TEST_F(WithHelpers, RodriguesAndInterpolation) {
  // With no turn there is no axis to recover, so (1, 0, 0, 0) reports angle 0 and the x axis. A
  // real part of -2 has no arc cosine and makes both angle and axis NaN. Leaving out the angle
  // acts as zero, and the axis length does not matter: (0, 0, 2) with a half turn gives q3 = 1. In
  // the lerp row the ends have a negative inner product, so 2 becomes -2 and is then brought to
  // length 1, giving -1. Exactly opposite ends in slerp give the first end back. The a.slerp(a, b,
  // 0.5) row has the result overwrite one of its inputs.
  const Row rows[] = {
      {"Vector3D v = new Vector3D(0, 0, 0); double a = new Quaternion(1, 0, 0, 0).getRodriguesRotaion(v); "
       "return \"\" + a + \" \" + v.x + v.y + v.z;",
       "0. 1.0.0."},
      {"Vector3D v = new Vector3D(0, 0, 0); double a = new Quaternion(-2, 0, 0, 0).getRodriguesRotaion(v); "
       "return \"\" + (a != a) + (v.x != v.x);",
       "truetrue"},
      {"Quaternion q = new Quaternion(0, 0, 0, 0); q.setRodriguesRotaion(new Vector3D(0, 0, 2)); return qt(q);",
       "1. 0. 0. 0."},
      {"Quaternion q = new Quaternion(); q.setRodriguesRotaion(new Vector3D(0, 0, 2), Math.PI); "
       "return \"\" + (Math.abs(q.q0) < 1e-7) + \" \" + q.q1 + \" \" + q.q3;",
       "true 0. 1."},
      {"Quaternion a = new Quaternion(2, 0, 0, 0); Quaternion b = new Quaternion(-1, 0, 0, 0); Quaternion q = new "
       "Quaternion(); q.lerp(a, b, 0); return qt(q);",
       "-1. 0. 0. 0."},
      {"Quaternion a = new Quaternion(1, 0, 0, 0); Quaternion q = new Quaternion(); q.slerp(a, new Quaternion(-1, 0, 0, "
       "0), 0.3); return qt(q);",
       "1. 0. 0. 0."},
      {"Quaternion a = new Quaternion(1, 0, 0, 0); Quaternion b = new Quaternion(0, 0, 0, 1); a.slerp(a, b, 0.5); "
       "return \"\" + (Math.abs(a.q0 - Math.sqrt(0.5)) < 1e-6) + (Math.abs(a.q3 - Math.sqrt(0.5)) < 1e-6);",
       "truetrue"},
      // A quarter turn about z gives back its axis and angle.
      {"Vector3D v = new Vector3D(0, 0, 0); double a = new Quaternion(Math.cos(Math.PI / 4), 0, 0, Math.sin(Math.PI / 4))"
       ".getRodriguesRotaion(v); return \"\" + (Math.abs(a - Math.PI / 2) < 1e-6) + \" \" + v.x + v.y + \" \" + "
       "(Math.abs(v.z - 1) < 1e-6);",
       "true 0.0. true"},
      // Ends on opposite sides interpolate along the shorter arc: the first end is taken negated.
      {"Quaternion a = new Quaternion(1, 0, 0, 0); Quaternion b = new Quaternion(-0.6, 0, 0, 0.8); Quaternion q = new "
       "Quaternion(); q.slerp(a, b, 0); return \"\" + (Math.abs(q.q0 + 1) < 1e-6) + (Math.abs(q.q3) < 1e-6);",
       "truetrue"},
      {"Quaternion a = new Quaternion(1, 2, 3, 4); a.lerp(a);", "!Quaternion.lerp 関数の引数が不正です"},
  };
  RunHelped(rows, std::size(rows));
}

// Elements are listed row by row. Most operations here work in place and also return the matrix,
// which lets a row chain calls or print the result directly.
TEST_F(WithHelpers, Matrix3DProductsAndInverses) {
  // A zero determinant makes inverse return all zeros. The diagonal 2, 4, 8 has determinant 64,
  // and reading it after inverse gives 1/64 = 0.015625, which shows that the matrix itself
  // changed. The rotations take sine, then cosine; with (1, 0), rotateOnZ sends x to y and
  // rotateOnY sends z to x, but rotateOnX sends y to -z. magnifyByVector scales columns: 1, 2, 3
  // becomes 1, 4, 9 and halves to 0.5, 2, 4.5. Three vectors passed to the constructor become
  // columns as well. A NaN element makes a matrix unequal even to itself.
  const Row rows[] = {
      {"Matrix3D m = new Matrix3D(); return \"\" + m.determinant() + \" \" + mt(m.inverse());",
       "0. 0. 0. 0. 0. 0. 0. 0. 0. 0."},
      {"Matrix3D m = new Matrix3D(1, 2, 3, 1, 2, 3, 0, 0, 1); return mt(m.inverse());", "0. 0. 0. 0. 0. 0. 0. 0. 0."},
      {"Matrix3D m = new Matrix3D(2, 0, 0, 0, 4, 0, 0, 0, 8); return mt(m.inverse()) + \" \" + m.determinant();",
       "0.5 0. 0. 0. 0.25 0. 0. 0. 0.125 0.015625"},
      {"Matrix3D m = new Matrix3D(1, 0, 0, 0, 1, 0, 0, 0, 1); return mt(m.rotateOnX(1, 0));",
       "1. 0. 0. 0. 0. 1. 0. -1. 0."},
      {"Matrix3D m = new Matrix3D(1, 0, 0, 0, 1, 0, 0, 0, 1); return mt(m.rotateOnZ(1, 0));",
       "0. -1. 0. 1. 0. 0. 0. 0. 1."},
      {"Matrix3D m = new Matrix3D(1, 0, 0, 0, 1, 0, 0, 0, 1); return mt(m.rotateOnY(1, 0));",
       "0. 0. 1. 0. 1. 0. -1. 0. 0."},
      {"Matrix3D m = new Matrix3D(1, 2, 3, 4, 5, 6, 7, 8, 9); m.magnifyByVector(new Vector3D(1, 2, 3)).div(2); "
       "return mt(m);",
       "0.5 2. 4.5 2. 5. 9. 3.5 8. 13.5"},
      // Multiplied by itself, rows 2 and 3 read the rows already replaced.
      {"Matrix3D m = new Matrix3D(0, 1, 0, 1, 0, 0, 0, 0, 1); m.mul(m); return mt(m);", "1. 0. 0. 1. 0. 0. 0. 0. 1."},
      {"Matrix3D m = new Matrix3D(1, 2, 3, 4, 5, 6, 7, 8, 9); Vector3D r = m.mul(new Vector3D(1, 0, -1)); "
       "return \"\" + r.x + r.y + r.z;",
       "-2.-2.-2."},
      {"Matrix3D m = new Matrix3D(new Vector3D(1, 2, 3), new Vector3D(4, 5, 6), new Vector3D(7, 8, 9)); return mt(m);",
       "1. 4. 7. 2. 5. 8. 3. 6. 9."},
      {"Matrix3D m = new Matrix3D(1, 2, 3, 4, 5, 6, 7, 8, 9); return mt(m.transpose());", "1. 4. 7. 2. 5. 8. 3. 6. 9."},
      {"Matrix3D m = new Matrix3D(); m.m[0] = 0.0 / 0.0; return \"\" + m.equals(m) + m.equals(null) + "
       "new Matrix3D().equals(new Matrix3D());",
       "falsefalsetrue"},
      {"Matrix3D m = new Matrix3D(); m.copy(new Matrix3D(new ArrayBuffer(32)));", "!Matrix3D.copy 関数の引数が不正です"},
      {"Matrix3D m = new Matrix3D(new Vector3D(1, 2, 3), new Vector3D(new ArrayBuffer(8)), new Vector3D(7, 8, 9));",
       "!Matrix3D 構造体情報の引数が不正です"},
  };
  RunHelped(rows, std::size(rows));
}

// Directions of zero or nearly zero length have no meaning as an axis, so each kind of method has
// its own fallback, and the rows pin which one.
TEST_F(WithHelpers, Matrix3DDirectionRotations) {
  // vectorRotationOf falls back to the identity for a zero vector, whereas rotateByAngleOn and
  // magnifyOnVectorOf leave the matrix as it is. Opposite vectors must still give a true rotation,
  // hence the determinant of 1 beside the mapped vector; a mirror would give -1. rotateByAngleOn
  // turns the vector onto +z with its length kept, here the root of 1 + 4 + 9 = 14, and
  // rotateForAngle undoes it; i % 4 == 0 picks the diagonal in that comparison. With a usable
  // axis, magnifyOnVectorOf replaces the old elements rather than multiplying them.
  const Row rows[] = {
      {"Vector3D v = new Vector3D(1, 2, 3); Matrix3D m = new Matrix3D(); m.vectorRotationOf(v, v); return mt(m);",
       "1. 0. 0. 0. 1. 0. 0. 0. 1."},
      {"Matrix3D m = new Matrix3D(); m.vectorRotationOf(new Vector3D(0, 0, 0), new Vector3D(1, 0, 0)); return mt(m);",
       "1. 0. 0. 0. 1. 0. 0. 0. 1."},
      {"Vector3D v = new Vector3D(1, 2, 3); Matrix3D m = new Matrix3D(); m.vectorRotationOf(v, new Vector3D(-1, -2, -3)); "
       "Vector3D r = m.mul(v); return \"\" + (Math.abs(m.determinant() - 1) < 1e-5) + (Math.abs(r.x + 1) < 1e-5) + "
       "(Math.abs(r.y + 2) < 1e-5) + (Math.abs(r.z + 3) < 1e-5);",
       "truetruetruetrue"},
      {"Vector3D v = new Vector3D(1, 0, 0); Matrix3D m = new Matrix3D(); m.vectorRotationOf(v, new Vector3D(0, 1, 0)); "
       "Vector3D r = m.mul(v); return \"\" + (Math.abs(r.x) < 1e-6) + (Math.abs(r.y - 1) < 1e-6) + (Math.abs(r.z) < 1e-6);",
       "truetruetrue"},
      {"Vector3D v = new Vector3D(1, 2, 3); Matrix3D m = new Matrix3D(1, 0, 0, 0, 1, 0, 0, 0, 1); "
       "m.rotateByAngleOn(v).rotateForAngle(v); double e = 0; for (int i = 0; i < 9; i++) "
       "e += Math.abs(m.m[i] - (i % 4 == 0 ? 1 : 0)); return e < 1e-6;",
       "true"},
      {"Vector3D v = new Vector3D(1, 2, 3); Matrix3D m = new Matrix3D(1, 0, 0, 0, 1, 0, 0, 0, 1); "
       "Vector3D d = m.rotateByAngleOn(v).mul(v); return \"\" + (Math.abs(d.x) < 1e-5) + (Math.abs(d.y) < "
       "1e-5) + (Math.abs(d.z - Math.sqrt(14)) < 1e-5);",
       "truetruetrue"},
      {"Matrix3D m = new Matrix3D(1, 2, 3, 4, 5, 6, 7, 8, 9); m.rotateByAngleOn(new Vector3D(0, 0, 0)); return mt(m);",
       "1. 2. 3. 4. 5. 6. 7. 8. 9."},
      {"Matrix3D m = new Matrix3D(1, 2, 3, 4, 5, 6, 7, 8, 9); m.magnifyOnVectorOf(new Vector3D(0, 0, 1e-9), 5); "
       "return mt(m);",
       "1. 2. 3. 4. 5. 6. 7. 8. 9."},
      {"Matrix3D m = new Matrix3D(1, 2, 3, 4, 5, 6, 7, 8, 9); m.magnifyOnVectorOf(new Vector3D(0, 0, 1), 5); "
       "return mt(m);",
       "1. 0. 0. 0. 1. 0. 0. 0. 5."},
      // Along another axis: vectors along it grow, those across it stay.
      {"Matrix3D m = new Matrix3D(); m.magnifyOnVectorOf(new Vector3D(1, 1, 0), 3); Vector3D a = m.mul(new Vector3D(1, 1, 0));"
       "Vector3D b = m.mul(new Vector3D(1, -1, 0)); return \"\" + (Math.abs(a.x - 3) + Math.abs(a.y - 3) < 1e-5) + (Math.abs(a.z) < 1e-5) + "
       "(Math.abs(b.x - 1) + Math.abs(b.y + 1) < 1e-5) + (Math.abs(b.z) < 1e-5);",
       "truetruetruetrue"},
      // A rotation about an axis replaces the matrix it is called on.
      {"Matrix3D m = new Matrix3D(1, 2, 3, 4, 5, 6, 7, 8, 9); m.rotateOnVectorOf(new Vector3D(0, 0, 3), 1, 0); "
       "Vector3D r = m.mul(new Vector3D(1, 0, 0)); return \"\" + (Math.abs(r.x) < 1e-6) + (Math.abs(r.y - 1) < 1e-6) + "
       "(Math.abs(r.z) < 1e-6) + \" \" + m.determinant();",
       "truetruetrue 1."},
      // The top direction turns into the frame's negative y.
      {"Matrix3D m = new Matrix3D(); m.cameraAngleOf(new Vector3D(0, 0, 10), new Vector3D(0, 0, 0), "
       "new Vector3D(1, 0, 0)); Vector3D t = m.mul(new Vector3D(1, 0, 0)); return \"\" + (Math.abs(t.x) < 1e-6) + "
       "(Math.abs(t.y + 1) < 1e-6) + (Math.abs(t.z) < 1e-6);",
       "truetruetrue"},
      {"Matrix3D m = new Matrix3D(); Vector3D r = m.cameraAngleOf(new Vector3D(0, 0, 10), new Vector3D(0, 0, 0), "
       "new Vector3D(0, -1, 0)); return mt(m) + \" / \" + r.x + r.y + r.z;",
       "1. 0. 0. 0. 1. 0. 0. 0. 1. / 0.0.0."},
      // Looking along x from (0, 0, 5) with y up: the sight goes to +z, the top to -y, and the view
      // point comes back in the new frame.
      {"Matrix3D m = new Matrix3D(); Vector3D r = m.cameraAngleOf(new Vector3D(10, 0, 5), new Vector3D(0, 0, 5), "
       "new Vector3D(0, 1, 0)); Vector3D d = m.mul(new Vector3D(1, 0, 0)); Vector3D t = m.mul(new Vector3D(0, 1, 0));"
       "Vector3D v = m.mul(new Vector3D(0, 0, 5)); return \"\" + (Math.abs(d.z - 1) + Math.abs(d.x) + Math.abs(d.y) < 1e-6) + "
       "(Math.abs(t.y + 1) + Math.abs(t.x) + Math.abs(t.z) < 1e-6) + (Math.abs(r.x - v.x) + Math.abs(r.y - v.y) + "
       "Math.abs(r.z - v.z) < 1e-6);",
       "truetruetrue"},
      // A turn about another axis than z keeps that axis and turns what lies across it.
      {"Matrix3D m = new Matrix3D(); m.rotateOnVectorOf(new Vector3D(2, 0, 0), 1, 0); Vector3D a = m.mul(new Vector3D(1, 0, 0));"
       "Vector3D b = m.mul(new Vector3D(0, 1, 0)); return \"\" + (Math.abs(a.x - 1) + Math.abs(a.y) + Math.abs(a.z) < 1e-6) + "
       "(Math.abs(b.x) + Math.abs(b.y) < 1e-6) + (Math.abs(Math.abs(b.z) - 1) < 1e-6);",
       "truetruetrue"},
  };
  RunHelped(rows, std::size(rows));
}

// The arguments are destination, source, count and an optional offset that is added after the
// product.
TEST_F(WithHelpers, Matrix3DTransformsFourFloatVectors) {
  // Vectors lie four floats apart, and the fourth float is copied through. In the first row (1, 0,
  // 0) turns into (0, 1, 0) and the offset makes it (10, 1, 0) with 7 kept; (0, 1, 0) turns into
  // (-1, 0, 0) and becomes (9, 0, 0) with 8 kept. Two vectors need 32 bytes, so a 24-byte buffer
  // is refused. A negative count is refused too, while zero is accepted and leaves the data
  // untouched.
  const Row rows[] = {
      {"Matrix3D m = new Matrix3D(0, -1, 0, 1, 0, 0, 0, 0, 1); ArrayBuffer sb = new ArrayBuffer(32); Float32Pointer s = new Float32Pointer(sb); "
       "s[0] = 1; s[3] = 7; s[5] = 1; s[7] = 8; ArrayBuffer db = new ArrayBuffer(32); Float32Pointer d = new Float32Pointer(db); "
       "m.transformVectors(new Vector3D4(db), new Vector3D4(sb), 2, new Vector3D(10, 0, 0)); String t = \"\"; for (int i = 0; i < 8; i++) t += d[i] + "
       "\" \"; return t;",
       "10.1.0.7.9.0.0.8."},
      {"Matrix3D m = new Matrix3D(); Vector3D4 s = new Vector3D4(new ArrayBuffer(24)); "
       "m.transformVectors(s, s, 2);",
       "!Matrix3D.transformVectors 関数の引数が不正です"},
      {"Matrix3D m = new Matrix3D(); Vector3D4 s = new Vector3D4(new ArrayBuffer(32)); "
       "m.transformVectors(s, s, -1);",
       "!Matrix3D.transformVectors 関数の引数が不正です"},
      {"Matrix3D m = new Matrix3D(); Vector3D4 s = new Vector3D4(new ArrayBuffer(32)); s.x = 3; "
       "m.transformVectors(s, s, 0); return s.x;",
       "3."},
  };
  RunHelped(rows, std::size(rows));
}

}  // namespace
}  // namespace CalmethBindingsTest
