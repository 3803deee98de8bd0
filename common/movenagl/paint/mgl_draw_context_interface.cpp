/*
 * Turns curves into point lists whose density follows their size, then hands each list to
 * DrawThinLines or FillPolygon, which the derived class supplies. Non-finite coordinates are
 * refused with 3 before they reach a step count or a point. The counts are bounded at both ends,
 * so tiny curves keep a shape and huge ones stay affordable.
 */
#include "common/movenagl/paint/mgl_draw_context_interface.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(MGLDrawContextInterface, "MovenaGL::MGLDrawContextInterface", BSLObject)

namespace {

bool Finite(std::initializer_list<double> values) {
  for (double v : values) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

// round(v) limited to [low, high] before it becomes an integer.
int32_t RoundWithin(double v, int32_t low, int32_t high) {
  const double r = std::round(v);
  // The negated test also catches NaN, which fails every ordered comparison. The range is checked
  // in double because converting an out-of-range value to an integer is undefined.
  if (!(r >= low)) return low;
  return r > high ? high : static_cast<int32_t>(r);
}

}  // namespace

int32_t MGLDrawContextInterface::DrawThinLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                              uint32_t argb, uint32_t flags) {
  const float points[4] = {static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1),
                           static_cast<float>(y1)};
  return DrawThinLines(points, 1, argb, flags, 0);
}

int32_t MGLDrawContextInterface::DrawEllipse(uint32_t argb, uint32_t flags, float xc, float yc,
                                             float rw, float rh, double z) {
  if (!Finite({xc, yc, rw, rh})) return 3;
  // About one segment per 8 units of circumference, taken as pi * (rw + rh). Radii of 100 give 79,
  // cut to 76 as a multiple of 4.
  const int32_t e = RoundWithin((double{rw} + rh) * M_PI * 0.125, -1, 1000);
  int32_t n = e - e % 4;
  n = std::clamp(n, 32, 90);
  std::vector<float> points(2 * (n + 1));
  for (int32_t k = 0; k <= n; ++k) {
    const double theta = k < n ? (k + 0.5) * 2 * M_PI / n : 2 * M_PI + 0.5 * 2 * M_PI / n;
    points[2 * k] = static_cast<float>(xc + rw * std::cos(theta));
    points[2 * k + 1] = static_cast<float>(yc + rh * std::sin(theta));
  }
  // The closing point is copied from the first, since sine and cosine one turn later may round
  // differently and leave a gap.
  points[2 * n] = points[0];
  points[2 * n + 1] = points[1];
  return DrawThinLines(points.data(), static_cast<uint32_t>(n), argb, flags, z);
}

int32_t MGLDrawContextInterface::DrawArc(uint32_t argb, uint32_t flags, float xc, float yc, float rw,
                                         float rh, float first, float end, double z) {
  if (!Finite({xc, yc, rw, rh, first, end})) return 3;
  const double lo = std::min(first, end);
  const double span = std::fabs(double{end} - first);
  // One step per 2 * pi units of arc length: a quarter turn at radius 100 gives g = 25 and h = 24.
  const int32_t g = RoundWithin(span * (double{rw} + rh) * 0.25 / M_PI, -1, 1000);
  const int32_t h = std::clamp(g - g % 4, 12, 90);
  std::vector<float> points;
  points.reserve(2 * (h + 3));
  points.push_back(xc);
  points.push_back(yc);
  for (int32_t k = 0; k <= h; ++k) {
    const double angle = lo + k * span / h;
    points.push_back(static_cast<float>(xc + rw * std::cos(angle)));
    points.push_back(static_cast<float>(yc + rh * std::sin(angle)));
  }
  points.push_back(xc);
  points.push_back(yc);
  // The h + 1 arc points stand between two copies of the centre, which makes h + 2 segments: the
  // arc is drawn with both its radii.
  return DrawThinLines(points.data(), static_cast<uint32_t>(h + 2), argb, flags, z);
}

