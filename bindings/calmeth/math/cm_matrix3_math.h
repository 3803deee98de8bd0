// The 3 by 3 float matrix arithmetic of Matrix3D, in the order its results depend on: full
// products, the adjugate inverse, and the elementary and direction rotations applied on the
// right.
#pragma once

namespace Calmeth {

struct Matrix3 {
  float m[9];  // rows first: m[3 * row + column]

  static Matrix3 Identity();
  static Matrix3 Diagonal(float a, float b, float c);
};

// a × b, every term present.
Matrix3 Multiply(const Matrix3 &a, const Matrix3 &b);
// ((m22 m33 - m23 m32) m11 + (m23 m31 - m21 m33) m12) + (m21 m32 - m22 m31) m13.
float Determinant(const Matrix3 &a);
// The adjugate over the determinant; a reciprocal that overflows becomes 0 (all zero).
Matrix3 Inverse(const Matrix3 &a);
// m × X(s, c), m × Y(s, c), m × Z(s, c): each row's two affected elements combined in double.
void RotateX(Matrix3 &m, double s, double c);
void RotateY(Matrix3 &m, double s, double c);
void RotateZ(Matrix3 &m, double s, double c);
// m × D(v), the rotation that turns v onto the positive z axis, and m × D(v)⁻¹.
void RotateByDirection(Matrix3 &m, const float v[3]);
void RotateAgainstDirection(Matrix3 &m, const float v[3]);
// m · v.
void Apply(const Matrix3 &m, const float v[3], float out[3]);

}  // namespace Calmeth
