/*
 * Turns polygons and thin lines into per-row 16.16 spans, and flips mask bits for triangles and
 * Bezier outlines. A polygon or line scan first empties the table, then walks the target rows
 * downward, clips each one and hands it to StoreRow, which keeps the row range and pixel count up
 * to date. A scan that returns false therefore leaves an empty table, though its pointer must be
 * valid even then. Rows are limited to both the clip rectangle and the table's own rows. The mask
 * functions share only the rounding helpers and toggle bits, so overlapping shapes cancel in
 * pairs.
 */
#include "common/movenagl/paint/mgl_scan_convert.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace MovenaGL {

namespace {

// 32767 pixels in 16.16. Adding 0xFFFF to it gives 0x7FFFFFFF, which still fits the int32 ends of
// a span row.
constexpr int64_t kEdgeLimit = 0x7FFF0000;

// Rounds to the nearest 16.16 value, halves away from zero, and clamps to kEdgeLimit. The first
// test is negated so that NaN also takes the lower limit and never reaches the integer cast.
int64_t ToFixed(double v) {
  const double scaled = v * 65536.0;
  if (!(scaled > -static_cast<double>(kEdgeLimit))) return -kEdgeLimit;
  if (scaled > static_cast<double>(kEdgeLimit)) return kEdgeLimit;
  // llround without the library call: the fraction left by truncation is exact here.
  const int64_t whole = static_cast<int64_t>(scaled);
  const double fraction = scaled - static_cast<double>(whole);
  return whole + (fraction >= 0.5 ? 1 : (fraction <= -0.5 ? -1 : 0));
}

// ceil as (round(y x 65536) + 0xffff) >> 16, in 64 bits.
int64_t CeilFixed(double y) { return (ToFixed(y) + 0xFFFF) >> 16; }

void ResetTable(MGLSpanTable *table) {
  table->firstRow = 0;
  table->lastRow = -1;
  table->pixelCount = 0;
}

// The row must lie within the table, and rows must come in rising order, since each call moves
// lastRow. A right end on a whole number leaves that pixel out: left 2.5 and right 5.0 count
// pixels 3 and 4. The colours are set to defaults here, so a caller with its own writes them
// afterwards.
void StoreRow(MGLSpanTable *table, int32_t y, int64_t left, int64_t right, bool *any) {
  MGLSpanRow &row = table->rows[y - table->rowBase];
  row.left = static_cast<int32_t>(left);
  row.right = static_cast<int32_t>(right);
  row.leftColor[0] = row.rightColor[0] = 0x00FFFFFF;
  row.leftColor[1] = row.rightColor[1] = 0;
  const int64_t x0 = (left + 0xFFFF) >> 16, x1 = (right - 1) >> 16;
  if (!*any) table->firstRow = y;
  table->lastRow = y;
  *any = true;
  if (x1 >= x0) table->pixelCount += static_cast<int32_t>(x1 - x0 + 1);
}

// Marks the rows between stored rows empty, so painting can walk first ... last.
void ClearRow(MGLSpanTable *table, int32_t y) {
  MGLSpanRow &row = table->rows[y - table->rowBase];
  // RowRange turns these ends into x0 = 1 and x1 = -1, which it reports as empty.
  row.left = 1 << 16;
  row.right = 0;
}

// Colour pairs (base, add) mixed with 8-bit weights: w / 256 of b and the rest of a, per
// blue, green and red byte, one rounding for both parts (equal ends give their own value); the
// alpha bytes of the result are zero.
uint32_t ScanMixColour(uint32_t a, uint32_t b, int64_t w) {
  // The weight runs from 0 to 256, and 256 gives b exactly. Mixing 100 and 200 with weight 64
  // gives (100 x 192 + 200 x 64) >> 8 = 125.
  uint32_t out = 0;
  for (int c = 0; c < 3; ++c) {
    const int64_t ca = (a >> (8 * c)) & 0xFF, cb = (b >> (8 * c)) & 0xFF;
    out |= static_cast<uint32_t>((ca * (256 - w) + cb * w) >> 8) << (8 * c);
  }
  return out;
}

// NaN and negative ratios give 0; a ratio of 1 or more gives the full 256, not 255.
int64_t ScanWeight(double ratio) {
  if (!(ratio > 0)) return 0;
  return ratio >= 1 ? 256 : static_cast<int64_t>(std::floor(ratio * 256.0));
}

// Splits the outline at its topmost vertex into two chains that run down either side, then
// intersects both with each whole y. Either winding works, as left and right are told apart row by
// row.
bool ScanPolygonRows(MGLSpanTable *table, const float *p, uint32_t count, const MGLScanClip &clip,
                     const uint32_t *pairs, bool keepEmptyRows) {
  ResetTable(table);
  if (count < 3 || table->rows == nullptr || p == nullptr) return false;
  for (uint32_t i = 0; i < 2 * count; ++i) {
    if (!std::isfinite(p[i])) return false;
  }
  uint32_t top = 0;
  for (uint32_t i = 1; i < count; ++i) {
    if (p[2 * i + 1] < p[2 * top + 1]) top = i;
  }
  // Kept per thread: building spans allocates nothing once the chains have grown.
  thread_local std::vector<uint32_t> chains[2];
  for (int c = 0; c < 2; ++c) {
    chains[c].clear();
    chains[c].push_back(top);
    for (uint32_t k = 1; k < count; ++k) {
      const uint32_t j = c == 0 ? (top + k) % count : (top + count - k) % count;
      // A chain ends before the first vertex that climbs again. Level vertices stay in it, so flat
      // tops and bottoms are kept as edges without height.
      if (p[2 * j + 1] < p[2 * chains[c].back() + 1]) break;
      chains[c].push_back(j);
    }
  }
  const double topY = p[2 * top + 1];
  auto lastY = [&](int c) { return static_cast<double>(p[2 * chains[c].back() + 1]); };
  if (topY > clip.y1 || (lastY(0) < clip.y0 && lastY(1) < clip.y0)) return false;
  // The first sampled row is the top rounded up: a top at 2.5 starts at row 3, one at exactly 2 at
  // row 2.
  int64_t start = std::max<int64_t>({clip.y0, 0, CeilFixed(topY), table->rowBase});
  const int64_t end = std::min<int64_t>(clip.y1, int64_t{table->rowBase} + table->rowCapacity - 1);
  size_t position[2] = {0, 0};
  bool any = false;
  for (int64_t y = start; y <= end; ++y) {
    int64_t edge[2];
    uint32_t colour[2][2] = {{0x00FFFFFF, 0}, {0x00FFFFFF, 0}};
    for (int c = 0; c < 2; ++c) {
      const std::vector<uint32_t> &chain = chains[c];
      while (position[c] + 1 < chain.size() && p[2 * chain[position[c] + 1] + 1] <= y) ++position[c];
      // One side has reached its last vertex at or above y, so the shape is finished. A bottom
      // edge at exactly y thus leaves row y out, and a polygon sharing that edge below can take
      // it.
      if (position[c] + 1 >= chain.size()) return any;
      const uint32_t a = chain[position[c]], b = chain[position[c] + 1];
      const double ya = p[2 * a + 1], yb = p[2 * b + 1];
      // A nearly level edge uses its upper vertex instead of dividing by a height close to zero.
      const double ratio = yb - ya <= 1e-6 ? 0.0 : (static_cast<double>(y) - ya) / (yb - ya);
      edge[c] = ToFixed(p[2 * a] + ratio * (static_cast<double>(p[2 * b]) - p[2 * a]));
      if (pairs != nullptr) {
        const int64_t w = ScanWeight(ratio);
        colour[c][0] = ScanMixColour(pairs[2 * a], pairs[2 * b], w);
        colour[c][1] = ScanMixColour(pairs[2 * a + 1], pairs[2 * b + 1], w);
      }
    }
    const int leftChain = edge[0] <= edge[1] ? 0 : 1;
    const int64_t left = edge[leftChain], right = edge[1 - leftChain];
    const int64_t firstPixel = (left + 0xFFFF) >> 16;
    const int64_t lastPixel = (right - 1) >> 16;
    const bool outside = lastPixel < clip.x0 || firstPixel > clip.x1;
    // Rows before the first stored one are passed over, but afterwards such a row ends the scan: a
    // convex shape that has left the clip's columns does not come back.
    if (outside || (!keepEmptyRows && lastPixel < firstPixel)) {
      if (any) return true;
      continue;
    }
    // The clipped ends are chosen to survive StoreRow's rounding. With clip.x1 = 9 the right end
    // is 655359, and (655359 - 1) >> 16 is 9 again.
    const int64_t l = firstPixel < clip.x0 ? int64_t{clip.x0} << 16 : left;
    const int64_t r = lastPixel > clip.x1 ? (int64_t{clip.x1} << 16) + 0xFFFF : right;
    if (any) {
      for (int64_t gap = table->lastRow + 1; gap < y; ++gap) ClearRow(table, static_cast<int32_t>(gap));
    }
    StoreRow(table, static_cast<int32_t>(y), l, r, &any);
    if (pairs != nullptr) {
      MGLSpanRow &row = table->rows[y - table->rowBase];
      const uint32_t *lc = colour[leftChain], *rc = colour[1 - leftChain];
      // Measured between the unclipped edges, so clipping does not shift the gradient. For a row
      // from 0 to 10 clipped at x = 5, the new left colour gets weight 128, halfway between the
      // edge colours.
      const double width = static_cast<double>(right - left);
      auto at = [&](int64_t x, int k) {
        if (width <= 0) return lc[k];
        return ScanMixColour(lc[k], rc[k], ScanWeight(static_cast<double>(x - left) / width));
      };
      for (int k = 0; k < 2; ++k) {
        row.leftColor[k] = at(l, k);
        row.rightColor[k] = at(r, k);
      }
    }
  }
  return any;
}

}  // namespace