int32_t MGLDrawContextInterface::DrawBezier(const float *p, uint32_t count, uint32_t argb,
                                            uint32_t flags, double z) {
  if (p == nullptr || count < 4) return 1;
  // Neighbouring segments share an end point, so 9 points give two segments using 7 of them, and
  // the last two are ignored.
  const uint32_t segments = (count - 1) / 3;
  for (uint32_t i = 0; i < 1 + 3 * segments; ++i) {
    if (!Finite({p[2 * i], p[2 * i + 1]})) return 3;
  }
  std::vector<float> out = {p[0], p[1]};
  for (uint32_t s = 0; s < segments; ++s) {
    const float *c = p + 6 * s;
    double length = 0;
    // The control polygon is never shorter than the curve, so a quarter of its length is a
    // generous step count; 200 units give 50 steps.
    for (int i = 0; i < 3; ++i) length += std::hypot(double{c[2 * i + 2]} - c[2 * i], double{c[2 * i + 3]} - c[2 * i + 1]);
    const int32_t j = std::max(8, RoundWithin(length / 4, 8, kMaxBezierStepsPerSegment));
    for (int32_t k = 1; k <= j; ++k) {
      const double t = static_cast<double>(k) / j, u = 1 - t;
      out.push_back(static_cast<float>(u * u * u * c[0] + 3 * t * u * u * c[2] + 3 * t * t * u * c[4] + t * t * t * c[6]));
      out.push_back(static_cast<float>(u * u * u * c[1] + 3 * t * u * u * c[3] + 3 * t * t * u * c[5] + t * t * t * c[7]));
    }
  }
  return DrawThinLines(out.data(), static_cast<uint32_t>(out.size() / 2 - 1), argb, flags, z);
}

int32_t MGLDrawContextInterface::FillEllipse(uint32_t argb, uint32_t flags, float xc, float yc,
                                             float rw, float rh, double z) {
  if (!Finite({xc, yc, rw, rh})) return 3;
  const int32_t c = RoundWithin((double{rw} + rh) * M_PI * 0.25, -1, kMaxFillEllipseVertices);
  // About one vertex per 4 units of circumference: radii of 100 give 157, cut to 156. Unlike the
  // outline, the polygon does not repeat its first point.
  const int32_t n = c < 16 ? 12 : c - c % 4;
  std::vector<float> points(2 * n);
  for (int32_t k = 0; k < n; ++k) {
    const double theta = (k + 0.5) * 2 * M_PI / n;
    points[2 * k] = static_cast<float>(xc + rw * std::cos(theta));
    points[2 * k + 1] = static_cast<float>(yc + rh * std::sin(theta));
  }
  return FillPolygon(points.data(), static_cast<uint32_t>(n), argb, flags, z);
}

int32_t MGLDrawContextInterface::FillArc(uint32_t argb, uint32_t flags, float xc, float yc, float rw,
                                         float rh, float first, float end, double z) {
  if (!Finite({xc, yc, rw, rh, first, end})) return 3;
  double lo = std::min(first, end);
  // More than one full turn paints nothing more; it only bounds the work.
  const double hi = std::min<double>(std::max(first, end), lo + 2 * M_PI);
  std::vector<float> points;
  // Cutting at half turns keeps each sector convex. Equal angles skip the loop and paint nothing.
  while (lo < hi) {
    const double piece = std::min(hi, lo + M_PI) - lo;
    // A half turn takes as many steps as the mean radius, within 6 to 180. Three quarters of a
    // turn at radius 50 becomes one piece of 50 steps and one of 25.
    const int32_t a = std::clamp(RoundWithin((double{rw} + rh) / 2 * piece / M_PI, -1, 1000), 6, 180);
    points.clear();
    for (int32_t k = 0; k <= a; ++k) {
      const double angle = lo + k * piece / a;
      points.push_back(static_cast<float>(xc + rw * std::cos(angle)));
      points.push_back(static_cast<float>(yc + rh * std::sin(angle)));
    }
    points.push_back(xc);
    points.push_back(yc);
    FillPolygon(points.data(), static_cast<uint32_t>(a + 2), argb, flags, z);
    lo += M_PI;
  }
  return 0;
}

}  // namespace MovenaGL
