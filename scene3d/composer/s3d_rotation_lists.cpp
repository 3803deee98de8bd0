/*
 * Converts number lists between text and arrays, and matrices between precisions and row widths.
 * The fixed-count readers go through ParseFixed, which buffers the values, while ParseRealList
 * lets ReadReals write straight into the caller's array. AppendRealList is the way back to text.
 */
#include "scene3d/composer/s3d_rotation_lists.h"

#include "system/string/s_string.h"
#include "system/string/s_string_parser.h"

namespace MovenaGL {

namespace {

// Reads up to n numbers; returns how many were read.
uint32_t ReadReals(double *out, uint32_t n, const SSystem::SString &text) {
  SSystem::SStringParser parser;
  parser.AttachText(text.GetText(), text.GetLength());
  uint32_t read = 0;
  // Text after the n-th number is not looked at, so "1 2 3 4" read with n = 3 still counts as a
  // full read.
  while (read < n) {
    const int32_t type = parser.ParseNumberPrefix(0);
    if (type == SSystem::SStringParser::numberInvalid) break;
    out[read++] = parser.ParseRealDigits(type);
  }
  return read;
}

template <uint32_t N>
bool ParseFixed(double *out, const SSystem::SString &text) {
  // Collected aside so that a short list leaves out alone: "1 2" with N = 3 stops at two and
  // returns false.
  double values[N];
  if (ReadReals(values, N, text) != N) return false;
  for (uint32_t i = 0; i < N; ++i) out[i] = values[i];
  return true;
}

}  // namespace

void S3DQuaternionToMatrix(float matrix[12], const double quaternion[4]) {
  double m[9];
  S3DQuaternionToMatrix(m, quaternion);
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      // Steps over the padding: row 1, column 2 goes from m[5] to matrix[6].
      matrix[row * 4 + column] = static_cast<float>(m[row * 3 + column]);
    }
  }
}

void ConvertMatrix4x4ToDouble(double out[16], const float in[16]) {
  for (int i = 0; i < 16; ++i) out[i] = in[i];
}

void ConvertMatrix4x4ToFloat(float out[16], const double in[16]) {
  for (int i = 0; i < 16; ++i) out[i] = static_cast<float>(in[i]);
}

bool ParseReals9(double out[9], const SSystem::SString &text) { return ParseFixed<9>(out, text); }
bool ParseReals3(double out[3], const SSystem::SString &text) { return ParseFixed<3>(out, text); }
bool ParseReal(double &out, const SSystem::SString &text) { return ParseFixed<1>(&out, text); }

bool ParseRealList(double *out, uint32_t n, const SSystem::SString &text) {
  return ReadReals(out, n, text) == n;
}

void AppendRealList(SSystem::SString &text, const double *values, uint32_t n) {
  SSystem::SString number;
  for (uint32_t i = 0; i < n; ++i) {
    if (i > 0) text += L" ";
    number.SetRealNumber(values[i], 0);
    text += number;
  }
}

}  // namespace MovenaGL