// In the default rounding mode 1.3 becomes 333 / 256 = 1.30078125, and ties go to the even step.
float mglSubpixelPosition(double v) { return static_cast<float>(std::nearbyint(v * 256.0) / 256.0); }

float mglPixelCentrePosition(float v) { return mglSubpixelPosition(v) - 0.5f; }

// Without colour pairs the rows keep StoreRow's defaults, and an empty row after a stored one ends
// the polygon.
bool mglScanPolygon(MGLSpanTable *table, const float *p, uint32_t count, const MGLScanClip &clip) {
  return ScanPolygonRows(table, p, count, clip, nullptr, false);
}

bool mglScanPolygon(MGLSpanTable *table, const float *points, uint32_t count, const MGLScanClip &clip,
                    const uint32_t *colourPairs, bool keepEmptyRows) {
  return ScanPolygonRows(table, points, count, clip, colourPairs, keepEmptyRows);
}

// Unlike the polygon scan, this takes the pixels that the line passes through, found by floor,
// instead of samples at whole coordinates. A line within one pixel row is stored directly; others
// are followed row by row from their upper end.
bool mglScanThinLine(MGLSpanTable *table, float xs, float ys, float xe, float ye,
                     const MGLScanClip &clip, uint32_t skip) {
  ResetTable(table);
  if (table->rows == nullptr) return false;
  if (!std::isfinite(xs) || !std::isfinite(ys) || !std::isfinite(xe) || !std::isfinite(ye)) return false;
  const int64_t lowRow = std::max<int64_t>(clip.y0, table->rowBase);
  const int64_t highRow = std::min<int64_t>(clip.y1, int64_t{table->rowBase} + table->rowCapacity - 1);
  bool any = false;
  const double fs = std::floor(static_cast<double>(ys)), fe = std::floor(static_cast<double>(ye));
  if (fs == fe) {
    const double y = fs;
    const double small = std::min(xs, xe), large = std::max(xs, xe);
    if (y < lowRow || y > highRow || std::floor(large) < clip.x0 || std::floor(small) > clip.x1) return false;
    const bool startLeft = xs <= xe;
    int64_t left = std::max<int64_t>(clip.x0, static_cast<int64_t>(std::floor(small)));
    int64_t right = std::min<int64_t>(clip.x1, static_cast<int64_t>(std::floor(large)));
    // The skip bits name start and end, not left and right, so the direction decides which side
    // shrinks. From 2.5 to 5.2 with skip 2, pixels 2 to 4 remain.
    if (((skip & 1) != 0 && startLeft) || ((skip & 2) != 0 && !startLeft)) ++left;
    if (((skip & 1) != 0 && !startLeft) || ((skip & 2) != 0 && startLeft)) --right;
    if (right < left) return false;
    StoreRow(table, static_cast<int32_t>(y), left << 16, (right << 16) + 0xFFFF, &any);
    return true;
  }
  // The ends lie in different rows here, so By - Ty is above zero and the slope's division is
  // sound. The skip bits are swapped along with the ends.
  const bool startIsTop = ys < ye;
  const double Tx = startIsTop ? xs : xe, Ty = startIsTop ? ys : ye;
  const double Bx = startIsTop ? xe : xs, By = startIsTop ? ye : ys;
  const bool dropTop = (skip & (startIsTop ? 1u : 2u)) != 0;
  const bool dropBottom = (skip & (startIsTop ? 2u : 1u)) != 0;
  auto fixed = [](double v) {
    return static_cast<int64_t>(std::clamp<double>(std::llround(v * 65536.0), -2147483647.0, 2147483647.0));
  };
  const double slopeValue = (Bx - Tx) * 65536.0 / (By - Ty);
  // Rounded to the nearest, as the end points are.
  const int64_t slope = std::llround(std::clamp(slopeValue, -4e12, 4e12));
  const int64_t sign = slope < 0 ? -1 : 1;
  const int64_t tx = fixed(Tx), ty = fixed(Ty), bx = fixed(Bx), by = fixed(By);
  const int64_t topRow = static_cast<int64_t>(std::floor(Ty)), bottomRow = static_cast<int64_t>(std::floor(By));
  const int64_t first = std::max(topRow, lowRow), last = std::min(bottomRow, highRow);
  // Far steep or flat lines need the products in 128 bits; positions stay within +-2^40.
  auto along = [slope](int64_t distance) {
    const __int128 product = (static_cast<__int128>(distance) * slope) >> 16;
    return static_cast<int64_t>(std::clamp<__int128>(product, -(__int128{1} << 40), __int128{1} << 40));
  };
  // Each row runs from where the line enters it to one unit short of where it enters the next.
  // From (0, 0.5) to (4, 2.5), the rows get pixels 0, then 1 to 2, then 3 to 4.
  for (int64_t y = first; y <= last; ++y) {
    const int64_t rowTop = y * 65536, next = (y + 1) * 65536;
    const int64_t xn = tx + along(next - ty);
    int64_t entry = rowTop < ty ? tx : tx + along(rowTop - ty);
    int64_t exit = by < next ? bx : xn - sign;
    if (y == topRow && dropTop) {
      entry = tx + sign;
      // The line leaves this row within the start point's own pixel, so nothing remains once that
      // is dropped.
      if (((xn - sign) >> 16) == (tx >> 16)) continue;
    }
    if (y == bottomRow && dropBottom) {
      // The line enters the last row already in the end point's pixel, so there is nothing more to
      // store.
      if ((entry >> 16) == (bx >> 16)) break;
      exit = bx - sign;
    }
    int64_t left = std::min(entry, exit), right = std::max(entry, exit);
    if ((left >> 16) > clip.x1 || (right >> 16) < clip.x0) continue;
    if (left < (int64_t{clip.x0} << 16)) left = int64_t{clip.x0} << 16;
    if (right > (int64_t{clip.x1} << 16) + 0xFFFE) right = (int64_t{clip.x1} << 16) + 0xFFFE;
    // StoreRow rounds the left end up, which would empty a span inside one pixel: 3.25 to 3.75
    // would give first pixel 4 and last pixel 3. Starting at 3.0 keeps pixel 3.
    if ((left >> 16) == (right >> 16)) left &= ~int64_t{0xFFFF};
    // Keeps the pixel of a right end on a whole number, which StoreRow's right - 1 would otherwise
    // drop.
    right |= 1;
    if (any) {
      for (int64_t gap = table->lastRow + 1; gap < y; ++gap) ClearRow(table, static_cast<int32_t>(gap));
    }
    StoreRow(table, static_cast<int32_t>(y), left, right, &any);
  }
  return any;
}

