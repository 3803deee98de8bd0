/*
 * Fills matrices from directions that need not have unit length. The rotation takes its axis and
 * sine from the cross product and its cosine from the dot product, then picks a general turn, a
 * half turn or the identity. The stretch adds a scaled outer product to the identity.
 */
#include "scene3d/model/skeleton/s3d_rotation_between_vectors.h"

#include <cmath>

namespace MovenaGL {

namespace {

void Identity(double m[9]) {
  for (int i = 0; i < 9; ++i) m[i] = (i % 4 == 0) ? 1.0 : 0.0;
}

double Length(const double v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

}  // namespace

void S3DMakeRotationBetweenVectors(double out[9], const double from[3], const double to[3]) {
  const double a[3] = {from[1] * to[2] - from[2] * to[1], from[2] * to[0] - from[0] * to[2],
                       from[0] * to[1] - from[1] * to[0]};
  const double s = Length(a);
  const double dot = from[0] * to[0] + from[1] * to[1] + from[2] * to[2];
  // s is |from|·|to|·sin, so short inputs fall through as well: X and Y vectors of length 1e-5
  // give s = 1e-10, dot = 0 and the identity.
  if (s > 1e-8) {
    const double k[3] = {a[0] / s, a[1] / s, a[2] / s};
    double lf = Length(from), lt = Length(to);
    if (lf == 0) lf = 1;
    if (lt == 0) lt = 1;
    const double cosine = dot / (lf * lt);
    const double sine = s / (lf * lt);
    // Rodrigues: I + sin·K + (1 − cos)·K².
    const double K[9] = {0, -k[2], k[1], k[2], 0, -k[0], -k[1], k[0], 0};
    double K2[9];
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) K2[r * 3 + c] = K[r * 3] * K[c] + K[r * 3 + 1] * K[3 + c] + K[r * 3 + 2] * K[6 + c];
    }
    Identity(out);
    // From X to Y: sine 1, cosine 0, K² = diag(−1, −1, 0), so the first column becomes (0, 1, 0).
    for (int i = 0; i < 9; ++i) out[i] += sine * K[i] + (1 - cosine) * K2[i];
    return;
  }
  if (dot < 0) {
    double u[3] = {0, 0, 1};
    const double h = std::sqrt(from[0] * from[0] + from[2] * from[2]);
    if (h > 1e-10) {
      const double lf = Length(from);
      const double f[3] = {from[0] / lf, from[1] / lf, from[2] / lf};
      u[0] = -f[1] * f[0];
      u[1] = 1 - f[1] * f[1];
      u[2] = -f[1] * f[2];
      const double lu = Length(u);
      for (double &c : u) c /= lu;
    }
    // 2·u·uᵀ − I: for from = X, u is Y and the result diag(−1, 1, −1) sends X to −X.
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) out[r * 3 + c] = 2 * u[r] * u[c] - (r == c ? 1.0 : 0.0);
    }
    return;
  }
  Identity(out);
}

void S3DMakeStretchAlong(double out[9], double s, const double d[3]) {
  Identity(out);
  const double length = Length(d);
  // Written as a negation so that a NaN length also keeps the identity.
  if (!(length >= 1e-8)) return;
  const double n[3] = {d[0] / length, d[1] / length, d[2] / length};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) out[r * 3 + c] += (s - 1) * n[r] * n[c];
  }
}

}  // namespace MovenaGL
