// Small maths the scene items share.
#pragma once

#include <cstdint>

namespace MovenaGL {

// A piecewise cubic Bezier curve P0, A0, B0, P1, A1, B1, P2 ... (x, y, z floats a point) at t
// in 0..1 spread evenly over its segments; fewer than four points give the origin.
void EvaluateBezierCurve(float result[3], const float *curve, uint32_t count, double t);

// The right-handed rotation (rows, acting on columns) by the angle of the given sine and cosine
// about the direction of the axis; an axis shorter than 1e-10 turns about +z.
void S3DMakeDirectionMatrix(double out[9], const double axis[3], double sine, double cosine);

}  // namespace MovenaGL
