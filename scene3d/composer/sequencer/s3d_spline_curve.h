// Piecewise cubic curves through keyframe values: natural splines, built over windows of six
// points for long runs so that building stays linear. Segment s holds the cubic from point s to
// point s + 1; a last segment keeps the curve at the final value beyond the end.
#pragma once

#include <cstdint>
#include <vector>

namespace MovenaGL {

class S3DSplineCurve {
 public:
  struct Segment {
    double a = 0, b = 0, c = 0, d = 0;
    double x0 = 0;
    double Evaluate(double x) const {
      const double t = x - x0;
      return ((a * t + b) * t + c) * t + d;
    }
  };

  void BuildNatural(const double *y, const double *x, uint32_t n);
  void BuildNatural6(const double *y, const double *x);
  void Build(const double *y, const double *x, uint32_t n);
  // Determinant of the sub-matrix of the listed rows and columns of a row-major matrix with
  // `stride` columns.
  static double Determinant(const double *matrix, uint32_t stride, uint32_t order,
                            const uint32_t *rows, const uint32_t *columns);

  std::vector<Segment> segments;
};

class S3DSplineCurve3 {
 public:
  // points: n groups of three reals.
  void Build(const double *points, const double *x, uint32_t n);
  void Evaluate(uint32_t segment, double x, double out[3]) const;

  S3DSplineCurve curves[3];
};

}  // namespace MovenaGL
