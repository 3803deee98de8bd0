/*
 * Checks the scan conversion of polygons and thin lines into one column range per row, and of
 * triangles and Bezier paths into a one-bit mask. A span scan replaces what the table held, so one
 * Table serves several scans. Mask fills instead toggle bits in the caller's bytes and build on
 * each other, and the finished mask is then reduced to 8-bit coverage.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "common/movenagl/paint/mgl_scan_convert.h"
#include "common/movenagl/pixel/mgl_pixel_convert.h"
#include "common/movenagl/pixel/mgl_pixel_kernels.h"

namespace {

using namespace MovenaGL;

// Owns the rows that the span table points to. Pass it by reference: a copy's table would still
// point into the first object's vector.
struct Table {
  std::vector<MGLSpanRow> rows;
  MGLSpanTable table{};
  explicit Table(int32_t height) : rows(height) {
    table.rows = rows.data();
    table.rowBase = 0;
    table.rowCapacity = static_cast<uint32_t>(height);
  }
  // Bounds are inclusive and the first entry belongs to firstRow, not row 0. A row without pixels
  // inside the range shows as {-1, -1}.
  std::vector<std::pair<int32_t, int32_t>> Ranges() {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (int32_t y = table.firstRow; y <= table.lastRow; ++y) {
      int32_t a, b;
      out.push_back(table.RowRange(y, &a, &b) ? std::make_pair(a, b) : std::make_pair(-1, -1));
    }
    return out;
  }
};

TEST(ScanConversion, PolygonsFollowTheTopLeftRule) {
  Table t(16);
  const MGLScanClip clip{0, 0, 15, 15};
  // Edges at 1 are included and edges at 3 are not, which leaves columns and rows 1 to 2, four
  // pixels.
  const float square[8] = {1, 1, 3, 1, 3, 3, 1, 3};
  ASSERT_TRUE(mglScanPolygon(&t.table, square, 4, clip));
  EXPECT_EQ(t.table.firstRow, 1);
  EXPECT_EQ(t.Ranges(), (std::vector<std::pair<int32_t, int32_t>>{{1, 2}, {1, 2}}));
  EXPECT_EQ(t.table.pixelCount, 4);
  const float clipped[8] = {-10, -10, 30, -10, 30, 30, -10, 30};
  ASSERT_TRUE(mglScanPolygon(&t.table, clipped, 4, MGLScanClip{2, 3, 5, 4}));
  EXPECT_EQ(t.Ranges(), (std::vector<std::pair<int32_t, int32_t>>{{2, 5}, {2, 5}}));
  // Lies wholly right of the clip's last column, 15, so the scan reports false for no pixels.
  const float outside[6] = {20, 0, 30, 0, 25, 5};
  EXPECT_FALSE(mglScanPolygon(&t.table, outside, 3, clip));
}

TEST(ScanConversion, ThinLinesSkipTheirMarkedEnds) {
  Table t(16);
  const MGLScanClip clip{0, 0, 15, 15};
  ASSERT_TRUE(mglScanThinLine(&t.table, 1.5f, 2.5f, 5.5f, 2.5f, clip, 0));
  EXPECT_EQ(t.Ranges(), (std::vector<std::pair<int32_t, int32_t>>{{1, 5}}));
  // Flag 1 drops the first point's pixel and flag 2 the last one's, so joined lines need not paint
  // a shared point twice.
  ASSERT_TRUE(mglScanThinLine(&t.table, 1.5f, 2.5f, 5.5f, 2.5f, clip, 1));
  EXPECT_EQ(t.Ranges(), (std::vector<std::pair<int32_t, int32_t>>{{2, 5}}));
  ASSERT_TRUE(mglScanThinLine(&t.table, 2.5f, 1.5f, 2.5f, 4.5f, clip, 2));
  EXPECT_EQ(t.Ranges(), (std::vector<std::pair<int32_t, int32_t>>{{2, 2}, {2, 2}, {2, 2}}));
  // Both ends fall in one pixel, and skipping it leaves nothing to paint.
  EXPECT_FALSE(mglScanThinLine(&t.table, 1.5f, 2.5f, 1.5f, 2.5f, clip, 1));
  // The slope in 16.16 is rounded: 2/3 pixel a row is 43691, so the third row ends at x = 2
  // (cut to 43690 it would end in column 1).
  ASSERT_TRUE(mglScanThinLine(&t.table, 0.0f, 0.0f, 2.0f, 3.0f, clip, 0));
  EXPECT_EQ(t.Ranges(), (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {1, 1}, {2, 2}, {2, 2}}));
}

TEST(ScanConversion, MaskTrianglesToggleIntoEvenOddCoverage) {
  std::vector<uint8_t> bits(2 * 16, 0);
  const MGLBitMask mask{bits.data(), 16, 16, 2};
  // A fan over a square: two triangles give the whole square once.
  const float a[6] = {0, 0, 8, 0, 8, 8};
  // Shares the diagonal with the first triangle. A pixel claimed by both would toggle twice and
  // leave a hole.
  const float b[6] = {0, 0, 8, 8, 0, 8};
  EXPECT_TRUE(mglFillMaskTriangle(mask, a));
  EXPECT_TRUE(mglFillMaskTriangle(mask, b));
  for (int y = 0; y < 8; ++y) {
    EXPECT_EQ(bits[2 * y], 0xFF) << y;
    EXPECT_EQ(bits[2 * y + 1], 0) << y;
  }
  EXPECT_TRUE(mglFillMaskTriangle(mask, a));  // applied twice: gone again
  // Row 0 of the square belongs entirely to triangle a, so the second toggle clears the whole
  // byte.
  EXPECT_EQ(bits[0], 0x00);
  const float nan[6] = {0, 0, 8, 0, 8, __builtin_nanf("")};
  EXPECT_FALSE(mglFillMaskTriangle(mask, nan));

  std::vector<uint8_t> curve(8 * 64, 0);
  const MGLBitMask path{curve.data(), 64, 64, 8};
  // Seven points: a start and two cubic segments of three points each, the last returning to the
  // start. The curve spans x = 11 to 53.
  const float circleish[14] = {32, 4, 60, 4, 60, 60, 32, 60, 4, 60, 4, 4, 32, 4};
  EXPECT_TRUE(mglFillMaskBezierPath(path, circleish, 7));
  MGLImageBufferInfo bitsInfo{formatGray, 1, 64, 64, 0, 0, 0, 1, 8, 0};
  MGLImageMemory source = mglMakeImageBuffer(bitsInfo, curve.data());
  std::vector<uint8_t> coverage(64, 0);
  MGLImageBufferInfo coverInfo{formatGray, 8, 8, 8, 0, 0, 0, 1, 8, 0};
  MGLImageMemory destination = mglMakeImageBuffer(coverInfo, coverage.data());
  ASSERT_EQ(mglMakeCoverageImageBuffer(&destination, &source), 0);
  // Each coverage byte stands for 8 by 8 mask bits; this one covers bits 32 to 39 both ways, all
  // inside the curve.
  EXPECT_EQ(coverage[4 * 8 + 4], 255) << "the middle of the shape is inside";
  EXPECT_EQ(coverage[0], 0) << "the corner is outside";
}

}  // namespace