// Flips the triangle's pixels in two parts, split at the middle vertex, with the long edge
// bounding both. The result says whether a bit was toggled, not whether one is left set.
bool mglFillMaskTriangle(const MGLBitMask &mask, const float v[6]) {
  // Must come before the sort, as NaN would break the ordering that std::sort relies on.
  for (int i = 0; i < 6; ++i) {
    if (!std::isfinite(v[i])) return false;
  }
  int order[3] = {0, 1, 2};
  std::sort(order, order + 3, [v](int a, int b) { return v[2 * a + 1] < v[2 * b + 1]; });
  const double ax = v[2 * order[0]], ay = v[2 * order[0] + 1];
  const double bx = v[2 * order[1]], by = v[2 * order[1] + 1];
  const double cx = v[2 * order[2]], cy = v[2 * order[2] + 1];
  auto at = [](double x0, double y0, double x1, double y1, double y) {
    return y1 - y0 <= 1e-9 ? x0 : x0 + (y - y0) * (x1 - x0) / (y1 - y0);
  };
  bool flipped = false;
  const int64_t rows[3] = {CeilFixed(ay), CeilFixed(by), CeilFixed(cy)};
  for (int part = 0; part < 2; ++part) {
    const int64_t from = std::max<int64_t>(rows[part], 0);
    const int64_t to = std::min<int64_t>(rows[part + 1], mask.height);
    for (int64_t y = from; y < to; ++y) {
      const double longEdge = at(ax, ay, cx, cy, static_cast<double>(y));
      const double shortEdge = part == 0 ? at(ax, ay, bx, by, static_cast<double>(y))
                                         : at(bx, by, cx, cy, static_cast<double>(y));
      const int64_t e0 = ToFixed(longEdge), e1 = ToFixed(shortEdge);
      if (e0 == e1) continue;
      // Both ends round up and r itself is left out, so triangles sharing an edge divide its
      // pixels without flipping one twice.
      const int64_t l = std::max<int64_t>((std::min(e0, e1) + 0xFFFF) >> 16, 0);
      const int64_t r = std::min<int64_t>((std::max(e0, e1) + 0xFFFF) >> 16, mask.width);
      uint8_t *row = mask.bits + y * mask.pitch;
      for (int64_t x = l; x < r; ++x) {
        row[x >> 3] ^= static_cast<uint8_t>(0x80 >> (x & 7));
        flipped = true;
      }
    }
  }
  return flipped;
}

