/*
 * Multiplies, inverts and rotates 3 by 3 float matrices stored row by row. The elementary
 * rotations change their matrix in place, and the direction rotations are made of RotateX and
 * RotateY, with sines and cosines taken from the lengths of a vector. Sums are grouped explicitly
 * because regrouping them would change the float rounding.
 */
#include "bindings/calmeth/math/cm_matrix3_math.h"

#include <cmath>

namespace Calmeth {

Matrix3 Matrix3::Identity() { return Diagonal(1.0f, 1.0f, 1.0f); }

Matrix3 Matrix3::Diagonal(float a, float b, float c) { return {{a, 0, 0, 0, b, 0, 0, 0, c}}; }

Matrix3 Multiply(const Matrix3 &a, const Matrix3 &b) {
  // The product is built apart from a and b, so a caller may assign it to either.
  Matrix3 r;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      const float p0 = a.m[3 * i] * b.m[j], p1 = a.m[3 * i + 1] * b.m[3 + j], p2 = a.m[3 * i + 2] * b.m[6 + j];
      r.m[3 * i + j] = (p0 + p1) + p2;
    }
  }
  return r;
}

float Determinant(const Matrix3 &a) {
  const float *m = a.m;
  // The cofactors of the first row; for the diagonal 2, 3, 4 only c1 = 12 counts, giving 24.
  const float c1 = m[4] * m[8] - m[5] * m[7];
  const float c2 = m[5] * m[6] - m[3] * m[8];
  const float c3 = m[3] * m[7] - m[4] * m[6];
  return (c1 * m[0] + c2 * m[1]) + c3 * m[2];
}

Matrix3 Inverse(const Matrix3 &a) {
  const float *m = a.m;
  float k = 1.0f / Determinant(a);
  // A determinant of 0 makes the reciprocal infinite, which turns into 0 here. A NaN determinant
  // is not caught and spreads to the result.
  if (std::isinf(k)) k = 0.0f;
  return {{(m[4] * m[8] - m[5] * m[7]) * k, (m[2] * m[7] - m[1] * m[8]) * k, (m[1] * m[5] - m[2] * m[4]) * k,
           (m[5] * m[6] - m[3] * m[8]) * k, (m[0] * m[8] - m[2] * m[6]) * k, (m[2] * m[3] - m[0] * m[5]) * k,
           (m[3] * m[7] - m[4] * m[6]) * k, (m[1] * m[6] - m[0] * m[7]) * k, (m[0] * m[4] - m[1] * m[3]) * k}};
}

void RotateX(Matrix3 &m, double s, double c) {
  for (int r = 0; r < 3; ++r) {
    // Both old elements are saved first because each new one needs both. RotateY and RotateZ do
    // the same.
    const double a2 = m.m[3 * r + 1], a3 = m.m[3 * r + 2];
    m.m[3 * r + 1] = static_cast<float>(a2 * c - a3 * s);
    m.m[3 * r + 2] = static_cast<float>(a3 * c + a2 * s);
  }
}

void RotateY(Matrix3 &m, double s, double c) {
  for (int r = 0; r < 3; ++r) {
    const double a1 = m.m[3 * r], a3 = m.m[3 * r + 2];
    m.m[3 * r] = static_cast<float>(a1 * c - a3 * s);
    m.m[3 * r + 2] = static_cast<float>(a1 * s + a3 * c);
  }
}

void RotateZ(Matrix3 &m, double s, double c) {
  for (int r = 0; r < 3; ++r) {
    const double a1 = m.m[3 * r], a2 = m.m[3 * r + 1];
    m.m[3 * r] = static_cast<float>(a1 * c + a2 * s);
    m.m[3 * r + 1] = static_cast<float>(a2 * c - a1 * s);
  }
}

namespace {

struct DirectionLengths {
  float h;    // the length in the x-z plane
  float len;  // the whole length
};

DirectionLengths LengthsOf(const float v[3]) {
  const float xz = v[0] * v[0] + v[2] * v[2];
  const float yy = v[1] * v[1];
  return {std::sqrt(xz), std::sqrt(yy + xz)};
}

}  // namespace

void RotateByDirection(Matrix3 &m, const float v[3]) {
  const DirectionLengths l = LengthsOf(v);
  // A length near 0 skips its rotation instead of dividing by it, so a zero vector leaves m
  // unchanged. For v = (3, 0, 4) both lengths are 5: X does nothing, Y gets sine -0.6 and cosine
  // 0.8, and the rotation takes v to (0, 0, 5).
  if (static_cast<double>(l.len) > 1e-10) RotateX(m, -v[1] / l.len, l.h / l.len);
  if (static_cast<double>(l.h) > 1e-10) RotateY(m, -v[0] / l.h, v[2] / l.h);
}

void RotateAgainstDirection(Matrix3 &m, const float v[3]) {
  const DirectionLengths l = LengthsOf(v);
  // The inverse needs the opposite order as well as the opposite sines: Y first, then X.
  if (static_cast<double>(l.h) > 1e-10) RotateY(m, v[0] / l.h, v[2] / l.h);
  if (static_cast<double>(l.len) > 1e-10) RotateX(m, v[1] / l.len, l.h / l.len);
}

// `out` must not be v, since out[0] is written before the later rows read v[0].
void Apply(const Matrix3 &m, const float v[3], float out[3]) {
  for (int r = 0; r < 3; ++r) {
    const float p0 = m.m[3 * r] * v[0], p1 = m.m[3 * r + 1] * v[1], p2 = m.m[3 * r + 2] * v[2];
    out[r] = (p0 + p1) + p2;
  }
}

}  // namespace Calmeth
