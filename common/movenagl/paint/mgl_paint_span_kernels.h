// The per-scan-line stages of the software painter: generators that produce source pixels,
// apply stages that change them, and blend stages that combine them with the target.
#pragma once

#include <cstdint>

#include "common/movenagl/pixel/mgl_pixel_convert.h"

namespace MovenaGL {

struct MGLPaintState;
struct MGLScaledColumns;

// n source pixels for target pixels x ... x + n - 1 of row y; raw is scratch for gathering.
using MGLSpanGenerator = void (*)(const MGLPaintState &state, uint32_t *out, uint8_t *raw,
                                  int32_t x, int32_t y, uint32_t n);
using MGLSpanApply = void (*)(const MGLPaintState &state, uint32_t *p, uint32_t n);
using MGLSpanBlend = void (*)(const MGLPaintState &state, uint32_t *d, const uint32_t *p, float *z,
                              uint32_t n);

// Everything a stage reads; fixed while the rows of one operation are painted.
struct MGLPaintState {
  int32_t transparency;  // combined, 0 ... 256
  float zOrder;
  uint32_t colour;       // the colour parameter of the apply modes
  uint8_t opacity[256];      // i x (256 - t) >> 8
  uint8_t transparent[256];  // i x t >> 8
  uint32_t palette[256];
  // Gradation: 0 solid, 1 linear, 2 ringed.
  uint32_t gradationKind;
  uint32_t solid;
  const uint32_t *stops;
  uint32_t stopCount;
  float originX, originY, stepX, stepY, ringStart;
  // Sampled source: the clipped source rectangle.
  const uint8_t *source;
  int64_t sourcePitchLine;
  int32_t sourcePitchPixel, sourceBytes, sourceWidth, sourceHeight;
  bool sourceBlockCompressed;
  bool smooth;
  int32_t i11, i21, i12, i22, tx, ty;  // 16.16 inverse transform
  // Set when the smooth source is only scaled: its column taps (mgl_scaled_rows.h).
  const MGLScaledColumns *scaledColumns;
  // Stages.
  MGLSpanGenerator generator;
  MGLPixelRowKernel sourceConverter;
  MGLPixelRowKernel fixup;
  MGLPixelRowKernel destinationReader;
  MGLPixelRowKernel writeBack;
  bool zReadCopy;
  MGLSpanApply apply1, apply2;
  MGLSpanBlend blend, blend2;
};

namespace PaintSpans {

void Solid(const MGLPaintState &, uint32_t *, uint8_t *, int32_t, int32_t, uint32_t);
void Linear(const MGLPaintState &, uint32_t *, uint8_t *, int32_t, int32_t, uint32_t);
void Ringed(const MGLPaintState &, uint32_t *, uint8_t *, int32_t, int32_t, uint32_t);
void SampleNearest(const MGLPaintState &, uint32_t *, uint8_t *, int32_t, int32_t, uint32_t);
void SampleBilinear(const MGLPaintState &, uint32_t *, uint8_t *, int32_t, int32_t, uint32_t);
void SampleBlockCompressed(const MGLPaintState &, uint32_t *, uint8_t *, int32_t, int32_t, uint32_t);

void ColorAdd(const MGLPaintState &, uint32_t *, uint32_t);
void ColorMul(const MGLPaintState &, uint32_t *, uint32_t);
void AlphaMul(const MGLPaintState &, uint32_t *, uint32_t);
void ColorMask(const MGLPaintState &, uint32_t *, uint32_t);
void PaletteLookup(const MGLPaintState &, uint32_t *, uint32_t);
void Opacity(const MGLPaintState &, uint32_t *, uint32_t);

void Add(const MGLPaintState &, uint32_t *, const uint32_t *, float *, uint32_t);
void Sub(const MGLPaintState &, uint32_t *, const uint32_t *, float *, uint32_t);
void Mul(const MGLPaintState &, uint32_t *, const uint32_t *, float *, uint32_t);
void Div(const MGLPaintState &, uint32_t *, const uint32_t *, float *, uint32_t);
void Max(const MGLPaintState &, uint32_t *, const uint32_t *, float *, uint32_t);
void Min(const MGLPaintState &, uint32_t *, const uint32_t *, float *, uint32_t);
void Screen(const MGLPaintState &, uint32_t *, const uint32_t *, float *, uint32_t);
void Move(const MGLPaintState &, uint32_t *, const uint32_t *, float *, uint32_t);
void TranslucentMove(const MGLPaintState &, uint32_t *, const uint32_t *, float *, uint32_t);
void MultipleByAlpha(const MGLPaintState &, uint32_t *, const uint32_t *, float *, uint32_t);
void DstAlphaMask(const MGLPaintState &, uint32_t *, const uint32_t *, float *, uint32_t);
void OpaqueCopy(const MGLPaintState &, uint32_t *, const uint32_t *, float *, uint32_t);
void TableLerp(const MGLPaintState &, uint32_t *, const uint32_t *, float *, uint32_t);
void PremultipliedOver(const MGLPaintState &, uint32_t *, const uint32_t *, float *, uint32_t);
// A straight-alpha span premultiplied and laid over the target in one pass: the same pixels
// as mglMultiplyAlpha into a span and then PremultipliedOver.
void PremultiplyOver(uint32_t *d, const uint32_t *straight, uint32_t n);
// Its SSE2 form, and the AVX2 form (only on processors with AVX2), which does the first
// n rounded down to a multiple of 8 pixels and returns that count.
void PremultiplyOverSSE2(uint32_t *d, const uint32_t *straight, uint32_t n);
uint32_t PremultiplyOverAVX2(uint32_t *d, const uint32_t *straight, uint32_t n);

// PremultipliedOver's bodies: the SSE2 form does the whole span, the AVX2 form eight pixels a
// step and returns how many (the rest is the SSE2 form's).
void PremultipliedOverSSE2(uint32_t *d, const uint32_t *p, uint32_t n);
uint32_t PremultipliedOverAVX2(uint32_t *d, const uint32_t *p, uint32_t n);

// The body of SampleBilinear's span whose source rows stay put: bilinear samples between
// `rowTop` and `rowBottom` (row weight 0 to 255) at 16.16 columns from *position on, `step`
// apart, while each sample's column and its right neighbour lie inside the row (column below
// `innerWidth`). Writes pixels 2 (SSE2) or 4 (AVX2) at a time and returns how many, leaving
// *position at the next one; the rest of the span is the caller's.
uint32_t SampleRowPairSSE2(const uint8_t *rowTop, const uint8_t *rowBottom, uint32_t rowWeight, int64_t *position, int64_t step,
                           uint64_t innerWidth, uint32_t *out, uint32_t n);
uint32_t SampleRowPairAVX2(const uint8_t *rowTop, const uint8_t *rowBottom, uint32_t rowWeight, int64_t *position, int64_t step,
                           uint64_t innerWidth, uint32_t *out, uint32_t n);
void TranslucentOver(const MGLPaintState &, uint32_t *, const uint32_t *, float *, uint32_t);
void ZTestedOver(const MGLPaintState &, uint32_t *, const uint32_t *, float *, uint32_t);
void ZTestedCopy(const MGLPaintState &, uint32_t *, const uint32_t *, float *, uint32_t);

}  // namespace PaintSpans

}  // namespace MovenaGL
