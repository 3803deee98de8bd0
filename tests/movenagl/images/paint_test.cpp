/*
 * Paints into small in-memory images and compares the pixels, z values and return codes with
 * figures worked out by hand or by formulas written in the tests. Most pixel tests follow one
 * path: Image makes and fills a buffer, a paint buffer is attached to it, Param supplies a zeroed
 * parameter block, and the result is read straight from the image's memory. RecordingDraw and
 * RecordingContext replace the painter where the subject is which calls a curve, list or mesh
 * breaks into. The span tests call the PaintSpans forms directly and hold the vector versions to a
 * scalar rule. Processor count and parallel threshold are static settings, so the test that
 * changes them must put them back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/paint/mgl_paint_buffer.h"
#include "common/movenagl/paint/mgl_paint_context.h"
#include "common/movenagl/paint/mgl_paint_span_kernels.h"
#include "common/movenagl/pixel/mgl_pixel_convert.h"
#include "system/platform/processor_count.h"

#include <SDL3/SDL_cpuinfo.h>

namespace {

using namespace MovenaGL;

// Holds an image of 32-bit pixels, with direct access to its memory that bypasses the painter
// under test. Coordinates are not checked, so callers must stay inside the width and height.
struct Image {
  MGLImage image;
  // The descriptor is zeroed before four fields are set, and the pixels are then written one by
  // one, so a test starts from known contents. With the default fill a colour image is transparent
  // black and a z image holds 0.0.
  Image(uint32_t width, uint32_t height, uint32_t format = formatARGB, uint32_t fill = 0) {
    MGLImageBufferInfo info{};
    info.format = format;
    info.depth = 32;
    info.width = width;
    info.height = height;
    image.CreateBuffer(&info, 0, 1, 0);
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t x = 0; x < width; ++x) Set(x, y, fill);
  }
  MGLImageMemory *Block() { return image.GetImageMemory(); }
  // Rows are pitchLine bytes apart, which need not equal 4 * width, so the offset is built from
  // the pitch. The memcpy reads the four bytes without assuming that the address is aligned for a
  // uint32_t.
  uint32_t At(uint32_t x, uint32_t y) {
    uint32_t v;
    std::memcpy(&v, Block()->pixels + y * Block()->info.pitchLine + 4 * x, 4);
    return v;
  }
  // Reads the same four bytes as At, but as a float, for images made with formatZ.
  float Z(uint32_t x, uint32_t y) {
    float v;
    std::memcpy(&v, Block()->pixels + y * Block()->info.pitchLine + 4 * x, 4);
    return v;
  }
  void Set(uint32_t x, uint32_t y, uint32_t v) {
    std::memcpy(Block()->pixels + y * Block()->info.pitchLine + 4 * x, &v, 4);
  }
  // Packs the rows without any padding between them, so pixel (x, y) is at index y * width + x.
  // Tests that compare two whole images rely on that order.
  std::vector<uint32_t> Pixels() {
    std::vector<uint32_t> all;
    for (uint32_t y = 0; y < Block()->info.height; ++y)
      for (uint32_t x = 0; x < Block()->info.width; ++x) all.push_back(At(x, y));
    return all;
  }
};

// Everything not passed in stays zero: no affine, no vertices, no transparency. With
// paintFixedPosition the callers give x and y in 16.16 fixed point, where 0x8000 is half a pixel.
MGLPaintParam Param(uint32_t flags = 0, int32_t x = 0, int32_t y = 0) {
  MGLPaintParam p{};
  p.nFlags = flags;
  p.ptPaintX = x;
  p.ptPaintY = y;
  return p;
}

TEST(PaintBuffer, ClearAndRectangles) {
  Image target(8, 8, formatARGB, 0x11111111);
  Image z(8, 8, formatZ);
  MGLPaintBuffer paint;
  // The view covers columns and rows 2 to 5, so (2, 2) is its first pixel while (1, 2) and (1, 1)
  // lie just outside.
  const MGLRect view{2, 2, 4, 4};
  ASSERT_EQ(paint.AttachTargetImage(&target.image, &z.image, &view), 0);
  // With flags 0 one call clears both the colour target and the attached z image, as the checks on
  // each show.
  paint.FillClearTarget(0, 0);
  EXPECT_EQ(target.At(2, 2), 0u);
  EXPECT_EQ(target.At(1, 2), 0x11111111u) << "outside the view port";
  uint32_t zBits;
  // Two rows down and 8 bytes along is z pixel (2, 2), the first one inside the view.
  std::memcpy(&zBits, z.Block()->pixels + 2 * z.Block()->info.pitchLine + 8, 4);
  // As a float these bits are 2 to the power 127, a depth so far away that ordinary z orders lie
  // in front of it.
  EXPECT_EQ(zBits, 0x7F000000u);
  // Outside the view the z image keeps the 0 it was constructed with.
  EXPECT_EQ(z.At(1, 1), 0u);
  paint.DetachTargetImage();

  Image canvas(8, 8);
  ASSERT_EQ(paint.AttachTargetImage(&canvas.image, nullptr, nullptr), 0);
  EXPECT_EQ(paint.FillRectangle(0, 0, 4, 4, 0xFFFF0000, 0, 0), 0);
  EXPECT_EQ(canvas.At(3, 3), 0xFFFF0000u);
  EXPECT_EQ(canvas.At(4, 3), 0u) << "the right edge is excluded";
  EXPECT_EQ(canvas.At(3, 4), 0u) << "the bottom edge is excluded";
  EXPECT_EQ(paint.FillRectangle(0, 0, 4, 4, 0, 0, 0), 3) << "no colour, no gradation";
  // Two points enclose no area; a polygon with fewer than three vertices is refused with 3, the
  // code also given for the missing colour above.
  const float two[4] = {0, 0, 1, 1};
  EXPECT_EQ(paint.FillPolygon(two, 2, 0xFFFFFFFF, 0, 0), 3);
  paint.DetachTargetImage();  // the canvas dies first
}

TEST(PaintBuffer, DrawImagePlacement) {
  Image source(10, 10, formatARGB, 0xFF00FF00);
  Image target(20, 20);
  MGLPaintBuffer paint;
  ASSERT_EQ(paint.AttachTargetImage(&target.image, nullptr, nullptr), 0);
  // Clears paintSmoothStretch along with the other flags, so that the fractional position below is
  // rounded to whole pixels instead of being sampled between them.
  paint.SetPaintFlags(0);
  // 2.4 rounds to column 2 and 3.6 to row 4. The 10 x 10 source then covers columns 2 to 11 and
  // rows 4 to 13, which are the corners checked below.
  MGLPaintParam p = Param(paintFixedPosition, static_cast<int32_t>(2.4 * 65536), static_cast<int32_t>(3.6 * 65536));
  EXPECT_EQ(paint.DrawImage(&p, &source.image, nullptr), 0);
  EXPECT_EQ(target.At(2, 4), 0xFF00FF00u);
  EXPECT_EQ(target.At(11, 13), 0xFF00FF00u);
  EXPECT_EQ(target.At(1, 4), 0u);
  EXPECT_EQ(target.At(2, 3), 0u);

  // Smooth stretching off the pixel grid samples bilinearly at the pixel centres: the image
  // covers 0.5 ... 2.5, so the centre 0.5 lies on its left edge (drawn, the first texel) and 2.5 on
  // its right one (left alone); the centre 1.5 falls between the two texels' centres.
  Image pair(2, 1);
  pair.Set(0, 0, 0xFF000000);
  pair.Set(1, 0, 0xFFFFFFFF);
  Image row(4, 1, formatARGB, 0x12345678);
  // Attaching a second target without detaching the first is allowed and replaces it.
  ASSERT_EQ(paint.AttachTargetImage(&row.image, nullptr, nullptr), 0);
  paint.SetPaintFlags(paintSmoothStretch);
  MGLPaintParam half = Param(paintFixedPosition, 0x8000, 0);
  EXPECT_EQ(paint.DrawImage(&half, &pair.image, nullptr), 0);
  EXPECT_EQ(row.At(0, 0), 0xFF000000u);
  // Centre 1.5 weighs both texels by 128/256. Each colour channel is 0 + (255 * 128 >> 8) = 127,
  // or 0x7F, while alpha is 127 + 127 = 254. An alpha of 254 counts as opaque in the over rule, so
  // the pixel replaces the target and is stored with alpha 0xFF.
  EXPECT_EQ(row.At(1, 0), 0xFF7F7F7Fu);
  EXPECT_EQ(row.At(2, 0), 0x12345678u);

  // An image that asks not to be smoothed lands on whole pixels under the smoothing flags too.
  Image sharp(2, 1);
  sharp.Set(0, 0, 0xFF000000);
  sharp.Set(1, 0, 0xFFFFFFFF);
  MGLImageBufferInfo info{};
  info.format = formatARGB;
  info.depth = 32;
  info.width = 2;
  info.height = 1;
  MGLImage unsmoothed;
  // The request not to be smoothed belongs to the image's buffer, not to the draw, so
  // paintSmoothStretch stays set on the painter and must be overruled by the source.
  ASSERT_EQ(unsmoothed.CreateBuffer(&info, bufferSampleNoSmooth, 1, 0), 0);
  // The destination comes first: the two pixels of sharp are copied into unsmoothed.
  ASSERT_EQ(MGLImage::CopyImage(&unsmoothed, &sharp.image, 0, 0, nullptr), 0);
  Image second(4, 1, formatARGB, 0x12345678);
  ASSERT_EQ(paint.AttachTargetImage(&second.image, nullptr, nullptr), 0);
  MGLPaintParam shifted = Param(paintFixedPosition, 0x6000, 0);  // 0.375: rounds to 0
  EXPECT_EQ(paint.DrawImage(&shifted, &unsmoothed, nullptr), 0);
  EXPECT_EQ(second.At(0, 0), 0xFF000000u);
  EXPECT_EQ(second.At(1, 0), 0xFFFFFFFFu);
  EXPECT_EQ(second.At(2, 0), 0x12345678u);
  paint.DetachTargetImage();
}

TEST(PaintBuffer, ZOrder) {
  Image source(4, 4, formatARGB, 0xFF808080);
  Image other(4, 4, formatARGB, 0xFF0000FF);
  Image target(4, 4);
  Image z(4, 4, formatZ);
  MGLPaintBuffer paint;
  ASSERT_EQ(paint.AttachTargetImage(&target.image, &z.image, nullptr), 0);
  // The z image was constructed with 0.0, and a draw at 1.0 would lie behind that. The clear must
  // come first to move every depth far away.
  paint.FillClearTarget(0, clearTargetZBuffer);
  MGLPaintParam near = Param(paintWithZOrder);
  near.zOrder = 1.0f;
  EXPECT_EQ(paint.DrawImage(&near, &source.image, nullptr), 0);
  // Smaller values are nearer: 1.0 passes against the cleared depth and is stored, after which 2.0
  // fails against it.
  EXPECT_EQ(z.Z(1, 1), 1.0f);
  EXPECT_EQ(target.At(1, 1), 0xFF808080u);
  MGLPaintParam far = Param(paintWithZOrder);
  far.zOrder = 2.0f;
  // A draw whose pixels are all hidden still returns 0; being behind is not an error.
  EXPECT_EQ(paint.DrawImage(&far, &other.image, nullptr), 0);
  EXPECT_EQ(target.At(1, 1), 0xFF808080u) << "behind: the target is unchanged";
  // Both planes are cleared again, so the colour found below can come only from the draw that
  // follows, and the z value shows whether that draw stored anything.
  paint.FillClearTarget(0, 0);
  // NoWrite turns off the storing of depth, not the use of z order: the colour is painted and the
  // z image stays at its cleared value.
  MGLPaintParam keep = Param(paintWithZOrder | paintWithZOrderNoWrite);
  keep.zOrder = 1.0f;
  EXPECT_EQ(paint.DrawImage(&keep, &source.image, nullptr), 0);
  uint32_t zBits;
  std::memcpy(&zBits, z.Block()->pixels, 4);
  EXPECT_EQ(zBits, 0x7F000000u) << "NoWrite leaves z";
  EXPECT_EQ(target.At(0, 0), 0xFF808080u);
}

TEST(PaintBuffer, FunctionAndApplyModes) {
  // One draw of a uniform source over a uniform target. For subtraction the colours give 0x40 -
  // 0x10, 0x50 - 0x20 and 0x60 - 0x30, all 0x30, under the target's own alpha 0x80. For screen,
  // 0x80 and 0x40 give 0x80 + 0x40 - 0x20 = 0xA0. An apply stage changes the source before the
  // function combines it with the target, as the colour mask row shows: the matching source
  // becomes 0 and the move then stores that 0 over white.
  struct Row {
    const char *name;
    // Pixels are written 0xAARRGGBB. The colour goes into rgbColorParam and matters to the rows
    // whose flags apply a colour; the other rows leave it 0.
    uint32_t flags, source, target, expected, colour;
    uint32_t sourceFormat;
    // Counts in 256ths of transparency, so 0 is the plain draw and 128 halves the source. In the
    // translucent add row 0x80804020 becomes 0x40402010, and adding 0x10101010 gives 0x50503020.
    int32_t transparency = 0;
  } rows[] = {
      {"division over white", paintFunctionDiv, 0xFF808080, 0xFFFFFFFF, 0xFFFFFFFF, 0, formatARGB},
      {"division over black", paintFunctionDiv, 0xFF808080, 0xFF000000, 0xFF000000, 0, formatARGB},
      {"additive", paintFunctionAdd, 0x80808080, 0x90909090, 0xFFFFFFFF, 0, formatARGB},
      {"straight alpha premultiplied first", 0, 0x80FF0000, 0xFF000000, 0xFF800000, 0,
       formatARGB | formatFlagNoProductOfAlpha},
      {"colour multiply", paintApplyColorMul, 0xFFFFFFFF, 0, 0x7F7F7F7F, 0x7F7F7F7F, formatARGB},
      {"colour mask clears", paintApplyColorMask | paintFunctionMove, 0xFF123456, 0xFFFFFFFF, 0, 0x00123456, formatARGB},
      {"subtraction keeps the target's alpha", paintFunctionSub, 0xFF102030, 0x80405060, 0x80303030, 0, formatARGB},
      {"multiplication", paintFunctionMul, 0xFF808080, 0x40FF4000, 0x40802000, 0, formatARGB},
      {"maximum of all four", paintFunctionMax, 0x10FF0080, 0x8000FF40, 0x80FFFF80, 0, formatARGB},
      {"minimum of all four", paintFunctionMin, 0x10FF0080, 0x8000FF40, 0x10000040, 0, formatARGB},
      {"screen", paintFunctionScreen, 0xFF808080, 0x00404040, 0x00A0A0A0, 0, formatARGB},
      {"multiple by alpha", paintMultipleByAlpha, 0x7F102030, 0xFF808080, 0x7F506070, 0, formatARGB},
      {"destination alpha mask", paintDstAlphaMask, 0xFF804020, 0x7F204060, 0x7F504040, 0, formatARGB},
      {"destination alpha mask where the target is clear", paintDstAlphaMask, 0xFF804020, 0x00204060,
       0x00204060, 0, formatARGB},
      {"colour add scaled by the source's alpha", paintApplyColorAdd | paintFunctionMove, 0x80102030, 0xFFFFFFFF,
       0x80204060, 0x00204060, formatARGB},
      {"alpha multiply premultiplies", paintApplyAlphaMul | paintFunctionMove, 0x80FF8040, 0xFFFFFFFF, 0x80804020,
       0, formatARGB},
      {"translucent move mixes all four", paintFunctionMove, 0xFF804020, 0x00204060, 0x7F504040, 0, formatARGB, 128},
      {"translucent function scales the source first", paintFunctionAdd, 0x80804020, 0x10101010, 0x50503020, 0,
       formatARGB, 128},
      {"translucency after an apply stage", paintApplyColorMul | paintFunctionAdd, 0xFFFFFFFF, 0x10101010, 0x4F4F4F4F,
       0x7F7F7F7F, formatARGB, 128},
      {"a source without alpha is copied opaque", 0, 0x00804020, 0x12345678, 0xFF804020, 0, formatRGB},
      {"a translucent source without alpha mixes by the tables", 0, 0x00804020, 0x00204060, 0x80504040, 0,
       formatRGB, 128},
  };
  for (const Row &row : rows) {
    Image source(2, 2, row.sourceFormat, row.source);
    Image target(2, 2, formatARGB, row.target);
    // Declared after both images, so it is destroyed before them and is not left attached to a
    // target that has gone.
    MGLPaintBuffer paint;
    paint.SetPaintFlags(0);
    ASSERT_EQ(paint.AttachTargetImage(&target.image, nullptr, nullptr), 0);
    MGLPaintParam p = Param(row.flags);
    p.rgbColorParam = row.colour;
    p.nTransparency = row.transparency;
    EXPECT_EQ(paint.DrawImage(&p, &source.image, nullptr), 0) << row.name;
    EXPECT_EQ(target.At(1, 1), row.expected) << row.name;
  }
}

// Records the polylines the curve operations produce.
struct RecordingDraw : MGLDrawContextInterface {
  // Keeps one entry for each DrawThinLines call, holding its number of segments. A closed line
  // counts its closing segment but not its repeated point.
  std::vector<uint32_t> polylines;
  // Keeps one entry for each FillPolygon call, holding its number of vertices; the size of the
  // list therefore tells into how many polygons a shape was split.
  std::vector<uint32_t> polygons;
  int32_t DrawPoints(const float *, uint32_t, uint32_t, uint32_t, double) override { return 0; }
  int32_t DrawThinLines(const float *, uint32_t segments, uint32_t, uint32_t, double) override {
    polylines.push_back(segments);
    return 0;
  }
  int32_t FillRectangle(int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t, double) override { return 0; }
  int32_t FillPolygon(const float *, uint32_t count, uint32_t, uint32_t, double) override {
    polygons.push_back(count);
    return 0;
  }
  void FreeGradation() override {}
  int32_t SetLinearGradation(const uint32_t *, uint32_t, float, float, float, float) override { return 0; }
  int32_t SetRingedGradation(const uint32_t *, uint32_t, float, float, float) override { return 0; }
};

TEST(VectorDrawing, CurvesFlattenWithBoundedCounts) {
  RecordingDraw draw;
  // The number of segments grows with the radius but far more slowly: 10 gives 32, 50 gives 36 and
  // 200 gives 90. A change to the flattening tolerance shows up here first.
  for (float r : {10.0f, 50.0f, 200.0f}) draw.DrawEllipse(1, 0, 0, 0, r, r, 0);
  EXPECT_EQ(draw.polylines, (std::vector<uint32_t>{32, 36, 90}));
  draw.FillArc(1, 0, 0, 0, 10, 10, 0, static_cast<float>(2 * M_PI), 0);
  EXPECT_EQ(draw.polygons.size(), 2u) << "a full turn is two half discs";
  draw.polygons.clear();
  // A radius of 1e30 is finite and therefore accepted, so the vertex count has to come from a
  // limit and not from the size alone. The list was cleared just before, so its single entry
  // belongs to this call.
  EXPECT_EQ(draw.FillEllipse(1, 0, 0, 0, 1e30f, 1e30f, 0), 0);
  ASSERT_EQ(draw.polygons.size(), 1u);
  EXPECT_LE(draw.polygons[0], static_cast<uint32_t>(MGLDrawContextInterface::kMaxFillEllipseVertices));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // NaN and infinity are refused with 3, unlike values that are merely huge.
  EXPECT_EQ(draw.FillEllipse(1, 0, nan, 0, 5, 5, 0), 3);
  EXPECT_EQ(draw.DrawArc(1, 0, 0, 0, 5, 5, 0, std::numeric_limits<float>::infinity(), 0), 3);
  // Both angles are finite, though the turn between them is enormous. The call must come back with
  // success instead of stepping through all those turns.
  EXPECT_EQ(draw.FillArc(1, 0, 0, 0, 5, 5, -1e30f, 1e30f, 0), 0);
  draw.polylines.clear();
  // The first four points form one cubic segment with a span of 1e30, which would need a vast
  // number of steps if nothing bounded them. A second segment would need three more points, and
  // only one is left.
  const float five[10] = {0, 0, 1e30f, 0, 1e30f, 1e30f, 0, 1e30f, 5, 5};
  EXPECT_EQ(draw.DrawBezier(five, 5, 1, 0, 0), 0);
  ASSERT_EQ(draw.polylines.size(), 1u);
  EXPECT_LE(draw.polylines[0], static_cast<uint32_t>(MGLDrawContextInterface::kMaxBezierStepsPerSegment))
      << "one segment; the fifth point is ignored";
  // Three points do not make up a cubic segment. This gives 1, not the 3 returned for values that
  // are not finite.
  EXPECT_EQ(draw.DrawBezier(five, 3, 1, 0, 0), 1);
}

TEST(VectorDrawing, ClosedTranslucentPolylinePaintsEachPixelOnce) {
  Image target(8, 8, formatARGB, 0xFF000000);
  MGLPaintBuffer paint;
  ASSERT_EQ(paint.AttachTargetImage(&target.image, nullptr, nullptr), 0);
  // Five points make four segments, with the last point equal to the first. The coordinates ending
  // in .5 are pixel centres, so the corners are pixels 1 and 5 in each direction.
  const float square[10] = {1.5f, 1.5f, 5.5f, 1.5f, 5.5f, 5.5f, 1.5f, 5.5f, 1.5f, 1.5f};
  EXPECT_EQ(paint.DrawThinLines(square, 4, 0x80404040, 0, 0), 0);
  EXPECT_EQ(target.At(1, 1), target.At(5, 1)) << "the closing corner is not painted twice";
  // Half-transparent 0x40 over black gives 0x40 + (0 * 128 >> 8) = 0x40. A pixel painted twice
  // would reach 0x40 + (0x40 * 128 >> 8) = 0x60, which is how a doubled corner would show.
  EXPECT_EQ(target.At(1, 1), 0xFF404040u);
  // The middle of the square stays black, as only the outline is drawn.
  EXPECT_EQ(target.At(3, 3), 0xFF000000u);
}

TEST(PaintBuffer, GradationsAndPoints) {
  Image target(8, 1);
  MGLPaintBuffer paint;
  ASSERT_EQ(paint.AttachTargetImage(&target.image, nullptr, nullptr), 0);
  const uint32_t stops[2] = {0xFF000000, 0xFFFFFFFF};
  // The two stops lie at x = 2 and x = 6. Pixels before the first and after the last take the end
  // colours, which is what columns 0 and 7 check.
  ASSERT_EQ(paint.SetLinearGradation(stops, 2, 2, 0, 6, 0), 0);
  EXPECT_EQ(paint.FillRectangle(0, 0, 8, 1, 0, 0, 0), 0) << "a gradation needs no colour";
  EXPECT_EQ(target.At(0, 0), 0xFF000000u);
  EXPECT_EQ(target.At(7, 0), 0xFFFFFFFFu);
  // Column 4 is halfway from 2 to 6, and 255 / 2 truncates to 0x7F. The gradation is therefore
  // taken at the pixel's whole coordinate; its centre, 4.5, would give a brighter value.
  EXPECT_EQ(target.At(4, 0) & 0xFF, 0x7Fu);
  // While a gradation is set the fills use it, so it is freed before the points that need their
  // own colour.
  paint.FreeGradation();
  // (0.4, 0.4) falls in pixel (0, 0), and (100, 100) lies off the 8 x 1 target. The second point
  // is skipped without making the call fail.
  const float points[4] = {0.4f, 0.4f, 100, 100};
  EXPECT_EQ(paint.DrawPoints(points, 2, 0xFF0000FF, 0, 0), 0);
  EXPECT_EQ(target.At(0, 0), 0xFF0000FFu);
}

// Paints a fixed scene with no random values of its own, so two runs can differ only through the
// number of threads. It mixes a gradation with a translucent middle stop, a transformed
// translucent image and a translucent ellipse, so most of the pixels depend on what was painted
// before them.
void PaintScene(MGLPaintBuffer *paint, MGLImage *source) {
  paint->FillClearTarget(0xFF101010, 0);
  const uint32_t stops[3] = {0xFF0000FF, 0x80008000, 0xFFFF0000};
  paint->SetLinearGradation(stops, 3, 0, 0, 200, 150);
  paint->FillRectangle(5, 5, 190, 140, 0, 0, 0);
  paint->FreeGradation();
  // MGLPaintParam refers to its matrix through the pointer pAffine, so the matrix has to live
  // until DrawImage has returned.
  MGLAffine affine{};
  MGLPaintParam p = Param(0);
  MGLPaintParam::SetAffineTransform(&p, &affine, 100, 80, 32, 32, 1.7, 1.3, 33, 90);
  p.nTransparency = 40;
  paint->DrawImage(&p, source, nullptr);
  paint->FillEllipse(0x80402010, 0, 60, 60, 50, 30, 0);
}

TEST(PaintBuffer, WorkersPaintTheSameBytesAsOneThread) {
  // The seed is fixed, so a failure comes back with the same pixels on the next run.
  std::mt19937 random(11);
  Image source(64, 64);
  for (uint32_t y = 0; y < 64; ++y)
    for (uint32_t x = 0; x < 64; ++x) {
      const uint32_t a = random() & 255;
      // Keeps the grey level at or below the alpha, as premultiplied pixels require. Taking the
      // remainder by a + 1 also avoids a division by zero when the alpha is 0.
      const uint32_t c = random() % (a + 1);
      source.Set(x, y, (a << 24) | (c * 0x010101u));
    }
  // A threshold the scene's fills and its drawn image exceed, so that workers paint them.
  MGLPaintBuffer::SetParallelPixelsForTesting(0x3FFF);
  std::vector<uint32_t> results[2];
  for (int run = 0; run < 2; ++run) {
    // The first run is told of one processor and the second of eight. The count is set before the
    // paint buffer is made and used.
    SSystem::SetLogicalProcessorCountForTesting(run == 0 ? 1 : 8);
    Image target(200, 150);
    MGLPaintBuffer paint;
    ASSERT_EQ(paint.AttachTargetImage(&target.image, nullptr, nullptr), 0);
    PaintScene(&paint, &source.image);
    results[run] = target.Pixels();
  }
  // Ends the override, which is static and would otherwise reach later tests in the same process.
  SSystem::SetLogicalProcessorCountForTesting(0);
  EXPECT_EQ(results[0], results[1]);

  SSystem::SetLogicalProcessorCountForTesting(8);
  // One row more than 128, so that a 127 x 129 rectangle fits: 16383 pixels, equal to the
  // threshold and one fewer than 128 x 128.
  Image big(128, 129);
  MGLPaintBuffer paint;
  ASSERT_EQ(paint.AttachTargetImage(&big.image, nullptr, nullptr), 0);
  paint.FillRectangle(0, 0, 128, 128, 0xFFFFFFFF, 0, 0);  // 16384 pixels
  EXPECT_GT(paint.GetLastWorkerCount(), 1u);
  // A job must exceed the threshold to be split. 16383 pixels only equal 0x3FFF, so no worker is
  // used and the count is 0, not 1.
  paint.FillRectangle(0, 0, 127, 129, 0xFFFFFFFF, 0, 0);  // 16383 pixels
  EXPECT_EQ(paint.GetLastWorkerCount(), 0u);
  // The threshold paint buffers use: a 256 x 256 job stays on the calling thread, where four
  // workers would take longer; 512 x 512 is split.
  MGLPaintBuffer::SetParallelPixelsForTesting(0);
  Image large(512, 512);
  MGLPaintBuffer paintLarge;
  ASSERT_EQ(paintLarge.AttachTargetImage(&large.image, nullptr, nullptr), 0);
  paintLarge.FillRectangle(0, 0, 256, 256, 0xFFFFFFFF, 0, 0);
  EXPECT_EQ(paintLarge.GetLastWorkerCount(), 0u);
  paintLarge.FillRectangle(0, 0, 512, 512, 0xFFFFFFFF, 0, 0);
  EXPECT_GT(paintLarge.GetLastWorkerCount(), 1u);
  SSystem::SetLogicalProcessorCountForTesting(0);
}

// Smooth scaling and over take two and four pixels a step inside a span; a one-column view port leaves
// spans of one pixel, which take the one-pixel forms. Both must paint the same bytes, for opaque,
// transparent and translucent sources (the opaque ones take a short cut).
TEST(PaintBuffer, WideSpanPathsPaintWhatOnePixelSpansPaint) {
  std::mt19937 random(23);
  Image source(23, 17);
  for (uint32_t y = 0; y < 17; ++y)
    for (uint32_t x = 0; x < 23; ++x) {
      // Makes patches 8 pixels wide and 4 high. Along the top, columns 0 to 7 are opaque, 8 to 15
      // clear and 16 to 22 random, so a wide step meets both uniform groups and groups that
      // straddle two kinds.
      const uint32_t kind = (x / 8 + y / 4) % 3;  // runs of opaque, clear and random pixels
      // Opaque means 254 or 255 here, because the over rule treats both as replacing the target.
      const uint32_t a = kind == 0 ? 254 + (random() & 1) : kind == 1 ? 0 : random() & 255;
      const uint32_t c = a == 0 ? 0 : random() % (a + 1);
      // Makes the three channels differ, so swapped channels would be noticed. A channel may
      // exceed the alpha, as with alpha 100 and c 100, where the blue byte gets 300 & 255 = 44 and
      // one is carried into green; the mask keeps such carries out of the alpha.
      source.Set(x, y, (a << 24) | (c * 0x010203u & 0xFFFFFF));
    }
  // The three transforms are an even enlargement, an uneven one that starts left of the target and
  // is clipped there, and a whole-pixel shift with no scaling. The values are in the order a11,
  // two cross terms, a22, a13, a23.
  for (const MGLAffine &affine : {MGLAffine{1.5f, 0, 0, 1.5f, 0.3f, 0.7f}, MGLAffine{2.7f, 0, 0, 1.1f, -3.2f, 1.5f},
                                  MGLAffine{1, 0, 0, 1, 2, 3}}) {
    // Both runs copy the same random background, alpha included; otherwise translucent pixels
    // would differ for reasons that have nothing to do with the span width.
    std::vector<uint32_t> background(64 * 40), results[2];
    for (uint32_t &b : background) b = random();
    for (int run = 0; run < 2; ++run) {
      Image target(64, 40);
      for (uint32_t i = 0; i < background.size(); ++i) target.Set(i % 64, i / 64, background[i]);
      MGLPaintBuffer paint;
      ASSERT_EQ(paint.AttachTargetImage(&target.image, nullptr, nullptr), 0);
      MGLPaintParam p = Param();
      p.pAffine = &affine;
      if (run == 0) {
        ASSERT_EQ(paint.DrawImage(&p, &source.image, nullptr), 0);
      } else {
        // Draws the whole image 64 times, each time letting through a view port one column wide.
        // Each attachment replaces the previous one, so the columns together cover the target
        // exactly once and nothing is blended twice.
        for (int32_t x = 0; x < 64; ++x) {
          const MGLRect column{x, 0, 1, 40};
          ASSERT_EQ(paint.AttachTargetImage(&target.image, nullptr, &column), 0);
          ASSERT_EQ(paint.DrawImage(&p, &source.image, nullptr), 0);
        }
      }
      results[run] = target.Pixels();
    }
    // Inside the image: the edge pixels' coverage depends on the clip, not on the sampler.
    const int32_t right = static_cast<int32_t>(23 * affine.a11 + affine.a13) - 2;
    // Works out the image's lower edge in the target and steps two pixels in. With a scale of 1.5
    // and a shift of 0.7 that is 17 * 1.5 + 0.7 = 26.2, cut to 26, then 24.
    const int32_t bottom = static_cast<int32_t>(17 * affine.a22 + affine.a23) - 2;
    // Rows and columns start at 2 for the same reason, and the minimum with 40 and 64 keeps the
    // index inside the target when the image reaches past it.
    for (int32_t y = 2; y < std::min(bottom, 40); ++y)
      for (int32_t x = 2; x < std::min(right, 64); ++x)
        ASSERT_EQ(results[0][y * 64 + x], results[1][y * 64 + x]) << affine.a11 << " at " << x << "," << y;
  }
}

TEST(PaintBuffer, HostileArguments) {
  Image source(4, 4, formatARGB, 0xFFFFFFFF);
  Image target(16, 16);
  MGLPaintBuffer paint;
  ASSERT_EQ(paint.AttachTargetImage(&target.image, nullptr, nullptr), 0);
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  // In order: a scale that is not a number, an infinite shift, a scale too large for integer
  // coordinates, and a matrix that cannot be inverted.
  for (const MGLAffine &a : {MGLAffine{nan, 0, 0, 1, 0, 0}, MGLAffine{1, 0, 0, 1, inf, 0},
                             MGLAffine{1e30f, 0, 0, 1e30f, 0, 0}, MGLAffine{0, 0, 0, 0, 0, 0}}) {
    MGLPaintParam p = Param();
    p.pAffine = &a;
    const int32_t result = paint.DrawImage(&p, &source.image, nullptr);
    // Either answer will do, drawing nothing or refusing. What matters is that the call returns
    // without a crash or an endless loop.
    EXPECT_TRUE(result == 0 || result == 3) << a.a11;
  }
  // At these positions, adding the image's size to the coordinate can pass the end of int32_t. The
  // image lies off the target, which counts as success with nothing painted.
  for (int32_t position : {INT32_MIN, INT32_MAX}) {
    MGLPaintParam p = Param(paintFixedPosition, position, position);
    EXPECT_EQ(paint.DrawImage(&p, &source.image, nullptr), 0);
    MGLPaintParam q = Param(0, position, position == INT32_MIN ? INT32_MAX : INT32_MIN);
    EXPECT_EQ(paint.DrawImage(&q, &source.image, nullptr), 0);
  }
  MGLPaintParam negative = Param();
  negative.nTransparency = -5;
  EXPECT_EQ(paint.DrawImage(&negative, &source.image, nullptr), 0);
  // The right edge is INT32_MIN + INT32_MAX = -1, so the rectangle ends before the image's first
  // pixel. The overlap is empty and the draw still returns 0.
  const MGLRect clip{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
  MGLPaintParam p = Param();
  EXPECT_EQ(paint.DrawImage(&p, &source.image, &clip), 0);
  MGLPaintParam shaped = Param(paintPolygonShaped);
  const float two[4] = {0, 0, 1, 1};
  // A shaped draw takes its outline from pVertices and countVertex. Like FillPolygon, it refuses
  // fewer than three vertices with 3.
  shaped.pVertices = two;
  shaped.countVertex = 2;
  EXPECT_EQ(paint.DrawImage(&shaped, &source.image, nullptr), 3);
  // Huge but finite corners are accepted and must be clipped to the target, while the NaN corner
  // further down is refused with 3.
  const float far[6] = {-1e30f, -1e30f, 1e30f, -1e30f, 0, 1e30f};
  EXPECT_EQ(paint.FillPolygon(far, 3, 0xFFFFFFFF, 0, 0), 0);
  const float bad[6] = {0, 0, nan, 0, 0, 5};
  EXPECT_EQ(paint.FillPolygon(bad, 3, 0xFFFFFFFF, 0, 0), 3);
  // The line crosses the whole target, but both ends are far outside the integer range, so it has
  // to be clipped before it is stepped along.
  const float line[4] = {-1e30f, 0.5f, 1e30f, 15.5f};
  EXPECT_EQ(paint.DrawThinLines(line, 1, 0xFFFFFFFF, 0, 0), 0);
  EXPECT_EQ(paint.DrawImage(&p, nullptr, nullptr), 3);
  MGLPaintBuffer detached;
  // Without a target the two calls report different codes: DrawImage gives 3 and FillRectangle 1.
  // Callers that look at the exact value depend on this.
  EXPECT_EQ(detached.DrawImage(&p, &source.image, nullptr), 3);
  EXPECT_EQ(detached.FillRectangle(0, 0, 1, 1, 1, 0, 0), 1);
  const MGLRect outside{100, 100, 5, 5};
  EXPECT_EQ(detached.AttachTargetImage(&target.image, nullptr, &outside), 1);
}

// Records DrawImage calls made through the parameter context.
struct RecordingContext : MGLPaintParameterContext {
  // The copied parameters still hold the caller's pointers, which may point at data that lasts
  // only for the call. That is why the matrix and the vertices are copied into lists of their own.
  std::vector<MGLPaintParam> calls;
  std::vector<MGLAffine> affines;              // what each call's pAffine held
  std::vector<std::vector<float>> vertices;    // what each call's pVertices held
  std::vector<int32_t> clipX;                  // each call's source rectangle x, -1 without one
  // Empties the four lists together, because the same index in each of them describes the same
  // call.
  void Clear() {
    calls.clear();
    affines.clear();
    vertices.clear();
    clipX.clear();
  }
  int32_t FillClearTarget(uint32_t, uint32_t) override { return 0; }
  int32_t FillRectangle(int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t, double) override { return 0; }
  int32_t FillPolygon(const float *, uint32_t, uint32_t, uint32_t, double) override { return 0; }
  int32_t DrawImage(const MGLPaintParam *param, MGLImageObject *, const MGLRect *clip) override {
    calls.push_back(*param);
    affines.push_back(param->pAffine != nullptr ? *param->pAffine : MGLAffine{});
    // An empty entry is added first, so the index stays in step with the other lists even for a
    // call without vertices.
    vertices.emplace_back();
    // A vertex is two floats, x and y, hence twice the count.
    if (param->pVertices != nullptr) vertices.back().assign(param->pVertices, param->pVertices + 2 * param->countVertex);
    clipX.push_back(clip != nullptr ? clip->x : -1);
    // An unusual value, so that a 7 returned by DrawMesh or DrawImageList shows that the result of
    // DrawImage was passed on.
    return 7;
  }
  int32_t Flush() override { return 0; }
  int32_t Finish() override { return 0; }
};

TEST(PaintContext, TransformationStack) {
  RecordingContext context;
  MGLAffine out{};
  // With an empty stack the call reports 1 but still fills in the identity, so a caller may use
  // the matrix without looking at the result.
  EXPECT_EQ(context.CurrentAffine(&out), 1);
  EXPECT_EQ(out.a11, 1.0f);
  EXPECT_EQ(context.PopTransformation(), 1);
  const MGLAffine scale{2, 0, 0, 2, 0, 0}, shift{1, 0, 0, 1, 10, 0};
  context.SetTransformation(scale, 300);
  EXPECT_EQ(context.CurrentTransparency(), 256) << "300 is stored as 256";
  // Replaces the current entry instead of adding one. The pops below confirm it: after all these
  // calls the first succeeds and the second finds the stack empty.
  context.SetTransformation(scale, 0);
  context.AppendTransformation(shift, 128);
  EXPECT_EQ(context.CurrentTransparency(), 128);
  context.AppendTransformation(kMGLIdentityAffine, 128);
  // Opacities multiply: half of a half is a quarter, so 256 - 128 * 128 / 256 = 192.
  EXPECT_EQ(context.CurrentTransparency(), 192);
  context.CurrentAffine(&out);
  EXPECT_EQ(out.a13, 20.0f) << "a translation of 10 under a scale of 2";
  EXPECT_EQ(context.PopTransformation(), 0);
  EXPECT_EQ(context.PopTransformation(), 1);

  Image image(4, 4);
  // Four points, row by row, are the corners of a single cell. The null second argument below
  // leaves the source grid to be laid out evenly.
  const float mesh[8] = {0, 0, 10, 0, 0, 10, 10, 10};
  MGLPaintParam p = Param();
  EXPECT_EQ(context.DrawMesh(mesh, nullptr, 1, 1, &p, &image.image, nullptr), 7);
  ASSERT_EQ(context.calls.size(), 2u);
  // All three bits of 0x380 are set on a drawing that others follow. The last drawing must lack
  // both bits of 0x300.
  EXPECT_EQ(context.calls[0].nFlags & 0x380u, 0x380u);
  EXPECT_EQ(context.calls[1].nFlags & 0x300u, 0u) << "the last drawing asks for a flush";
  context.Clear();
  MGLImageObject *images[2] = {&image.image, &image.image};
  MGLPaintParam params[2] = {p, p};
  EXPECT_EQ(context.DrawImageList(2, params, images, nullptr), 7);
  EXPECT_EQ(context.calls.size(), 2u);
  const MGLRect parts[2] = {{0, 0, 2, 2}, {2, 2, 2, 2}};
  // The lists were not cleared in between, so clipX holds the two calls without rectangles first
  // and then x = 0 and x = 2 from the two parts.
  EXPECT_EQ(context.DrawImageList(2, params, images, parts), 7);
  EXPECT_EQ(context.clipX, (std::vector<int32_t>{-1, -1, 0, 2})) << "without rectangles images draw whole";

  // A pushed entry starts as a copy of the one below it.
  context.SetTransformation(scale, 64);
  EXPECT_EQ(context.PushTransformation(), 0);
  context.CurrentAffine(&out);
  EXPECT_EQ(out.a11, 2.0f);
  EXPECT_EQ(context.CurrentTransparency(), 64);
  context.ResetTransformation();
  EXPECT_EQ(context.PopTransformation(), 1) << "a reset frees every entry";

  // The view port is the part of the view inside the target.
  Image target(4, 4);
  // Horizontally the view runs from -2 to 3 and vertically from -3 to 2. Cutting off what lies
  // before 0 leaves 3 columns and 2 rows.
  const MGLRect view{-2, -3, 5, 5};
  ASSERT_EQ(context.AttachTargetImage(&target.image, nullptr, &view), 0);
  MGLRect port{};
  context.GetViewPort(&port);
  EXPECT_TRUE(port.x == 0 && port.y == 0 && port.width == 3 && port.height == 2)
      << port.x << " " << port.y << " " << port.width << " " << port.height;
  // A view beside the target leaves nothing to paint: an empty port and a failure.
  const MGLRect beside{5, 1, 2, 2};
  EXPECT_EQ(context.AttachTargetImage(&target.image, nullptr, &beside), 1);
  // The port must be empty after the failure and not still hold the 3 x 2 one from the attachment
  // before.
  context.GetViewPort(&port);
  EXPECT_TRUE(port.x == 0 && port.y == 0 && port.width == 0 && port.height == 0)
      << port.x << " " << port.y << " " << port.width << " " << port.height;
}

// A mesh cell is two triangles, each mapped from its source triangle onto its
// destination; the regular source grid lies over the clip.
TEST(PaintContext, MeshCellsMapTheirOwnTriangles) {
  RecordingContext context;
  Image image(8, 8);
  // Two cells side by side need 3 x 2 points; the upper row is listed first, then the lower one.
  const float mesh[12] = {0, 0, 10, 0, 20, 0, 0, 10, 10, 10, 20, 10};
  // The source area runs from (2, 2) to (6, 4). Shared between two cells, it gives each of them a
  // 2 x 2 square.
  const MGLRect clip{2, 2, 4, 2};
  MGLPaintParam p = Param();
  ASSERT_EQ(context.DrawMesh(mesh, nullptr, 2, 1, &p, &image.image, &clip), 7);
  ASSERT_EQ(context.calls.size(), 4u);
  // A cell is cut from its upper right to its lower left corner. The first triangle holds the
  // upper left corner and the second the lower right one, and both are given in source
  // coordinates.
  const std::vector<float> expected[4] = {{2, 2, 4, 2, 2, 4}, {4, 2, 2, 4, 4, 4},
                                          {4, 2, 6, 2, 4, 4}, {6, 2, 4, 4, 6, 4}};
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(context.vertices[k], expected[k]) << "triangle " << k;
    const MGLAffine &a = context.affines[k];
    // Two source pixels cover ten target pixels, hence a scale of 5. The cells continue each other
    // evenly, so all four triangles share one matrix: 5 * 2 - 10 = 0 and 5 * 4 - 10 = 10, where
    // the second cell begins.
    EXPECT_FLOAT_EQ(a.a11, 5.0f) << "triangle " << k;
    EXPECT_FLOAT_EQ(a.a22, 5.0f) << "triangle " << k;
    EXPECT_FLOAT_EQ(a.a13, -10.0f) << "source x 2 lands on 0, triangle " << k;
    EXPECT_FLOAT_EQ(a.a23, -10.0f) << "triangle " << k;
    EXPECT_EQ(context.clipX[k], -1) << "mesh cells take whole-image source coordinates";
    EXPECT_EQ(context.calls[k].nFlags & 0x300u, k < 3 ? 0x300u : 0u) << "triangle " << k;
  }
}

TEST(PaintContext, HandleForwardsAndResolvesImages) {
  MGLPaintContext context;
  EXPECT_NE(BSLCast<MGLPaintBuffer>(&context), nullptr) << "a cast reaches the inner paint buffer";
  EXPECT_EQ(context.GetPaintFlags(), uint64_t{paintSmoothStretch});
  Image target(4, 4);
  ASSERT_EQ(context.AttachTargetImage(&target.image, nullptr, nullptr), 0);
  EXPECT_EQ(context.GetTargetImage(), &target.image);
  EXPECT_EQ(context.FillRectangle(0, 0, 2, 2, 0xFF00FF00, 0, 0), 0);
  EXPECT_EQ(target.At(1, 1), 0xFF00FF00u);
  // The target is declared after the context and is destroyed before it, so it has to be detached
  // first.
  context.DetachTargetImage();
  // After detaching, the context still returns an image handle, not null; it is the object inside
  // the handle that is gone.
  EXPECT_EQ(context.GetTargetImage()->GetImageObject(), nullptr);
}

}  // namespace

namespace {

using namespace MovenaGL;

// The painter's over, written out per pixel, against its four-pixel path.
TEST(PaintBuffer, OverStagesMatchTheFormulaOnRandomRows) {
  std::mt19937 random(23);
  for (int32_t transparency : {0, 100}) {
    // 37 pixels are nine groups of four and one left over, so each row runs through both the wide
    // path and its remainder.
    Image source(37, 3), target(37, 3);
    std::vector<uint32_t> expected;
    for (uint32_t y = 0; y < 3; ++y)
      for (uint32_t x = 0; x < 37; ++x) {
        // About a quarter of the pixels get alpha 254 or 255, which random bytes alone would
        // seldom give, so that the replacing branch is reached.
        const uint32_t a = random() % 4 == 0 ? 254 + random() % 2 : random() & 255;
        uint32_t p = a << 24;
        for (int c = 0; c < 24; c += 8) p |= (random() % (a + 1)) << c;
        if (random() % 7 == 0) p = 0;
        const uint32_t d = random();
        source.Set(x, y, p);
        target.Set(x, y, d);
        uint32_t v = p;
        if (transparency != 0) {
          v = 0;
          // Each channel, alpha included, is scaled by 256 - transparency and truncated. At 100 a
          // full 255 becomes 255 * 156 >> 8 = 155, so the opaque branch is taken only in the run
          // without transparency.
          for (int c = 0; c < 32; c += 8) v |= ((((p >> c) & 255) * (256 - transparency)) >> 8) << c;
        }
        uint32_t out = d;
        // A clear source pixel leaves the target as it was, down to the last bit.
        if (p != 0) {
          if ((v >> 24) >= 254) {
            out = v | 0xFF000000u;
          } else {
            const uint32_t k = 256 - (v >> 24);
            // Works on what is missing from full alpha, so an opaque target stays opaque. With
            // source alpha 128 over a clear target: 255 - (255 * 128 >> 8) = 255 - 127 = 128.
            out = (255 - (((255 - (d >> 24)) * k) >> 8)) << 24;
            for (int c = 0; c < 24; c += 8) {
              out |= std::min<uint32_t>(((v >> c) & 255) + ((((d >> c) & 255) * k) >> 8), 255) << c;
            }
          }
        }
        expected.push_back(out);
      }
    MGLPaintBuffer paint;
    paint.SetPaintFlags(0);
    ASSERT_EQ(paint.AttachTargetImage(&target.image, nullptr, nullptr), 0);
    MGLPaintParam p = Param();
    p.nTransparency = transparency;
    ASSERT_EQ(paint.DrawImage(&p, &source.image, nullptr), 0);
    paint.DetachTargetImage();
    EXPECT_EQ(target.Pixels(), expected) << "transparency " << transparency;
  }
}

}  // namespace

namespace {

// The fused straight-alpha over (vector body, scalar tail) against the two passes it replaces,
// on spans of every length up to 37 (every tail) with transparent, opaque and partial pixels.
TEST(PaintBuffer, FusedPremultiplyOverMatchesTheTwoPasses) {
  std::mt19937 random(29);
  auto state = std::make_unique<MGLPaintState>();
  for (uint32_t n = 0; n <= 37; ++n) {
    std::vector<uint32_t> straight(n), target(n);
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t pick = random() % 5;
      // Gives 0, 254 and 255 a fifth of the cases each, because the kernels may treat such pixels
      // differently from partial ones.
      const uint32_t a = pick == 0 ? 0 : pick == 1 ? 255 : pick == 2 ? 254 : random() & 255;
      // The colour is independent of the alpha, since these pixels are not yet premultiplied.
      straight[i] = (a << 24) | (random() & 0xFFFFFF);
      target[i] = random();
    }
    std::vector<uint32_t> twoPass = target, premultiplied(n);
    // The reference result: premultiply the whole span first, then lay it over a copy of the
    // target. The fused forms must match it bit for bit, rounding included.
    mglMultiplyAlpha(premultiplied.data(), straight.data(), n);
    PaintSpans::PremultipliedOver(*state, twoPass.data(), premultiplied.data(), nullptr, n);
    // The form chosen for this processor, the SSE2 form, and the AVX2 form where it runs.
    std::vector<uint32_t> fused = target, vector = target;
    PaintSpans::PremultiplyOver(fused.data(), straight.data(), n);
    EXPECT_EQ(fused, twoPass) << "length " << n;
    PaintSpans::PremultiplyOverSSE2(vector.data(), straight.data(), n);
    EXPECT_EQ(vector, twoPass) << "SSE2, length " << n;
    // The AVX2 form may run only where the processor has those instructions; elsewhere the call
    // would fault.
    if (SDL_HasAVX2()) {
      vector = target;
      const uint32_t done = PaintSpans::PremultiplyOverAVX2(vector.data(), straight.data(), n);
      // This form handles whole groups of eight and returns how many pixels it did. Of 37 it
      // paints 32, and the caller must finish the other 5, as the next call does.
      EXPECT_EQ(done, n & ~7u);
      PaintSpans::PremultiplyOverSSE2(vector.data() + done, straight.data() + done, n - done);
      EXPECT_EQ(vector, twoPass) << "AVX2, length " << n;
    }
  }
}

}  // namespace

namespace {

// The bilinear sampler's fixed-row bodies (SSE2, two samples a step; AVX2, four) against the
// truncating formula, per channel: across each row, then down. Rows of transparent, opaque
// and mixed pixels; steps that enlarge, keep and reduce; starts before, inside and near the
// end of the row, so that each body stops at its first sample without a right neighbour.
TEST(PaintBuffer, FixedRowBilinearBodiesMatchTheFormula) {
  // A sample blends a column with its right neighbour, so 27 is the last column that can be the
  // left one. The bodies are given kWidth - 1 = 28 as the limit that the column must stay below.
  constexpr uint32_t kWidth = 29;
  std::mt19937 random(41);
  std::vector<uint32_t> top(kWidth), bottom(kWidth);
  for (uint32_t i = 0; i < kWidth; ++i) {
    const uint32_t pick = random() % 3;
    top[i] = pick == 0 ? 0 : pick == 1 ? (0xFF000000u | (random() & 0xFFFFFF)) : random();
    bottom[i] = random() % 4 == 0 ? 0xFFFFFFFFu : random();
  }
  // The position is 16.16 fixed point. The upper part is the column, and the top 8 bits of the
  // fraction are the weight: 3 * 65536 + 1234 gives column 3 and weight 1234 >> 8 = 4. It must be
  // called only for columns 0 to 27, as it reads c + 1 without a check.
  const auto expected = [&](int64_t u, uint32_t rowWeight) {
    const int64_t c = u >> 16;
    const uint32_t f = static_cast<uint32_t>(u >> 8) & 255;
    uint32_t pixel = 0;
    for (int k = 0; k < 4; ++k) {
      const auto ch = [k](uint32_t p) { return (p >> (8 * k)) & 255; };
      // Each product is truncated before the sum. Two neighbours of 255 at weight 128 give 127 +
      // 127 = 254, not 255, and the vector bodies have to lose the same bit.
      const uint32_t t = ((ch(top[c]) * (256 - f)) >> 8) + ((ch(top[c + 1]) * f) >> 8);
      const uint32_t b = ((ch(bottom[c]) * (256 - f)) >> 8) + ((ch(bottom[c + 1]) * f) >> 8);
      pixel |= std::min<uint32_t>(((t * (256 - rowWeight)) >> 8) + ((b * rowWeight) >> 8), 255) << (8 * k);
    }
    return pixel;
  };
  // The steps include 43690, about two thirds of a pixel, which enlarges; 65536, which keeps the
  // size; and a little over two pixels, which reduces. The start of -65536 lies before the row:
  // turned unsigned it becomes huge, so no sample counts as inside and the bodies must write
  // nothing.
  const struct {
    int64_t start, step;
  } rows[] = {{0, 43690}, {3 * 65536 + 1234, 65536}, {0, 131072 + 77}, {-65536, 43690}, {20 * 65536, 12345}, {27 * 65536 - 1, 300}};
  const auto *rowTop = reinterpret_cast<const uint8_t *>(top.data());
  const auto *rowBottom = reinterpret_cast<const uint8_t *>(bottom.data());
  for (const auto &row : rows) {
    for (uint32_t rowWeight : {0u, 1u, 128u, 255u}) {
      for (uint32_t n = 0; n <= 23; ++n) {
        // The samples before the first without a right neighbour: what a body may write.
        uint32_t inside = 0;
        while (inside < n && static_cast<uint64_t>((row.start + row.step * inside) >> 16) < kWidth - 1) ++inside;
        for (int form = 0; form < 2; ++form) {
          if (form == 1 && !SDL_HasAVX2()) continue;
          // The number of samples each body takes per step, two for SSE2 and four for AVX2.
          const uint32_t group = form == 0 ? 2 : 4;
          // One element more than the samples, all filled with a marker, so that a write past the
          // reported count can be seen even when the whole span was done.
          std::vector<uint32_t> out(n + 1, 0xDEADBEEFu);
          int64_t u = row.start;
          const uint32_t done = form == 0
                                    ? PaintSpans::SampleRowPairSSE2(rowTop, rowBottom, rowWeight, &u, row.step, kWidth - 1, out.data(), n)
                                    : PaintSpans::SampleRowPairAVX2(rowTop, rowBottom, rowWeight, &u, row.step, kWidth - 1, out.data(), n);
          const std::string where = (form == 0 ? "SSE2" : "AVX2") + std::string(" start ") + std::to_string(row.start) + " step " +
                                    std::to_string(row.step) + " weight " + std::to_string(rowWeight) + " n " + std::to_string(n);
          // A body stops at the last full group. From start 0 with step 131149 and n = 23, samples
          // 0 to 13 are inside; SSE2 does all 14 and AVX2 does 12.
          ASSERT_EQ(done, inside / group * group) << where;
          // The position is moved on by exactly the samples done, so whoever takes over can
          // continue from it.
          EXPECT_EQ(u, row.start + row.step * done) << where;
          for (uint32_t i = 0; i < done; ++i) ASSERT_EQ(out[i], expected(row.start + row.step * i, rowWeight)) << where << " sample " << i;
          EXPECT_EQ(out[done], 0xDEADBEEFu) << where;
        }
      }
    }
  }
}

}  // namespace

namespace {

// The premultiplied over span (the form chosen here, the SSE2 form and the AVX2 form where it
// runs) against the painter's rule: a front of alpha 254 or 255 replaces the target, others
// go over it. Spans of every length up to 37, with runs of eight opaque fronts that skip the
// blend and runs that mix them with transparent and partial ones.
TEST(PaintBuffer, PremultipliedOverFormsMatchTheRule) {
  std::mt19937 random(43);
  auto state = std::make_unique<MGLPaintState>();
  // Clear fronts need no case of their own: alpha 0 makes k 256, which gives back the target's
  // alpha and colours unchanged.
  const auto rule = [](uint32_t back, uint32_t front) {
    const uint32_t a = front >> 24;
    if (a >= 254) return front | 0xFF000000u;
    const uint32_t k = 256 - a;
    uint32_t out = (255 - (((255 - (back >> 24)) * k) >> 8)) << 24;
    for (int c = 0; c < 3; ++c) {
      const uint32_t f = (front >> (8 * c)) & 255, b = (back >> (8 * c)) & 255;
      out |= std::min<uint32_t>(f + ((b * k) >> 8), 255) << (8 * c);
    }
    return out;
  };
  // Mix 0 draws the alphas at random, mix 1 makes every front opaque, and mix 2 makes the first 16
  // opaque and the rest random, so a span changes from skipping the blend to blending.
  for (int mix = 0; mix < 3; ++mix) {
    for (uint32_t n = 0; n <= 37; ++n) {
      std::vector<uint32_t> front(n), target(n), expected(n);
      for (uint32_t i = 0; i < n; ++i) {
        const uint32_t pick = random() % 5;
        uint32_t a = pick == 0 ? 0 : pick == 1 ? 255 : pick == 2 ? 254 : random() & 255;
        if (mix == 1 || (mix == 2 && i < 16)) a = 254 + (random() & 1);  // whole opaque runs
        const uint32_t colour = random() & 0xFFFFFF;
        uint32_t premultiplied = a << 24;
        // Multiplying by a + 1 and shifting keeps the ends exact: alpha 255 gives colour * 256 >>
        // 8, the colour itself, and alpha 0 gives 0.
        for (int c = 0; c < 3; ++c) premultiplied |= ((((colour >> (8 * c)) & 255) * (a + 1)) >> 8) << (8 * c);
        front[i] = pick == 0 && mix == 0 ? 0 : premultiplied;
        target[i] = random();
        expected[i] = rule(target[i], front[i]);
      }
      std::vector<uint32_t> chosen = target, vector = target;
      PaintSpans::PremultipliedOver(*state, chosen.data(), front.data(), nullptr, n);
      EXPECT_EQ(chosen, expected) << "mix " << mix << " length " << n;
      PaintSpans::PremultipliedOverSSE2(vector.data(), front.data(), n);
      EXPECT_EQ(vector, expected) << "SSE2, mix " << mix << " length " << n;
      if (SDL_HasAVX2()) {
        vector = target;
        const uint32_t done = PaintSpans::PremultipliedOverAVX2(vector.data(), front.data(), n);
        // Eight pixels a step, and the remainder is the caller's. The SSE2 form finishes it below,
        // so the comparison covers the whole span.
        EXPECT_EQ(done, n & ~7u);
        PaintSpans::PremultipliedOverSSE2(vector.data() + done, front.data() + done, n - done);
        EXPECT_EQ(vector, expected) << "AVX2, mix " << mix << " length " << n;
      }
    }
  }
}

}  // namespace

// FillClearTarget and FillRectangle take the same ARGB colour, whatever the target stores: a
// clear of an ABGR, 24-bit or 16-bit target converts the colour as a painted span does.
TEST(PaintBuffer, AClearStoresTheSameColourAsARectangleInEveryTargetFormat) {
  const struct {
    const char *name;
    uint32_t format, depth;
  } rows[] = {
      {"ARGB", formatARGB, 32}, {"ABGR", formatABGR, 32}, {"RGB 24", formatRGB, 24},
      {"BGR 24", formatBGR, 24}, {"RGB 16", formatRGB, 16},
  };
  for (const auto &row : rows) {
    // 0x704020 has three different channels, so red and blue stored in the wrong order would show;
    // green and white could not reveal that.
    for (const uint32_t colour : {0xFF704020u, 0xFF00FF00u, 0xFFFFFFFFu}) {
      SCOPED_TRACE(std::string(row.name) + " colour " + std::to_string(colour));
      MGLImage target;
      MGLImageBufferInfo info{};
      info.format = row.format;
      info.depth = row.depth;
      info.width = 8;
      info.height = 8;
      ASSERT_EQ(target.CreateBuffer(&info, 0, 1, 0), 0);
      MGLPaintBuffer paint;
      // Limits the clear to columns 0 to 3. The right half is then left for the rectangle, which
      // needs the wider view attached below.
      const MGLRect left{0, 0, 4, 8};
      ASSERT_EQ(paint.AttachTargetImage(&target, nullptr, &left), 0);
      paint.FillClearTarget(colour, 0);
      paint.Flush();
      paint.DetachTargetImage();
      const MGLRect all{0, 0, 8, 8};
      ASSERT_EQ(paint.AttachTargetImage(&target, nullptr, &all), 0);
      ASSERT_EQ(paint.FillRectangle(4, 0, 4, 8, colour, 0, 0.0), 0);
      paint.Flush();
      paint.DetachTargetImage();
      const MGLImageMemory *block = target.GetImageMemory();
      // The size of a pixel in bytes comes from the image, since it differs between the 32, 24 and
      // 16-bit targets.
      const int32_t pp = block->info.pitchPixel;
      for (int32_t y : {0, 7}) {
        const uint8_t *row_bytes = block->pixels + y * block->info.pitchLine;
        // Compares stored bytes of column 1, from the clear, with column 5, from the rectangle. No
        // expected value per format is needed: the two ways of painting only have to agree.
        EXPECT_EQ(std::memcmp(row_bytes + 1 * pp, row_bytes + 5 * pp, static_cast<std::size_t>(pp)), 0)
            << "row " << y;
      }
    }
  }
}
