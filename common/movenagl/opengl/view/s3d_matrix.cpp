/*
 * Inverts and multiplies row-major 4x4 float matrices in storage the caller supplies. Both
 * inverses scale transposed cofactors by one reciprocal determinant; they differ in whether the
 * source may be overwritten.
 */
#include "common/movenagl/opengl/view/s3d_matrix.h"

#include <cmath>

namespace MovenaGL {

namespace {

// Determinant of the 3x3 left after removing row `skipRow` and column `skipColumn`.
float Minor(const float *a, int skipRow, int skipColumn) {
  float s[9];
  int k = 0;
  for (int r = 0; r < 4; ++r) {
    if (r == skipRow) continue;
    for (int c = 0; c < 4; ++c) {
      if (c == skipColumn) continue;
      s[k++] = a[r * 4 + c];
    }
  }
  return s[0] * (s[4] * s[8] - s[5] * s[7]) - s[1] * (s[3] * s[8] - s[5] * s[6]) +
         s[2] * (s[3] * s[7] - s[4] * s[6]);
}

}  // namespace

S3DMatrix *S3DMatrix::Inverse(S3DMatrix *result, const S3DMatrix *source) {
  const float *a = source->m;
  float det = 0;
  for (int c = 0; c < 4; ++c) {
    const float term = a[c] * Minor(a, 0, c);
    det += (c & 1) ? -term : term;
  }
  float s = 1.0f / det;
  // A zero determinant, or one so small that its reciprocal overflows, makes s infinite; using 0
  // instead turns the result into zeros.
  if (std::isinf(s)) s = 0;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      // Swapping i and j picks the transposed cofactor. The source is still read after the first
      // element is written, hence the two matrices must differ.
      const float cofactor = Minor(a, j, i) * s;
      result->m[i * 4 + j] = ((i + j) & 1) ? -cofactor : cofactor;
    }
  }
  return result;
}

S3DMatrix *S3DMatrix::Inverse3x3(S3DMatrix *result, const S3DMatrix *source) {
  const float *a = source->m;
  const float c00 = a[5] * a[10] - a[6] * a[9];
  const float c01 = a[6] * a[8] - a[4] * a[10];
  const float c02 = a[4] * a[9] - a[5] * a[8];
  const float det = a[0] * c00 + a[1] * c01 + a[2] * c02;
  float s = 1.0f / det;
  if (std::isinf(s)) s = 0;
  // All nine values are complete before the first write, which is what lets result be source.
  const float inverse[9] = {
      c00 * s, (a[2] * a[9] - a[1] * a[10]) * s, (a[1] * a[6] - a[2] * a[5]) * s,
      c01 * s, (a[0] * a[10] - a[2] * a[8]) * s, (a[2] * a[4] - a[0] * a[6]) * s,
      c02 * s, (a[1] * a[8] - a[0] * a[9]) * s, (a[0] * a[5] - a[1] * a[4]) * s,
  };
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) result->m[r * 4 + c] = inverse[r * 3 + c];
  }
  return result;
}

S3DMatrix *S3DMatrix::Multiply(const S3DMatrix *operand) {
  const float *b = operand->m;
  for (int r = 0; r < 4; ++r) {
    // The row is saved because the inner loop overwrites it while still needing its old values.
    const float a0 = m[r * 4], a1 = m[r * 4 + 1], a2 = m[r * 4 + 2], a3 = m[r * 4 + 3];
    for (int c = 0; c < 4; ++c) {
      m[r * 4 + c] = ((a0 * b[c] + a1 * b[4 + c]) + a2 * b[8 + c]) + a3 * b[12 + c];
    }
  }
  return this;
}

}  // namespace MovenaGL
