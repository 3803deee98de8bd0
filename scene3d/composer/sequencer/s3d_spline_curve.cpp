/*
 * Turns keyframe values into cubic segments by solving for the second derivative at each point and
 * converting the results to polynomial coefficients in SegmentsFrom. Build picks the route: up to
 * five points go through one elimination over the whole run, longer runs through overlapping
 * six-point systems solved with determinants. S3DSplineCurve3 repeats the build per axis and
 * evaluates a segment that the caller has already located. Positions must strictly increase, since
 * the gaps between neighbours are used as divisors.
 */
#include "scene3d/composer/sequencer/s3d_spline_curve.h"

#include <algorithm>

namespace MovenaGL {

namespace {

// Segments of a natural spline given its second derivatives.
void SegmentsFrom(std::vector<S3DSplineCurve::Segment> &out, const double *y, const double *x,
                  const double *m, uint32_t n) {
  out.assign(n, {});
  for (uint32_t i = 0; i + 1 < n; ++i) {
    const double h = x[i + 1] - x[i];
    S3DSplineCurve::Segment &s = out[i];
    // With y = 0, 1, 0 at x = 0, 1, 2 the middle second derivative is -12 / 4 = -3, so segment 0
    // gets a = -0.5, b = 0, c = 1.5, d = 0 and reaches 1 at t = 1.
    s.a = (m[i + 1] - m[i]) / (6 * h);
    s.b = m[i] / 2;
    s.c = (y[i + 1] - y[i]) / h - (2 * m[i] + m[i + 1]) * h / 6;
    s.d = y[i];
    s.x0 = x[i];
  }
  // No gap follows the last point, so a, b and c stay zero and the segment is constant. Needs n of
  // at least 1.
  out[n - 1].d = y[n - 1];
  out[n - 1].x0 = x[n - 1];
}

}  // namespace

void S3DSplineCurve::BuildNatural(const double *y, const double *x, uint32_t n) {
  if (n == 0) {
    segments.clear();
    return;
  }
  if (n <= 2) {
    Segment s;
    s.c = n == 2 ? (y[1] - y[0]) / (x[1] - x[0]) : 0;
    s.d = y[0];
    s.x0 = x[0];
    segments.assign(1, s);
    return;
  }
  // Tridiagonal system for M(1) .. M(n-2), solved by elimination.
  std::vector<double> m(n, 0.0), diag(n, 0.0), rhs(n, 0.0);
  for (uint32_t i = 1; i + 1 < n; ++i) {
    const double h0 = x[i] - x[i - 1];
    const double h1 = x[i + 1] - x[i];
    diag[i] = 2 * (h0 + h1);
    rhs[i] = 6 * ((y[i + 1] - y[i]) / h1 - (y[i] - y[i - 1]) / h0);
    // Row i - 1 is coupled to this row through the same gap h0, so one factor clears the lower
    // entry. Row 1 needs no step because M(0) is zero.
    if (i > 1) {
      const double factor = h0 / diag[i - 1];
      diag[i] -= factor * h0;
      rhs[i] -= factor * rhs[i - 1];
    }
  }
  // Goes from the last unknown down, as each value needs the one after it. m[0] and m[n - 1] stay
  // zero, the natural end condition.
  for (uint32_t i = n - 2; i >= 1; --i) {
    const double h1 = x[i + 1] - x[i];
    m[i] = (rhs[i] - (i + 2 < n ? h1 * m[i + 1] : 0)) / diag[i];
  }
  SegmentsFrom(segments, y, x, m.data(), n);
}

double S3DSplineCurve::Determinant(const double *matrix, uint32_t stride, uint32_t order,
                                   const uint32_t *rows, const uint32_t *columns) {
  auto at = [&](uint32_t r, uint32_t c) { return matrix[rows[r] * stride + columns[c]]; };
  if (order == 0) return 1;
  if (order == 1) return at(0, 0);
  if (order == 2) return at(0, 0) * at(1, 1) - at(0, 1) * at(1, 0);
  if (order == 3) {
    return at(0, 0) * (at(1, 1) * at(2, 2) - at(1, 2) * at(2, 1)) -
           at(0, 1) * (at(1, 0) * at(2, 2) - at(1, 2) * at(2, 0)) +
           at(0, 2) * (at(1, 0) * at(2, 1) - at(1, 1) * at(2, 0));
  }
  // Cofactors along the first listed row.
  uint32_t subRows[8], subColumns[8];
  // The index buffers hold eight entries, so order may be at most 9.
  for (uint32_t r = 1; r < order; ++r) subRows[r - 1] = rows[r];
  double sum = 0;
  double sign = 1;
  for (uint32_t c = 0; c < order; ++c, sign = -sign) {
    const double element = at(0, c);
    if (element == 0) continue;
    uint32_t k = 0;
    for (uint32_t cc = 0; cc < order; ++cc) {
      if (cc != c) subColumns[k++] = columns[cc];
    }
    sum += sign * element * Determinant(matrix, stride, order - 1, subRows, subColumns);
  }
  return sum;
}

void S3DSplineCurve::BuildNatural6(const double *y, const double *x) {
  // The 4x4 system for M(1) .. M(4), solved by Cramer's rule.
  double a[16] = {};
  double r[4];
  for (uint32_t i = 1; i <= 4; ++i) {
    const double h0 = x[i] - x[i - 1];
    const double h1 = x[i + 1] - x[i];
    const uint32_t row = i - 1;
    if (row > 0) a[row * 4 + row - 1] = h0;
    a[row * 4 + row] = 2 * (h0 + h1);
    if (row < 3) a[row * 4 + row + 1] = h1;
    r[row] = 6 * ((y[i + 1] - y[i]) / h1 - (y[i] - y[i - 1]) / h0);
  }
  const uint32_t all[4] = {0, 1, 2, 3};
  const double det = Determinant(a, 4, 4, all, all);
  double m[6] = {};
  if (det != 0) {
    for (uint32_t k = 0; k < 4; ++k) {
      double replaced[16];
      std::copy(a, a + 16, replaced);
      for (uint32_t row = 0; row < 4; ++row) replaced[row * 4 + k] = r[row];
      m[k + 1] = Determinant(replaced, 4, 4, all, all) / det;
    }
  }
  SegmentsFrom(segments, y, x, m, 6);
}

void S3DSplineCurve::Build(const double *y, const double *x, uint32_t n) {
  if (n <= 5) {
    BuildNatural(y, x, n);
    return;
  }
  BuildNatural6(y, x);
  std::vector<Segment> all = segments;
  all.resize(n);
  all[n - 1] = Segment{0, 0, 0, y[n - 1], x[n - 1]};
  // Later windows overwrite the tail of earlier ones, so an inner segment ends up with two points
  // of context on each side. With n = 8, window 0 keeps segments 0 to 2, window 1 keeps 3, and
  // window 2 supplies 4 to 7.
  for (uint32_t s = 1; s + 6 <= n; ++s) {
    S3DSplineCurve window;
    window.BuildNatural6(y + s, x + s);
    for (uint32_t k = 2; k <= 5; ++k) all[s + k] = window.segments[k];
  }
  all[n - 1] = Segment{0, 0, 0, y[n - 1], x[n - 1]};
  segments.swap(all);
}

void S3DSplineCurve3::Build(const double *points, const double *x, uint32_t n) {
  std::vector<double> component(n);
  for (uint32_t axis = 0; axis < 3; ++axis) {
    for (uint32_t i = 0; i < n; ++i) component[i] = points[i * 3 + axis];
    curves[axis].Build(component.data(), x, n);
  }
}

void S3DSplineCurve3::Evaluate(uint32_t segment, double x, double out[3]) const {
  for (uint32_t axis = 0; axis < 3; ++axis) {
    const std::vector<S3DSplineCurve::Segment> &s = curves[axis].segments;
    if (segment < s.size()) {
      out[axis] = s[segment].Evaluate(x);
    } else {
      out[axis] = s.empty() ? 0 : s.back().d;
    }
  }
}

}  // namespace MovenaGL
