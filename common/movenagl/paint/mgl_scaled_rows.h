// Smooth sampling of a source that is only scaled and moved (no rotation, no shear). Every
// target column then reads the same two source columns with the same weight on every row,
// and every target row the same two source rows along its span. The columns' taps are worked
// out once per draw; a source row's pass across (its value at each target column) is kept
// per worker and read again by the following target rows that lie between the same source
// rows, so an enlarged source is passed across about once per source row instead of twice
// per target row. The pixels are SampleBilinear's: across each row with truncating weights,
// then down.
#pragma once

#include <cstdint>

namespace MovenaGL {

struct MGLPaintState;

// The taps of eight neighbouring target columns.
struct MGLScaledGroup {
  int32_t left[8], right[8];  // source columns (the edge pixels repeat)
  // The taps' places among the eight source pixels from `window` on; -1: they lie further apart.
  int32_t windowLeft[8], windowRight[8];
  // Each column's right-tap weight (0 ... 255) in four 16-bit lanes, columns in the order
  // 0, 1, 4, 5, 2, 3, 6, 7 (the wide pass's unpacked halves; the narrow one reads pairs of it).
  uint64_t weight[8];
  int32_t window;
};

// The taps of the target columns firstColumn ... firstColumn + 8 x groupCount - 1.
struct MGLScaledColumns {
  int32_t firstColumn = 0;
  uint32_t groupCount = 0;
  MGLScaledGroup *groups = nullptr;
  uint32_t capacity = 0;  // groups

  MGLScaledColumns() = default;
  MGLScaledColumns(const MGLScaledColumns &) = delete;
  MGLScaledColumns &operator=(const MGLScaledColumns &) = delete;
  ~MGLScaledColumns();
  // The columns first ... first + count - 1 (count > 0) at the 16.16 source positions
  // u(x) = step x + offset, in a source row `sourceWidth` (> 0) pixels wide. False when the
  // memory cannot be had.
  bool Build(int32_t first, uint32_t count, int64_t step, int64_t offset, int32_t sourceWidth);
};

// One worker's two kept passes: each holds the values of one source row at the columns of
// groups firstGroup ... endGroup - 1 (entry k for column firstColumn + k).
struct MGLScaledRowCache {
  uint32_t *values[2] = {nullptr, nullptr};
  uint32_t capacity = 0;  // entries of each
  int64_t row[2] = {-1, -1};
  uint32_t firstGroup[2] = {0, 0}, endGroup[2] = {0, 0};
  void Forget() { row[0] = row[1] = -1; }
};

namespace PaintSpans {

// The span x ... x + n - 1 of target row y, which lies within the columns of
// state.scaledColumns; the same pixels as SampleBilinear.
void SampleScaled(const MGLPaintState &state, MGLScaledRowCache &cache, uint32_t *out, int32_t x, int32_t y,
                  uint32_t n);
// That span laid straight over the target row d as PremultipliedOver lays it.
void SampleScaledOver(const MGLPaintState &state, MGLScaledRowCache &cache, uint32_t *d, int32_t x, int32_t y,
                      uint32_t n);

// One source row's values at the columns of `count` groups (8 x count entries out).
void ScaledRowAcrossSSE2(const uint8_t *row, const MGLScaledGroup *groups, uint32_t count, uint32_t *out);
void ScaledRowAcrossAVX2(const uint8_t *row, const MGLScaledGroup *groups, uint32_t count, uint32_t *out);
// Down between two passes with the lower row's weight (0 ... 255): the SSE2 form does all n,
// the AVX2 form eight a step and returns how many.
void ScaledRowsDownSSE2(const uint32_t *top, const uint32_t *bottom, uint32_t rowWeight, uint32_t *out, uint32_t n);
uint32_t ScaledRowsDownAVX2(const uint32_t *top, const uint32_t *bottom, uint32_t rowWeight, uint32_t *out, uint32_t n);
// Down and over the target d in one step, as ScaledRowsDown and then PremultipliedOver.
void ScaledRowsDownOverSSE2(const uint32_t *top, const uint32_t *bottom, uint32_t rowWeight, uint32_t *d, uint32_t n);
uint32_t ScaledRowsDownOverAVX2(const uint32_t *top, const uint32_t *bottom, uint32_t rowWeight, uint32_t *d, uint32_t n);

}  // namespace PaintSpans

}  // namespace MovenaGL
