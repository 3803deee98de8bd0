// Cubic Bezier curves over control-point lists: n points make floor((n - 1) / 3) segments of
// four points each (sharing their ends).
#pragma once

#include <cstdint>

namespace MovenaGL {

struct S3DBezierPoints {
  const float *points;  // three floats a point
  uint32_t count;
};

// The point of segment i at t; nothing is written when the list has no such segment. Each term
// is taken in double precision, rounded to float and summed in float.
void S3DBezierPoint(const S3DBezierPoints &points, float out[3], uint32_t segment, double t);

// The segment of a parameter x in a curve of c segments (c > 0) and the local parameter,
// unclamped beyond the ends.
uint32_t SceneBezierSegment(uint64_t c, double x, double *t);

// The four weights at t.
void SceneBezierWeights(double t, double w[4]);

}  // namespace MovenaGL
