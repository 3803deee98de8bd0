// Rotations and stretches built from directions: the smallest rotation that turns one direction
// onto another, and a scale along one direction. Matrices are row by row and act on columns.
#pragma once

namespace MovenaGL {

// R · from̂ = tô. Opposite inputs give a half turn about the part of Y perpendicular to `from`
// (Z when `from` lies on Y); parallel, zero or very short inputs give the identity.
void S3DMakeRotationBetweenVectors(double out[9], const double from[3], const double to[3]);
// I + (s − 1)·d̂·d̂ᵀ; the identity for d shorter than 1e-8.
void S3DMakeStretchAlong(double out[9], double s, const double d[3]);

}  // namespace MovenaGL
