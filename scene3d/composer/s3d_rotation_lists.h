// Free functions the serializers and scene items share: quaternion to rotation matrix, 4x4
// precision changes, and real-number lists as text (vector and matrix value texts).
#pragma once

#include <cstdint>

// The double-precision quaternion matrix, S3DQuaternionToMatrix(double m[9], const double q[4]),
// is the model library's; this file adds the script bridge's padded single-precision form.
#include "scene3d/model/s3d_matrix_decomposition.h"

namespace SSystem {
class SString;
}

namespace MovenaGL {

// (w, x, y, z), not normalised, into rows of four floats; the fourth of each row is not written.
void S3DQuaternionToMatrix(float matrix[12], const double quaternion[4]);

void ConvertMatrix4x4ToDouble(double out[16], const float in[16]);
void ConvertMatrix4x4ToFloat(float out[16], const double in[16]);

// Fixed-count readers: true when every number was read; otherwise the output is untouched.
bool ParseReals9(double out[9], const SSystem::SString &text);
bool ParseReals3(double out[3], const SSystem::SString &text);
bool ParseReal(double &out, const SSystem::SString &text);
// Stores the numbers read until the text gives no more (at most n); true when n were read.
bool ParseRealList(double *out, uint32_t n, const SSystem::SString &text);

// Appends the n values (n >= 2) in the automatic real form, one space between them.
void AppendRealList(SSystem::SString &text, const double *values, uint32_t n);

}  // namespace MovenaGL
