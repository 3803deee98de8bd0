// Scan conversion for the software painter: convex (y-monotone) polygons and thin lines into
// a span table, and the even-odd 1-bit mask rasteriser of the shape builders.
#pragma once

#include <cstdint>

namespace MovenaGL {

struct MGLSpanRow {
  int32_t left;   // 16.16; the row covers ceil(left) ... floor(right - 1/65536)
  int32_t right;  // 16.16
  uint32_t leftColor[2];
  uint32_t rightColor[2];
};
static_assert(sizeof(MGLSpanRow) == 24);

// One record per target row of the view port (row index = y - rowBase).
struct MGLSpanTable {
  int32_t firstRow;
  int32_t lastRow;
  int32_t pixelCount;
  int32_t reserved;
  MGLSpanRow *rows;
  int32_t rowBase;
  uint32_t rowCapacity;

  // Pixel range of row y; false when it is empty.
  bool RowRange(int32_t y, int32_t *x0, int32_t *x1) const {
    const MGLSpanRow &row = rows[y - rowBase];
    *x0 = static_cast<int32_t>((int64_t{row.left} + 0xFFFF) >> 16);
    *x1 = static_cast<int32_t>((int64_t{row.right} - 1) >> 16);
    return *x1 >= *x0;
  }
};

// Clip rectangle in inclusive pixel coordinates.
struct MGLScanClip {
  int32_t x0, y0, x1, y1;
};

// A position snapped to 1/256 of a pixel, the precision OpenGL rasterisers hold vertices in, so
// that samples next to an edge fall on the same side as there.
float mglSubpixelPosition(double v);
// A target position made ready for the scan, which samples whole numbers: snapped and moved half
// a pixel back, so that pixel (x, y) is decided at its centre (x + 0.5, y + 0.5) as OpenGL does.
float mglPixelCentrePosition(float v);

// Points are (x, y) float pairs; false when no row was stored.
bool mglScanPolygon(MGLSpanTable *table, const float *points, uint32_t count, const MGLScanClip &clip);
// The 3D rasteriser's form: colourPairs (two u32 per vertex, base and add; null for none) are
// interpolated with 8-bit weights along the edges into each row's end colours, and re-interpolated
// where a row is clipped. Rows are sampled at whole y and pixels at whole x, a sample on a left or
// top edge inside and one on a right or bottom edge outside (callers sampling pixel centres pass
// points moved by half a pixel). With keepEmptyRows a row without a sample between rows with
// samples (a thin sliver) is stored empty instead of ending the polygon.
bool mglScanPolygon(MGLSpanTable *table, const float *points, uint32_t count, const MGLScanClip &clip,
                    const uint32_t *colourPairs, bool keepEmptyRows);
// skip bit 0 drops the start point's pixel, bit 1 the end point's.
bool mglScanThinLine(MGLSpanTable *table, float xs, float ys, float xe, float ye,
                     const MGLScanClip &clip, uint32_t skip);

// A locked 1-bit buffer: bit 7 of each byte is its leftmost pixel.
struct MGLBitMask {
  uint8_t *bits;
  int32_t width, height;
  int32_t pitch;
};
bool mglFillMaskTriangle(const MGLBitMask &mask, const float vertices[6]);
bool mglFillMaskBezierPath(const MGLBitMask &mask, const float *points, uint32_t count);

}  // namespace MovenaGL
