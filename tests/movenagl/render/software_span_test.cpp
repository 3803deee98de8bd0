/*
 * Scans small triangles into a table of per-row spans and compares edges and edge colours with
 * values worked out by hand, then checks the refusal of vertices that are not finite and the
 * texture axes derived from two edges. SpanColourTable supplies the row storage, mglScanPolygon
 * fills it, and the tests read rows back by their y. Edges are 16.16 fixed point; colours are
 * packed 8-bit channels blended with a weight out of 256.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "common/movenagl/paint/mgl_scan_convert.h"
#include "common/movenagl/render/geometry/mgl_vertex_geometry.h"

namespace {

using MovenaGL::MGLScanClip;
using MovenaGL::MGLSpanRow;
using MovenaGL::MGLSpanTable;

// Owns the rows that the table points into, so the vector must not be resized while the table is
// in use.
struct SpanColourTable {
  std::vector<MGLSpanRow> rows;
  MGLSpanTable table{};
  explicit SpanColourTable(int32_t height) : rows(height) {
    table.rows = rows.data();
    table.rowCapacity = static_cast<uint32_t>(height);
  }
  const MGLSpanRow &Row(int32_t y) const { return rows[y]; }
};

TEST(PolygonSpanColours, PairsFollowTheEdgesWithEightBitWeights) {
  SpanColourTable t(16);
  // A right triangle: the left edge runs from black to white add colours, the right one stays black.
  const float points[6] = {0, 0, 8, 0, 0, 8};
  const uint32_t pairs[6] = {0x00FFFFFF, 0, 0x00FFFFFF, 0, 0x00FFFFFF, 0x00FFFFFF};
  ASSERT_TRUE(mglScanPolygon(&t.table, points, 3, MGLScanClip{0, 0, 15, 15}, pairs, true));
  EXPECT_EQ(t.table.firstRow, 0);
  EXPECT_EQ(t.table.lastRow, 7) << "the bottom vertex's line is not produced";
  EXPECT_EQ(t.Row(0).leftColor[1], 0u);
  // Row 4 is 4 / 8 down the left edge, a weight of 128: 32640 >> 8 = 127, which is 0x7F.
  EXPECT_EQ(t.Row(4).leftColor[1], 0x007F7F7Fu) << "halfway: (255 x 128) >> 8";
  EXPECT_EQ(t.Row(4).leftColor[0], 0x00FFFFFFu) << "equal ends keep their value";
  EXPECT_EQ(t.Row(4).left, 0);
  EXPECT_EQ(t.Row(4).right, 4 << 16) << "the right edge as 16.16, not shortened";
  // Clipped on the left at x = 2: the row's colours are taken again at the clip.
  SpanColourTable c(16);
  const float wide[6] = {0, 0, 8, 0, 0, 8};
  const uint32_t ramp[6] = {0, 0, 0, 0x00FFFFFF, 0, 0};
  ASSERT_TRUE(mglScanPolygon(&c.table, wide, 3, MGLScanClip{2, 0, 15, 15}, ramp, true));
  EXPECT_EQ(c.Row(0).left, 2 << 16);
  EXPECT_EQ(c.Row(0).leftColor[1], 0x003F3F3Fu) << "2 / 8 of the way to white: (255 x 64) >> 8";
  EXPECT_EQ(c.Row(0).rightColor[1], 0x00FFFFFFu);
}

TEST(PolygonSpanColours, VerticesThatAreNotFiniteAreRefused) {
  SpanColourTable t(16);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const float bad[3][6] = {{0, 0, nan, 0, 0, 8}, {0, 0, 8, 0, 0, inf}, {0, -inf, 8, 0, 0, 8}};
  for (const auto &points : bad) {
    EXPECT_FALSE(mglScanPolygon(&t.table, points, 3, MGLScanClip{0, 0, 15, 15}, nullptr, true));
    EXPECT_FALSE(mglScanPolygon(&t.table, points, 3, MGLScanClip{0, 0, 15, 15}));
  }
  // Huge but finite vertices are limited to +-0x7FFF0000 in 16.16 and stay inside the clip.
  const float huge[6] = {-1e30f, 0, 1e30f, 0, 0, 8};
  ASSERT_TRUE(mglScanPolygon(&t.table, huge, 3, MGLScanClip{0, 0, 15, 15}, nullptr, true));
  EXPECT_EQ(t.Row(0).left, 0);
  // Pixel 15 still belongs to the clip, so the edge stops 1/65536 short of 16.0.
  EXPECT_EQ(t.Row(0).right, (15 << 16) + 0xFFFF) << "the clip's last pixel, its right edge left out";
}

TEST(PolygonSpanColours, TextureAxes) {
  struct AxesRow {
    const char *name;
    float e1[3], e2[3];
    float du1, dv1, du2, dv2;
    float u[3], v[3];
  } rows[] = {
      {"axis aligned", {4, 0, 0}, {0, 2, 0}, 2, 0, 0, 1, {2, 0, 0}, {0, 2, 0}},
      {"swapped", {0, 2, 0}, {4, 0, 0}, 0, 1, 2, 0, {2, 0, 0}, {0, 2, 0}},
      {"degenerate", {4, 0, 0}, {8, 0, 0}, 1, 1, 2, 2, {0, 0, 0}, {0, 0, 0}},
  };
  for (const AxesRow &row : rows) {
    float u[3], v[3];
    // The expected axes follow from d = du1 x dv2 - du2 x dv1. The aligned row has d = 2 and u = 4
    // x 1 / 2 = 2; the swapped row has d = -2 and the same axes; the degenerate row has d = 1 x 2
    // - 2 x 1 = 0 and must give zeros instead of dividing.
    MovenaGL::mglCalculateTextureAxes(u, v, row.e1, row.e2, row.du1, row.dv1, row.du2, row.dv2);
    for (int k = 0; k < 3; ++k) {
      EXPECT_FLOAT_EQ(u[k], row.u[k]) << row.name;
      EXPECT_FLOAT_EQ(v[k], row.v[k]) << row.name;
    }
  }
}

}  // namespace
