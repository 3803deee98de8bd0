// Frames of the scene graph: 3x3 double matrices stored row by row acting on column vectors,
// so a local point p is placed at M p + v.
#pragma once

#include <cmath>
#include <cstring>

namespace MovenaGL {

inline void SceneIdentity(double m[9]) {
  static const double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::memcpy(m, kIdentity, sizeof kIdentity);
}

// out = a b; out may alias either.
inline void SceneMultiply(double out[9], const double a[9], const double b[9]) {
  double r[9];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i * 3 + j] = a[i * 3] * b[j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
  std::memcpy(out, r, sizeof r);
}

// out = m p; out may alias p.
inline void SceneApply(double out[3], const double m[9], const double p[3]) {
  const double x = p[0], y = p[1], z = p[2];
  out[0] = m[0] * x + m[1] * y + m[2] * z;
  out[1] = m[3] * x + m[4] * y + m[5] * z;
  out[2] = m[6] * x + m[7] * y + m[8] * z;
}

// The adjugate over the determinant; a singular matrix (infinite reciprocal) gives zeros.
inline void SceneInverse(double out[9], const double m[9]) {
  const double c0 = m[4] * m[8] - m[5] * m[7];
  const double c1 = m[5] * m[6] - m[3] * m[8];
  const double c2 = m[3] * m[7] - m[4] * m[6];
  double r = 1.0 / (m[0] * c0 + m[1] * c1 + m[2] * c2);
  if (std::isinf(r) || std::isnan(r)) r = 0.0;
  double t[9] = {c0, m[2] * m[7] - m[1] * m[8], m[1] * m[5] - m[2] * m[4],
                 c1, m[0] * m[8] - m[2] * m[6], m[2] * m[3] - m[0] * m[5],
                 c2, m[1] * m[6] - m[0] * m[7], m[0] * m[4] - m[1] * m[3]};
  for (int i = 0; i < 9; ++i) out[i] = t[i] * r;
}

// (M, p) re-expressed in the frame (S, s): (S^-1 M, S^-1 (p - s)).
inline void SceneReexpress(double m[9], double p[3], const double s[9], const double origin[3]) {
  double inverse[9];
  SceneInverse(inverse, s);
  SceneMultiply(m, inverse, m);
  const double d[3] = {p[0] - origin[0], p[1] - origin[1], p[2] - origin[2]};
  SceneApply(p, inverse, d);
}

}  // namespace MovenaGL