// Flips a fan of triangles over the segment end points, then the area between each curve and its
// chord. The toggles combine into an even-odd fill, closed by a straight line back to the first
// point.
bool mglFillMaskBezierPath(const MGLBitMask &mask, const float *p, uint32_t count) {
  if (count < 4) return false;
  // Neighbouring segments share an end point, so 7 points make two. Points that do not complete a
  // segment are ignored: 9 points also make two.
  const uint32_t segments = std::max<uint32_t>((count - 1) / 3, 1);
  bool flipped = false;
  auto triangle = [&](double x0, double y0, double x1, double y1, double x2, double y2) {
    const float v[6] = {static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1),
                        static_cast<float>(y1), static_cast<float>(x2), static_cast<float>(y2)};
    flipped |= mglFillMaskTriangle(mask, v);
  };
  // A single segment has no inner polygon, only the area between curve and chord.
  if (count - 1 > 5) {
    for (uint32_t k = 1; k <= std::max<uint32_t>(1, segments - 1); ++k) {
      triangle(p[0], p[1], p[6 * k], p[6 * k + 1], p[6 * k + 6], p[6 * k + 7]);
    }
  }
  for (uint32_t s = 0; s < segments; ++s) {
    const float *c = p + 6 * s;
    double length = 0;
    for (int i = 0; i < 3; ++i) length += std::hypot(c[2 * i + 2] - c[2 * i], c[2 * i + 3] - c[2 * i + 1]);
    if (!std::isfinite(length)) continue;
    // The step count grows with the square root of the control polygon's length: 100 pixels give
    // 11 steps. Segments shorter than one pixel add nothing.
    const double root = std::floor(std::sqrt(length));
    if (root == 0) continue;
    const int steps = static_cast<int>(std::min(root + 1, 255.0));
    auto point = [c](double t, double *x, double *y) {
      const double u = 1 - t;
      *x = u * u * u * c[0] + 3 * t * u * u * c[2] + 3 * t * t * u * c[4] + t * t * t * c[6];
      *y = u * u * u * c[1] + 3 * t * u * u * c[3] + 3 * t * t * u * c[5] + t * t * t * c[7];
    };
    double px, py;
    point(1.0 / steps, &px, &py);
    // Starts at the second point because each triangle needs two curve points besides c[0]. The
    // last one has t = 1 and lands exactly on the segment's end, where the fan above has its
    // corner.
    for (int k = 2; k <= steps; ++k) {
      double qx, qy;
      point(static_cast<double>(k) / steps, &qx, &qy);
      triangle(c[0], c[1], px, py, qx, qy);
      px = qx;
      py = qy;
    }
  }
  return flipped;
}

}  // namespace MovenaGL
