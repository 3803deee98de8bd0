/*
 * Checks what a buffered render context records for its drawing calls, mostly by replaying the
 * buffer into a recording target and comparing counts, colours and materials. A small list may
 * first wait in a merge batch and becomes a buffer record when the batch is flushed, so
 * MergedIndexCount and GetRecordCount together tell where a draw stands. The context keeps one
 * slot per view, each with its own buffer and pending clear. The frame test replays all the slots
 * into a second context, where the order of views, clears and lists shows.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/paint/mgl_paint_types.h"
#include "common/movenagl/render/context/s3d_render_buffered_context.h"
#include "common/movenagl/render/material/s3d_material_flags.h"
#include "tests/movenagl/render/recording_context.h"
#include "tests/movenagl/render/recording_target.h"

namespace {

using MovenaGL::S3DRenderBufferedContext;
using render_test::RecordingContext;
using render_test::RecordingTarget;

// Flushes the context and replays its current buffer into a recording target.
RecordingTarget ReplayBuffered(S3DRenderBufferedContext *context) {
  // Draws still in the merge batch are not records yet, and the replay would miss them without
  // this flush.
  context->Flush();
  RecordingTarget target;
  // Records stay readable after a replay, but the next replay goes on behind them. Tests that
  // replay one context twice rely on getting just the newer lists.
  context->CurrentBuffer()->RenderProgressively(&target, 0);
  return target;
}

// Makes a 32-bit ARGB image and writes no pixels, since the tests look at sizes, vertex colours
// and materials and not at image content.
void MakeBufferedImage(MovenaGL::MGLImage *image, uint32_t width, uint32_t height) {
  MovenaGL::MGLImageBufferInfo info{};
  info.format = MovenaGL::formatARGB;
  info.depth = 32;
  info.width = width;
  info.height = height;
  image->CreateBuffer(&info, 0, 1, 0);
}

TEST(BufferedRenderContext, WithoutABufferNothingIsRecorded) {
  // A context built with 2 has no current buffer. Each draw must then fail with a code instead of
  // reaching through the null pointer.
  S3DRenderBufferedContext context(2);
  EXPECT_EQ(context.CurrentBuffer(), nullptr);
  MovenaGL::MGLImage image;
  MakeBufferedImage(&image, 4, 4);
  const float points[6] = {0, 0, 10, 0, 0, 10};
  MovenaGL::MGLPaintParam param{};
  EXPECT_EQ(context.FillRectangle(0, 0, 5, 5, 0xFFFFFFFF, 0, 0), 1);
  EXPECT_EQ(context.FillPolygon(points, 3, 0xFFFFFFFF, 0, 0), 1);
  EXPECT_EQ(context.DrawPoints(points, 3, 0xFFFFFFFF, 0, 0), 1);
  EXPECT_EQ(context.DrawThinLines(points, 2, 0xFFFFFFFF, 0, 0), 1);
  EXPECT_EQ(context.DrawImage(&param, &image, nullptr), 1);
  // The mesh and the image list answer 3 where the simpler draws answer 1, so a caller should
  // compare with 0 and not with one error code.
  EXPECT_EQ(context.DrawMesh(points, nullptr, 1, 1, &param, &image, nullptr), 3);
  MovenaGL::MGLImageObject *images[1] = {&image};
  EXPECT_EQ(context.DrawImageList(1, &param, images, nullptr), 3);
  EXPECT_EQ(context.Flush(), 0);
  EXPECT_EQ(context.SetCustomShaderUniform(L"u", 0, nullptr, 0), 1);
  // No view slot to keep the clear in: the clear reports that it was not made.
  EXPECT_EQ(context.FillClearTarget(0xFF000000, 0), 1);
  // An out-of-range view changes nothing.
  S3DRenderBufferedContext normal;
  MovenaGL::S3DRenderBuffer *before = normal.CurrentBuffer();
  // Views run from -1, the single view, to 1, so 2 is the first value past the end.
  EXPECT_EQ(normal.SelectParallaxView(2), 1);
  EXPECT_EQ(normal.CurrentBuffer(), before);
}

// A fan of n points gives (n - 2) x 3 indices over n vertices, so 5 points give 9. Points map one
// to one.
TEST(BufferedRenderContext, FillsLinesAndPointsBecomePrimitiveLists) {
  const float points[12] = {0, 0, 10, 0, 10, 10, 0, 10, 5, 15, 2, 3};
  struct ShapeRow {
    const char *name;
    int kind;  // 0 fill, 1 lines, 2 points
    uint32_t count;
    int32_t type;
    uint64_t indices, vertices;
  } rows[] = {
      {"triangle", 0, 3, MovenaGL::primitiveTriangle, 3, 3},
      {"pentagon fan", 0, 5, MovenaGL::primitiveTriangle, 9, 5},
      {"three segments", 1, 3, MovenaGL::primitiveLine, 6, 4},
      {"points", 2, 6, MovenaGL::primitivePoint, 6, 6},
  };
  for (const auto &row : rows) {
    S3DRenderBufferedContext context;
    // The count passed to DrawThinLines is in segments, not points: 3 segments read 4 points and
    // give 6 indices.
    int32_t result = row.kind == 0   ? context.FillPolygon(points, row.count, 0xFF102030, 0, 0)
                     : row.kind == 1 ? context.DrawThinLines(points, row.count, 0xFF102030, 0, 0)
                                     : context.DrawPoints(points, row.count, 0xFF102030, 0, 0);
    EXPECT_EQ(result, 0) << row.name;
    RecordingTarget target = ReplayBuffered(&context);
    ASSERT_EQ(target.adds.size(), 1u) << row.name;
    EXPECT_EQ(target.adds[0].type, row.type) << row.name;
    EXPECT_EQ(target.adds[0].indexCount, row.indices) << row.name;
    EXPECT_EQ(target.adds[0].vertexCount, row.vertices) << row.name;
  }
  // Two points draw nothing; fewer are refused.
  S3DRenderBufferedContext context;
  // By the fan rule two points give (2 - 2) x 3 = 0 indices, so the call succeeds and leaves no
  // list behind.
  EXPECT_EQ(context.FillPolygon(points, 2, 0xFFFFFFFF, 0, 0), 0);
  EXPECT_EQ(context.FillPolygon(points, 1, 0xFFFFFFFF, 0, 0), 3);
  EXPECT_EQ(context.FillPolygon(points, 0, 0xFFFFFFFF, 0, 0), 3);
  EXPECT_EQ(context.FillPolygon(nullptr, 5, 0xFFFFFFFF, 0, 0), 3);
  EXPECT_TRUE(ReplayBuffered(&context).adds.empty());
}

TEST(BufferedRenderContext, FillsLandOnTheirPixels) {
  // The screen plane places 2D pixels so that they project back where they were drawn.
  S3DRenderBufferedContext context;
  context.FillRectangle(10, 20, 30, 40, 0xFFFFFFFF, 0, 0);
  RecordingTarget target = ReplayBuffered(&context);
  ASSERT_EQ(target.adds.size(), 1u);
  RecordingContext projector;
  const std::vector<float> &p = target.adds[0].positions;
  ASSERT_EQ(p.size(), 12u);
  // The four vertices have three floats each, so index 6 starts the third one, the corner opposite
  // the origin. For x 10, y 20, width 30 and height 40 that corner is (40, 60).
  const double corner[3] = {p[6], p[7], p[8]};
  double out[2];
  // The projector is a separate context with untouched settings, so the match also depends on both
  // contexts starting with the same projection.
  ASSERT_TRUE(projector.GetProjectedPosition(out, corner, 100000));
  EXPECT_NEAR(out[0], 40, 1e-3);
  EXPECT_NEAR(out[1], 60, 1e-3);
}

// With paintOrderNoCare the first rectangle stays in the merge batch as 6 indices. The second one,
// without the flag, joins the batch and then flushes it, so both end up in one record of 2 x 4 = 8
// vertices.
TEST(BufferedRenderContext, OrderNoCareDefersTheFlush) {
  S3DRenderBufferedContext context;
  MovenaGL::S3DRenderBuffer *buffer = context.CurrentBuffer();
  context.FillRectangle(0, 0, 5, 5, 0xFFFFFFFF, MovenaGL::paintOrderNoCare, 0);
  EXPECT_EQ(context.MergedIndexCount(), 6u);
  EXPECT_EQ(buffer->GetRecordCount(), 0u);
  context.FillRectangle(10, 0, 5, 5, 0xFFFFFFFF, 0, 0);
  EXPECT_EQ(context.MergedIndexCount(), 0u);
  ASSERT_EQ(buffer->GetRecordCount(), 1u);
  EXPECT_EQ(buffer->GetFenceIndex(), 1u);
  // The ordered draw has already flushed the batch, so the buffer is replayed directly here.
  RecordingTarget target;
  buffer->RenderProgressively(&target, 0);
  ASSERT_EQ(target.adds.size(), 1u);
  EXPECT_EQ(target.adds[0].vertexCount, 8u);
}

// Sixteen lists of 250 indices fill the batch to 4000. Another 95 make 4095 and still fit, while
// 96 would reach 4096: the 4000 are then flushed as one record and the 96 start a new batch.
TEST(BufferedRenderContext, MergeBatchStaysUnder4096Indices) {
  const float positions[12] = {0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1};
  std::vector<uint32_t> indices(250, 0);
  // The indices cycle through 0, 1 and 2, so a list of any length stays within the three vertices
  // passed with it.
  for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<uint32_t>(i % 3);
  MovenaGL::S3DMaterial material;
  struct MergeRow {
    uint64_t extra;
    uint64_t mergedAfter;
    uint64_t recordsAfter;
  } rows[] = {{95, 4095, 0}, {96, 96, 1}};
  for (const auto &row : rows) {
    S3DRenderBufferedContext context;
    for (int i = 0; i < 16; ++i) {
      ASSERT_EQ(context.AddIndexedPrimitiveList(&material, 0, MovenaGL::primitiveTriangle, 250, 3, positions, nullptr,
                                                nullptr, nullptr, indices.data()),
                0);
    }
    EXPECT_EQ(context.MergedIndexCount(), 4000u);
    context.AddIndexedPrimitiveList(&material, 0, MovenaGL::primitiveTriangle, row.extra, 3, positions, nullptr,
                                    nullptr, nullptr, indices.data());
    EXPECT_EQ(context.MergedIndexCount(), row.mergedAfter) << row.extra;
    EXPECT_EQ(context.CurrentBuffer()->GetRecordCount(), row.recordsAfter) << row.extra;
  }
  // Large or unmergeable lists go straight to the buffer.
  S3DRenderBufferedContext context;
  context.AddIndexedPrimitiveList(&material, S3DRenderBufferedContext::renderNoMerge, MovenaGL::primitiveTriangle, 3,
                                  3, positions, nullptr, nullptr, nullptr, indices.data());
  EXPECT_EQ(context.MergedIndexCount(), 0u);
  EXPECT_EQ(context.CurrentBuffer()->GetRecordCount(), 1u);
  // A list with indices but no vertices is accepted with 0 and is not an error.
  EXPECT_EQ(context.AddIndexedPrimitiveList(&material, 0, MovenaGL::primitiveTriangle, 3, 0, positions, nullptr,
                                            nullptr, nullptr, indices.data()),
            0);
}

// A flush on the rendering thread takes the buffer's lock and then the merge lock; a merge on
// the drawing thread must never hold the merge lock while it waits for the buffer's.
TEST(BufferedRenderContext, MergesAndFlushesOnTwoThreadsNeverWaitForEachOther) {
  const float positions[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  const uint32_t indices[3] = {0, 1, 2};
  // These live on the heap because threads stuck in a deadlock go on using them after the test
  // function has returned. They are deleted only once both threads are joined.
  auto *material = new MovenaGL::S3DMaterial;
  auto *context = new S3DRenderBufferedContext;
  auto *stop = new std::atomic<bool>(false);
  std::thread flusher([context, stop] {
    while (!stop->load()) context->Finish();
  });
  std::promise<void> drew;
  std::future<void> done = drew.get_future();
  // The arrays are captured by value, so the drawing thread reads its own copies and not this
  // function's stack.
  std::thread drawer([context, material, positions, indices, &drew] {
    for (int i = 0; i < 50000; ++i) {
      context->AddIndexedPrimitiveList(material, 0, MovenaGL::primitiveTriangle, 3, 3, positions, nullptr, nullptr,
                                       nullptr, indices);
    }
    drew.set_value();
  });
  // A deadlock cannot be observed directly, so a drawing thread that has not finished within 20
  // seconds counts as one.
  if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    // Deadlocked: the threads cannot be joined, so they and what they use are left behind.
    flusher.detach();
    drawer.detach();
    FAIL() << "a merge and a flush wait for each other";
  }
  // The drawing thread is joined before the flusher is told to stop, so that flushes keep
  // competing with merges until the last draw.
  drawer.join();
  stop->store(true);
  flusher.join();
  // Lists merged after the flusher's last pass are still in the batch, and this call empties it.
  context->Finish();
  EXPECT_EQ(context->MergedIndexCount(), 0u);
  delete context;
  delete material;
  delete stop;
}

// Each vertex carries two words, a multiply and an add colour. The multiply word holds 0xFF minus
// the alpha in its three colour bytes: alpha 0x80 gives 0x7F, and opaque table colours give 0. The
// add word is the colour itself, or with paintApplyColorAdd the colour scaled by alpha, so 0x10
// becomes 0x08.
TEST(BufferedRenderContext, VertexColoursFromColourAndGradation) {
  // The points lie on one line at x 0, 50 and 100, so they sample the start, middle and end of the
  // gradation. The triangle has no area but is recorded all the same.
  const float points[6] = {0, 0, 50, 0, 100, 0};
  struct ColourRow {
    const char *name;
    uint32_t argb, flags;
    int gradation;  // 0 none, 1 linear black to white over x 0..100
    uint32_t mul[3], add[3];
  } rows[] = {
      {"plain half alpha", 0x80102030, 0, 0, {0xFF7F7F7F, 0xFF7F7F7F, 0xFF7F7F7F}, {0x102030, 0x102030, 0x102030}},
      {"alpha applied", 0x80102030, MovenaGL::paintApplyColorAdd, 0, {0xFF7F7F7F, 0xFF7F7F7F, 0xFF7F7F7F},
       {0x081018, 0x081018, 0x081018}},
      {"linear gradation", 0, 0, 1, {0xFF000000, 0xFF000000, 0xFF000000}, {0x000000, 0x7F7F7F, 0xFFFFFF}},
  };
  const uint32_t table[2] = {0xFF000000, 0xFFFFFFFF};
  for (const auto &row : rows) {
    S3DRenderBufferedContext context;
    if (row.gradation == 1) {
      ASSERT_EQ(context.SetLinearGradation(table, 2, 0, 0, 100, 0), 0);
    }
    context.FillPolygon(points, 3, row.argb, row.flags, 0);
    RecordingTarget target = ReplayBuffered(&context);
    ASSERT_EQ(target.adds.size(), 1u) << row.name;
    ASSERT_EQ(target.adds[0].colours.size(), 6u) << row.name;
    for (int v = 0; v < 3; ++v) {
      EXPECT_EQ(target.adds[0].colours[2 * v], row.mul[v]) << row.name << " vertex " << v;
      EXPECT_EQ(target.adds[0].colours[2 * v + 1], row.add[v]) << row.name << " vertex " << v;
    }
  }
  // Tables too short for their kind are refused and leave plain colour.
  S3DRenderBufferedContext context;
  EXPECT_EQ(context.SetLinearGradation(table, 0, 0, 0, 1, 1), 3);
  EXPECT_EQ(context.SetRingedGradation(table, 1, 0, 0, 0), 3);
  EXPECT_EQ(context.GradationMode(), 0u);
  // A ringed gradation picks entries of its table at any angle, however far the start angle turned.
  const uint32_t ring[3] = {0xFFFF0000, 0xFF00FF00, 0xFFFF0000};
  ASSERT_EQ(context.SetRingedGradation(ring, 3, 0, 0, -1000.0f), 0);
  // The points surround the centre, two of them extremely far away, and the start angle is turned
  // far below zero. An angle that is not wrapped into range would pick an entry outside the three
  // in the table.
  const float around[16] = {1, 0, 0, 1, -1, 0, 0, -1, 1e30f, -1e30f, 0.5f, 0.5f, -3, 2, 7, -7};
  EXPECT_EQ(context.DrawPoints(around, 8, 0, 0, 0), 0);
  RecordingTarget target = ReplayBuffered(&context);
  ASSERT_EQ(target.adds.size(), 1u);
  for (size_t v = 0; v < 8; ++v) EXPECT_EQ(target.adds[0].colours[2 * v] >> 24, 0xFFu) << v;
  context.FreeGradation();
  EXPECT_EQ(context.GradationMode(), 0u);
}

// Of these rows only the smoothed, delayable image waits in the merge batch. The additive one is
// delayable too but becomes a record at once, and its shading differs from the smoothed rows by
// the bit 0x800000000.
TEST(BufferedRenderContext, ImagesChooseTheirMaterial) {
  MovenaGL::MGLImage image;
  MakeBufferedImage(&image, 8, 4);
  struct ImageRow {
    const char *name;
    uint32_t flags;
    uint64_t shading;
    uint32_t renderFlags;
    bool mergedFirst;
  } rows[] = {
      {"additive, delayable", 0x80000000 | MovenaGL::paintDelayable, 0x820020400, 3, false},
      {"smoothed, delayable", MovenaGL::paintDelayable, 0x20020400, 1, true},
      {"smoothed, in order", 0, 0x20020400, 3, false},
      {"unsmoothed", MovenaGL::paintUnsmoothStretch | MovenaGL::paintOrderNoCare, 0x20000, 3, false},
  };
  for (const auto &row : rows) {
    S3DRenderBufferedContext context;
    MovenaGL::MGLPaintParam param{};
    param.nFlags = row.flags;
    ASSERT_EQ(context.DrawImage(&param, &image, nullptr), 0) << row.name;
    // The batch has to be looked at before the replay below, whose flush empties it.
    EXPECT_EQ(context.MergedIndexCount() != 0, row.mergedFirst) << row.name;
    RecordingTarget target = ReplayBuffered(&context);
    ASSERT_EQ(target.adds.size(), 1u) << row.name;
    EXPECT_EQ(target.adds[0].material->GetSurfaceAttribute().flagsShading, row.shading | 0x5001000) << row.name;
    // A merged image becomes a record only when the batch is flushed, so its record is not
    // compared with the flags of the row.
    if (!row.mergedFirst) {
      EXPECT_EQ(context.CurrentBuffer()->GetRecord(0)->flags, row.renderFlags) << row.name;
    }
    EXPECT_EQ(target.adds[0].vertexCount, 4u) << row.name;
  }
  // A shaped image needs three points; the frame is still closed.
  S3DRenderBufferedContext context;
  MovenaGL::MGLPaintParam param{};
  param.nFlags = MovenaGL::paintPolygonShaped;
  const float two[4] = {0, 0, 1, 1};
  param.pVertices = two;
  param.countVertex = 2;
  EXPECT_EQ(context.DrawImage(&param, &image, nullptr), 1);
  EXPECT_EQ(context.CurrentBuffer()->GetRecordCount(), 0u);
  // A mesh of 2 x 1 cells makes four triangles over six points; too many points are refused.
  const float grid[12] = {0, 0, 4, 0, 8, 0, 0, 4, 4, 4, 8, 4};
  // The param still carries the polygon flag from the refused draw above, so it is cleared before
  // the mesh uses it.
  param.nFlags = 0;
  EXPECT_EQ(context.DrawMesh(grid, nullptr, 2, 1, &param, &image, nullptr), 0);
  RecordingTarget target = ReplayBuffered(&context);
  ASSERT_EQ(target.adds.size(), 1u);
  // Two cells of two triangles give 2 x 2 x 3 = 12 indices, and the points number (2 + 1) x (1 +
  // 1) = 6.
  EXPECT_EQ(target.adds[0].indexCount, 12u);
  EXPECT_EQ(target.adds[0].vertexCount, 6u);
  // Here 65536 points in each of two rows make 131072, which is too many. In the wrapping case
  // below, each side has 2^32 points and the product 2^64 becomes 0 in 64 bits, which a check of
  // the product alone would let through.
  EXPECT_EQ(context.DrawMesh(grid, nullptr, 65535, 1, &param, &image, nullptr), 3);
  EXPECT_EQ(context.DrawMesh(grid, nullptr, 0, 1, &param, &image, nullptr), 3);
  // Sides whose point count wraps 64 bits are refused too.
  EXPECT_EQ(context.DrawMesh(grid, nullptr, 0xFFFFFFFF, 0xFFFFFFFF, &param, &image, nullptr), 3);
  // An image list is one list of all its quads.
  MovenaGL::MGLPaintParam params[3] = {};
  // Transparency counts against opacity: 128 leaves an alpha of 255 - 128 = 127, or 0x7F.
  params[1].nTransparency = 128;
  params[2].nFlags = MovenaGL::paintApplyColorMul;
  params[2].rgbColorParam = 0x00336699;
  MovenaGL::MGLImageObject *images[3] = {&image, &image, &image};
  EXPECT_EQ(context.DrawImageList(3, params, images, nullptr), 0);
  target = ReplayBuffered(&context);
  ASSERT_EQ(target.adds.size(), 1u);
  EXPECT_EQ(target.adds[0].vertexCount, 12u);
  EXPECT_EQ(target.adds[0].colours[0], 0xFFFFFFFFu);
  // An image has four vertices of two words each, so the colours of image i start at word 8 x i.
  EXPECT_EQ(target.adds[0].colours[8], 0x7FFFFFFFu);
  EXPECT_EQ(target.adds[0].colours[16], 0xFF336699u);
  // With a count of zero the null arrays do not matter and the call succeeds.
  EXPECT_EQ(context.DrawImageList(0, nullptr, nullptr, nullptr), 0);
}

// The first rectangle is already a record and the second still waits in the merge batch. The clear
// drops both, since it would cover them, and is kept as a pending colour in the view's slot and
// not as a record.
TEST(BufferedRenderContext, ClearsAndSmallSettings) {
  S3DRenderBufferedContext context;
  context.FillRectangle(0, 0, 5, 5, 0xFFFFFFFF, 0, 0);
  context.FillRectangle(0, 0, 5, 5, 0xFFFFFFFF, MovenaGL::paintOrderNoCare, 0);
  EXPECT_EQ(context.FillClearTarget(0xFF123456, 0), 0);
  EXPECT_EQ(context.CurrentBuffer()->GetRecordCount(), 0u);
  EXPECT_EQ(context.MergedIndexCount(), 0u);
  EXPECT_TRUE(context.Slot(0).clearPending);
  EXPECT_EQ(context.Slot(0).clearColour, 0xFF123456u);

  MovenaGL::S3DRenderContextInterface::RenderingCapacity capacity;
  // The bytes are filled with a pattern first, so a field that the call leaves unwritten cannot
  // pass as the expected value.
  std::memset(&capacity, 0xAB, sizeof(capacity));
  EXPECT_EQ(context.GetRenderingCapacity(&capacity), 0);
  EXPECT_EQ(capacity.kind, 3u);
  EXPECT_EQ(capacity.flags1, 1u);
  EXPECT_EQ(capacity.flags3, 0u);
}

// A feature the buffer does not keep (the environment map, the whole context set) is read back
// from the context, which stored it; one the buffer keeps is still the buffer's answer.
TEST(BufferedRenderContext, OptionalFeaturesReadBackWhatWasSet) {
  S3DRenderBufferedContext context;
  ASSERT_NE(context.CurrentBuffer(), nullptr);
  MovenaGL::MGLImage image;
  MovenaGL::EnvMappingParam set{&image, 3, {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0}};
  ASSERT_EQ(context.SetOptionalFeature(MovenaGL::featureEnvMap, 0, &set, sizeof(set)), 0);
  MovenaGL::EnvMappingParam got{};
  ASSERT_EQ(context.GetOptionalFeature(MovenaGL::featureEnvMap, 0, &got, sizeof(got)), 0);
  EXPECT_EQ(got.pImage, &image);
  EXPECT_EQ(got.typeMap, 3u);
  EXPECT_FLOAT_EQ(got.matMap[0], 2.0f);
  EXPECT_FLOAT_EQ(got.matMap[5], 2.0f);
  // Eight bytes cannot hold the whole parameter struct, so the read is refused with 3.
  EXPECT_EQ(context.GetOptionalFeature(MovenaGL::featureEnvMap, 0, &got, 8), 3);

  const uint32_t culling = 2;
  ASSERT_EQ(context.SetOptionalFeature(MovenaGL::featureFaceCulling, culling, nullptr, 0), 0);
  uint32_t read = 0;
  EXPECT_EQ(context.CurrentBuffer()->GetOptionalFeature(MovenaGL::featureFaceCulling, 0, &read, 4), 0);
  // The value is reset so that the read through the context cannot pass on what the buffer
  // returned just before.
  read = 0;
  EXPECT_EQ(context.GetOptionalFeature(MovenaGL::featureFaceCulling, 0, &read, 4), 0);
  EXPECT_EQ(read, culling);
  MovenaGL::OptionalContextSet whole{};
  EXPECT_EQ(context.GetOptionalFeature(MovenaGL::featureContextSet, 0, &whole, sizeof(whole)), 0);
  // An unknown feature answers 0xFFFFFFFF, which differs from the 3 given for a size that does not
  // fit.
  EXPECT_EQ(context.GetOptionalFeature(99, 0, &read, 4), 0xFFFFFFFF);
}

// A render buffer that remembers the unit size it was given.
class SizedRenderBuffer : public MovenaGL::S3DRenderBuffer {
 public:
  uint64_t unit = 0;
  // The size is noted and still passed on to the base class, so the buffer goes on working as
  // usual.
  uint64_t SetBufferUnitSize(uint64_t size) override {
    unit = size;
    return S3DRenderBuffer::SetBufferUnitSize(size);
  }
};

class SizedBufferedContext : public S3DRenderBufferedContext {
 public:
  // Supplies the buffer type that the size test casts to, and the caller takes over the new
  // object.
  MovenaGL::S3DRenderBuffer *CreateRenderBuffer() override { return new SizedRenderBuffer; }
};

TEST(BufferedRenderContext, RenderingBufferSizeIsInUnitsOf48) {
  SizedBufferedContext context;
  // A virtual call made while the base constructor runs does not reach the override, so a buffer
  // made there would be a plain one. Selecting view 0 on the finished object gets a buffer from
  // the override, which the cast below depends on.
  ASSERT_EQ(context.SelectParallaxView(0), 0);
  // The size is given in units: 10 x 48 = 480 reach the buffer.
  EXPECT_EQ(context.SetRenderingBufferSize(10), 0);
  EXPECT_EQ(static_cast<SizedRenderBuffer *>(context.CurrentBuffer())->unit, 480u);
}

TEST(BufferedRenderContext, FrameReplayByView) {
  {
    // Single view: selected, cleared, replayed once.
    S3DRenderBufferedContext context;
    context.FillClearTarget(7, 1);
    context.FillRectangle(0, 0, 5, 5, 0xFFFFFFFF, 0, 0);
    RecordingContext target;
    EXPECT_EQ(context.RenderBuffersTo(&target, 0), 0);
    EXPECT_EQ(target.calls, (std::vector<std::string>{"view -1", "clear 7 view -1", "list"}));
    // The replay uses up the pending clear, so a second replay would not clear again.
    EXPECT_FALSE(context.Slot(0).clearPending);
  }
  {
    // Views -1 and 0: the single view's records in both eyes, each eye's own once.
    S3DRenderBufferedContext context;
    // A parallax of 10 moves the camera by +10 for view 0 and by -10 for view 1, but only for the
    // records of the single view. An eye's own records are replayed with the camera at 0.
    context.SetParallax(10, 0, 0);
    context.FillClearTarget(1, 1);
    context.FillRectangle(0, 0, 5, 5, 0xFFFFFFFF, 0, 0);
    context.SelectParallaxView(0);
    context.FillClearTarget(2, 1);
    // Five points set this list apart from the rectangle's four in the replayed names. The
    // temporary vector lives until the call has returned, so its data pointer is valid throughout.
    context.FillPolygon(std::vector<float>{0, 0, 1, 0, 1, 1, 0, 1, 0, 2}.data(), 5, 0xFFFFFFFF, 0, 0);
    context.SelectParallaxView(1);
    context.FillClearTarget(3, 1);
    RecordingContext target;
    EXPECT_EQ(context.RenderBuffersTo(&target, 0), 0);
    // View 0 gets the shared rectangle first and then its own polygon. View 1 recorded no lists of
    // its own, so it gets just the rectangle.
    EXPECT_EQ(target.replayed, (std::vector<std::string>{"list 4 view 0 camera 10", "list 5 view 0 camera 0",
                                                         "list 4 view 1 camera -10"}));
    int clears = 0;
    // Searching backwards from position 0 can match only at the start, so this counts the calls
    // whose text begins with clear.
    for (const std::string &call : target.calls) clears += call.rfind("clear", 0) == 0;
    EXPECT_EQ(clears, 2);
    // The single view's colour 1 clears both eyes and replaces their own colours 2 and 3, which is
    // why there are two clears and not four.
    EXPECT_NE(std::find(target.calls.begin(), target.calls.end(), "clear 1 view 0"), target.calls.end());
    EXPECT_NE(std::find(target.calls.begin(), target.calls.end(), "clear 1 view 1"), target.calls.end());
    // The replay switches the target between the eyes and has to leave it on the single view
    // again.
    EXPECT_EQ(target.CurrentParallaxView(), -1);

    context.DiscardBuffers();
    for (int i = 0; i < 3; ++i) {
      EXPECT_FALSE(context.Slot(i).clearPending) << i;
      EXPECT_EQ(context.Slot(i).buffer->GetRecordCount(), 0u) << i;
      EXPECT_TRUE(context.Slot(i).buffer->IsBufferEmpty()) << i;
    }
  }
  {
    // A view's own clear counts only when the single view has none.
    S3DRenderBufferedContext context;
    context.SelectParallaxView(0);
    context.FillClearTarget(2, 1);
    context.FillRectangle(0, 0, 5, 5, 0xFFFFFFFF, 0, 0);
    RecordingContext target;
    context.RenderBuffersTo(&target, 0);
    EXPECT_NE(std::find(target.calls.begin(), target.calls.end(), "clear 2 view 0"), target.calls.end());
    // View v is kept in slot v + 1, so slot 1 belongs to view 0, whose clear has now been used.
    EXPECT_FALSE(context.Slot(1).clearPending);
  }
}

}  // namespace
