/*
 * Finds the grid point nearest to the target by a full scan, then tests the cells that touch it.
 * Each cell is split along its P00 to P11 diagonal into two triangles, and the first one that
 * contains the point supplies the answer.
 */
#include "system/platform/map_point_to_grid.h"

#include <cmath>

namespace SSystem {

namespace {

inline float Cross(float ux, float uy, float vx, float vy) { return ux * vy - uy * vx; }

// 1 / d, or d itself when it is too small to divide by.
inline float Reciprocal(float d) { return std::fabs(d) <= 1e-8f ? d : 1.0f / d; }

bool TryCell(const SGridPoint *grid, int32_t columns, int32_t x, int32_t y, SGridPoint q,
             SGridPoint *result) {
  const int32_t stride = columns + 1;
  const SGridPoint p00 = grid[y * stride + x];
  const SGridPoint p01 = grid[(y + 1) * stride + x];
  const SGridPoint p11 = grid[(y + 1) * stride + x + 1];
  const SGridPoint p10 = grid[y * stride + x + 1];
  const float qx = q.x - p00.x, qy = q.y - p00.y;

  // Triangle P00, P01, P11.
  float r = Reciprocal(Cross(p11.x - p00.x, p11.y - p00.y, p01.x - p00.x, p01.y - p00.y));
  // a runs along the columns and b along the rows. In an undistorted unit cell the offset (0.25,
  // 0.75) gives a = 0.25 and b = 0.75, which passes a <= b; (0.75, 0.25) fails here and falls to
  // the second triangle.
  float a = Cross(qx, qy, p01.x - p00.x, p01.y - p00.y) * r;
  float b = Cross(qx, qy, p01.x - p11.x, p01.y - p11.y) * r;
  if (0 <= a && a <= b && b <= 1) {
    *result = {static_cast<float>(x) + a, static_cast<float>(y) + b};
    return true;
  }
  // Triangle P00, P11, P10.
  r = Reciprocal(Cross(p11.x - p00.x, p11.y - p00.y, p10.x - p00.x, p10.y - p00.y));
  a = Cross(qx, qy, p10.x - p11.x, p10.y - p11.y) * r;
  b = Cross(qx, qy, p10.x - p00.x, p10.y - p00.y) * r;
  if (0 <= b && b <= a && a <= 1) {
    *result = {static_cast<float>(x) + a, static_cast<float>(y) + b};
    return true;
  }
  return false;
}

}  // namespace

bool MapPointToGrid(const SGridPoint *grid, int32_t columns, int32_t rows, SGridPoint *result,
                    SGridPoint point) {
  if (grid == nullptr || result == nullptr || columns < 1 || rows < 1) return false;
  const int64_t points = static_cast<int64_t>(columns + 1) * (rows + 1);
  int64_t nearest = 0;
  float best = 0;
  for (int64_t i = 0; i < points; ++i) {
    const float dx = grid[i].x - point.x, dy = grid[i].y - point.y;
    const float distance = dx * dx + dy * dy;
    // The first point seeds the minimum; on a tie the earlier point stays.
    if (i == 0 || distance < best) {
      best = distance;
      nearest = i;
    }
  }
  const int32_t c = static_cast<int32_t>(nearest % (columns + 1));
  const int32_t r = static_cast<int32_t>(nearest / (columns + 1));
  // At most four cells share the nearest point. With 3 columns, index 6 is c = 2, r = 1, so
  // columns 1 and 2 are tried in rows 0 and 1; those outside the lattice are skipped.
  for (int32_t y = r - 1; y <= r; ++y) {
    if (y < 0 || y > rows - 1) continue;
    if (c > 0 && TryCell(grid, columns, c - 1, y, point, result)) return true;
    if (c < columns && TryCell(grid, columns, c, y, point, result)) return true;
  }
  return false;
}

}  // namespace SSystem

