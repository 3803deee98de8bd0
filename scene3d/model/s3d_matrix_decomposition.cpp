#include "scene3d/model/s3d_matrix_decomposition.h"

#include <cmath>
#include <cstring>

#include "common/movenagl/render/context/s3d_quaternion.h"

namespace MovenaGL {

namespace {

constexpr double kTinyZoom = 1e-8;

double DivisorOf(double zoom) { return std::fabs(zoom) < kTinyZoom ? 1.0 : zoom; }

// m · diag(1 / zoom) − rotation(q).
void Residual(double e[9], const S3DMatrixDecomposition &d) {
  double r[9];
  S3DQuaternionToMatrix(r, d.quaternion);
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      e[row * 3 + col] = d.matrix[row * 3 + col] / DivisorOf(d.zoom[col]) - r[row * 3 + col];
    }
  }
}

}  // namespace

void S3DQuaternionToMatrix(double m[9], const double q[4]) {
  const double w = q[0], x = q[1], y = q[2], z = q[3];
  m[0] = w * w + x * x - y * y - z * z;
  m[1] = 2 * (x * y - w * z);
  m[2] = 2 * (x * z + w * y);
  m[3] = 2 * (x * y + w * z);
  m[4] = w * w - x * x + y * y - z * z;
  m[5] = 2 * (y * z - w * x);
  m[6] = 2 * (x * z - w * y);
  m[7] = 2 * (y * z + w * x);
  m[8] = w * w - x * x - y * y + z * z;
}

void S3DMatrixDecomposition::Decompose(S3DMatrixDecomposition &record, const double m[9]) {
  std::memmove(record.matrix, m, sizeof(record.matrix));
  double n[9];
  for (int col = 0; col < 3; ++col) {
    const double length = std::sqrt(m[col] * m[col] + m[3 + col] * m[3 + col] + m[6 + col] * m[6 + col]);
    record.zoom[col] = length;
    const double divisor = DivisorOf(length);
    for (int row = 0; row < 3; ++row) n[row * 3 + col] = m[row * 3 + col] / divisor;
  }
  S3DQuaternion q{};
  S3DQuaternion::FromMatrix(&q, n);
  record.quaternion[0] = q.w;
  record.quaternion[1] = q.x;
  record.quaternion[2] = q.y;
  record.quaternion[3] = q.z;
  double r[9];
  S3DQuaternionToMatrix(r, record.quaternion);
  double difference = 0;
  for (int i = 0; i < 9; ++i) difference += std::fabs(r[i] - n[i]);
  // A NaN element fails the comparison and so clears the flag.
  record.isRotationZoom = difference < 0.01 ? 1 : 0;
}

void S3DQuaternionSlerp(double out[4], const double q0[4], const double q1[4], double t) {
  const double c = q0[0] * q1[0] + q0[1] * q1[1] + q0[2] * q1[2] + q0[3] * q1[3];
  if (c * c >= 0.9999999999) {
    std::memmove(out, q0, sizeof(double) * 4);
    return;
  }
  const double theta = std::acos(std::fabs(c));
  const double sinTheta = std::sin(theta);
  double s0 = std::sin((1 - t) * theta) / sinTheta;
  if (c < 0) s0 = -s0;
  const double s1 = std::sin(t * theta) / sinTheta;
  double result[4];
  for (int i = 0; i < 4; ++i) result[i] = s0 * q0[i] + s1 * q1[i];
  const double length =
      std::sqrt(result[0] * result[0] + result[1] * result[1] + result[2] * result[2] + result[3] * result[3]);
  if (length >= 1e-10) {
    for (double &v : result) v /= length;
  }
  std::memcpy(out, result, sizeof(result));
}

void S3DMatrixDecomposition::Blend(S3DMatrixDecomposition &out, const S3DMatrixDecomposition &a,
                                   const S3DMatrixDecomposition &b, double t) {
  double q[4];
  S3DQuaternionSlerp(q, a.quaternion, b.quaternion, t);
  double r[9];
  S3DQuaternionToMatrix(r, q);
  double zoom[3];
  for (int i = 0; i < 3; ++i) zoom[i] = (1 - t) * a.zoom[i] + t * b.zoom[i];
  uint8_t flag = 1;
  if (!(a.isRotationZoom && b.isRotationZoom)) {
    double ea[9], eb[9];
    Residual(ea, a);
    Residual(eb, b);
    for (int i = 0; i < 9; ++i) r[i] += (1 - t) * ea[i] + t * eb[i];
    flag = t < 0.01 ? a.isRotationZoom : t > 0.99 ? b.isRotationZoom : 0;
  }
  // out may be a or b: everything read from them is taken by now.
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) out.matrix[row * 3 + col] = r[row * 3 + col] * zoom[col];
  }
  std::memcpy(out.quaternion, q, sizeof(q));
  std::memcpy(out.zoom, zoom, sizeof(zoom));
  out.isRotationZoom = flag;
}

}  // namespace MovenaGL
