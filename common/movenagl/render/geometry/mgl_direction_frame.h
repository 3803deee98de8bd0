// The frame of a direction d = (x, y, z): a pitch about X followed by a yaw about Y that
// carries +Z onto d / |d| and keeps the X axis horizontal. These turn a 3x3 matrix M (rows
// `stride` elements apart, the elements past the third of each row untouched) into M x R(d)
// or M x R(d)^-1. Lengths, sines and cosines are taken in the matrix's own element type; each
// single-axis step multiplies and adds in double precision and stores the element type. A
// direction along +-Y skips the yaw step; a zero direction changes nothing.
#pragma once

#include <cmath>
#include <cstddef>

namespace MovenaGL {

// (m[r][a], m[r][b]) <- (c m[r][a] - s m[r][b], s m[r][a] + c m[r][b]) for the three rows.
template <class T, size_t kStride>
inline void mglTurnMatrixColumns(T *m, size_t a, size_t b, T s, T c) {
  for (size_t r = 0; r < 3; ++r) {
    T *row = m + r * kStride;
    const double first = row[a], second = row[b];
    row[a] = static_cast<T>(static_cast<double>(c) * first - static_cast<double>(s) * second);
    row[b] = static_cast<T>(static_cast<double>(s) * first + static_cast<double>(c) * second);
  }
}

// M <- M x R(d): yaw first, then pitch.
template <class T, size_t kStride>
inline void mglApplyDirectionFrame(T *m, const T d[3]) {
  const T h = std::sqrt(d[0] * d[0] + d[2] * d[2]);
  const T length = std::sqrt(d[1] * d[1] + h * h);
  if (h > T(1e-10)) mglTurnMatrixColumns<T, kStride>(m, 0, 2, d[0] / h, d[2] / h);
  if (length > T(1e-10)) mglTurnMatrixColumns<T, kStride>(m, 1, 2, d[1] / length, h / length);
}

// M <- M x R(d)^-1: the pitch undone first, then the yaw. From the identity this gives the
// matrix that carries d / |d| onto +Z.
template <class T, size_t kStride>
inline void mglApplyInverseDirectionFrame(T *m, const T d[3]) {
  const T h = std::sqrt(d[0] * d[0] + d[2] * d[2]);
  const T length = std::sqrt(d[1] * d[1] + h * h);
  if (length > T(1e-10)) mglTurnMatrixColumns<T, kStride>(m, 1, 2, -d[1] / length, h / length);
  if (h > T(1e-10)) mglTurnMatrixColumns<T, kStride>(m, 0, 2, -d[0] / h, d[2] / h);
}

}  // namespace MovenaGL
