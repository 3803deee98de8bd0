/*
 * Checks how a list of image draws collects its entries and turns them into triangle lists. A
 * recording sink stands in for the render buffer and keeps what each call passes, while a fake
 * material, installed through a process-wide hook, lets drawing go ahead without the render
 * subsystem. The tests first look at stored entries, above all at pointers into the list's own
 * arrays after these have grown, then draw and compare runs, corners, colours and indices. Each
 * test that installs the hook clears it right after drawing, so that later tests do not inherit
 * it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/paint/mgl_draw_image_param_list.h"

namespace {

using namespace MovenaGL;

// Records the triangle lists a render buffer would receive.
struct RecordingSink : MGLTriangleListSink {
  // Holds copies, so a recorded call does not depend on arrays the caller may reuse or free after
  // it returns.
  struct Call {
    uint32_t format, triangles, vertices;
    std::vector<float> positions, texCoords;
    std::vector<uint32_t> colours, indices;
  };
  std::vector<Call> calls;
  // The copy lengths state the layout expected from the list: per vertex four position floats, two
  // texture floats and two colours, and per triangle three indices.
  int32_t AddIndexedTriangleList(S3DMaterial *, uint32_t format, uint32_t triangles, uint32_t vertices,
                                 const float *positions, const float *normals, const float *texCoords,
                                 const uint32_t *colours, const uint32_t *indices) override {
    EXPECT_EQ(normals, nullptr);
    calls.push_back(Call{format, triangles, vertices,
                         std::vector<float>(positions, positions + 4 * vertices),
                         std::vector<float>(texCoords, texCoords + 2 * vertices),
                         std::vector<uint32_t>(colours, colours + 2 * vertices),
                         std::vector<uint32_t>(indices, indices + 3 * triangles)});
    return 0;
  }
};

// The null material will do because the sink ignores it. The flag 0x4 is there for the test that
// passes 0x4 as the mask and expects nothing to be drawn.
bool FakeMaterial(MGLNoShadeMaterial *out, MGLImageObject *, uint32_t, uint32_t mode) {
  EXPECT_EQ(mode, 0x20000000u);
  out->material = nullptr;
  out->flags = 0x4;
  return true;
}

// Value initialisation leaves the other fields zero, so a plain entry has no affine, no vertices
// and no transparency.
MGLPaintParam Param(int32_t x = 0, int32_t y = 0) {
  MGLPaintParam p{};
  p.ptPaintX = x;
  p.ptPaintY = y;
  return p;
}

TEST(DrawImageParamList, GrowthAndPlacement) {
  MGLImage image;
  MGLImageBufferInfo info{formatARGB, 32, 8, 8, 0, 0, 0, 0, 0, 0};
  image.CreateBuffer(&info, 0, 1, 0);
  MGLDrawImageParamList list;
  // A base affine that just moves is folded into the integer position, rounded to nearest: 1 +
  // 10.4 gives 11 and 2 + 20.6 gives 23. The entry then needs no affine of its own.
  list.baseAffine = MGLAffine{1, 0, 0, 1, 10.4f, 20.6f};
  list.AddImage(Param(1, 2), &image, nullptr);
  EXPECT_EQ(list.GetEntries()[0].ptPaintX, 11);
  EXPECT_EQ(list.GetEntries()[0].ptPaintY, 23);
  EXPECT_EQ(list.GetEntries()[0].pAffine, nullptr);
  // A null source rectangle stands for the whole image.
  EXPECT_EQ(list.GetSourceRects()[0].width, 8);
  list.AddImage(Param(), nullptr, nullptr);
  EXPECT_EQ(list.GetCount(), 1u) << "null images are ignored";
  for (int i = 1; i < 9; ++i) list.AddImage(Param(), &image, nullptr);
  EXPECT_EQ(list.GetCount(), 9u);
  EXPECT_EQ(list.GetCapacity(), 16u);

  MGLDrawImageParamList rotated;
  // A quarter turn followed by a move of 5 to the right, which takes the point (i, 0) to (5, i).
  // The paint position is folded into the entry's affine, so the entry itself is left at 0.
  rotated.baseAffine = MGLAffine{0, 1, -1, 0, 5, 0};
  // Twenty entries make the arrays grow while earlier entries already point at their affines. A
  // pointer not moved along would show another entry's a23 or freed memory.
  for (int i = 0; i < 20; ++i) rotated.AddImage(Param(i, 0), &image, nullptr);
  for (int i = 0; i < 20; ++i) {
    const MGLPaintParam &e = rotated.GetEntries()[i];
    ASSERT_NE(e.pAffine, nullptr);
    EXPECT_EQ(e.ptPaintX, 0);
    EXPECT_EQ(e.pAffine->a13, 5.0f) << "entry " << i << " still points at its own affine";
    EXPECT_EQ(e.pAffine->a23, static_cast<float>(i));
  }
}

TEST(DrawImageParamList, RunsPerSourceTextureAndColours) {
  MGLImage atlas, other;
  MGLImageBufferInfo info{formatARGB, 32, 64, 64, 0, 0, 0, 0, 0, 0};
  atlas.CreateBuffer(&info, 0, 1, 0);
  other.CreateBuffer(&info, 0, 1, 0);
  std::vector<MGLImageObject *> pieces;
  for (int i = 0; i < 3; ++i) {
    // Three 16 x 16 pieces side by side at y 8, each a reference to the same atlas.
    const MGLRect part{16 * i, 8, 16, 16};
    pieces.push_back(atlas.NewReference(&part, 0, 0));
  }
  MGLDrawImageParamList list;
  MGLPaintParam coloured = Param(100, 0);
  coloured.nFlags = paintApplyColorMul;
  coloured.rgbColorParam = 0xFF808080;
  coloured.nTransparency = 64;
  list.AddImage(coloured, pieces[0], nullptr);
  list.AddImage(Param(), pieces[1], nullptr);
  list.AddImage(Param(), pieces[2], nullptr);
  // A different texture ends the run. The three pieces go out as one call of 3 x 4 vertices and 3
  // x 2 triangles, and this image as a second call.
  list.AddImage(Param(), &other, nullptr);
  RecordingSink sink;
  mglSetImageNoShadeMaterialHook(nullptr);  // a render context made earlier in this process installs it
  list.DrawToRenderBuffer(&sink, 0, -1);
  EXPECT_TRUE(sink.calls.empty()) << "without the render subsystem's material nothing is drawn";
  mglSetImageNoShadeMaterialHook(&FakeMaterial);
  list.DrawToRenderBuffer(&sink, 0x4, -1);
  EXPECT_TRUE(sink.calls.empty()) << "a material sharing a bit with the mask is skipped";
  list.DrawToRenderBuffer(&sink, 0, -1);
  mglSetImageNoShadeMaterialHook(nullptr);
  ASSERT_EQ(sink.calls.size(), 2u);
  EXPECT_EQ(sink.calls[0].vertices, 12u);
  EXPECT_EQ(sink.calls[0].triangles, 6u);
  EXPECT_EQ(sink.calls[0].format, 3u);
  EXPECT_EQ(sink.calls[1].vertices, 4u);
  // The transparency turns into alpha 255 - 64 = 191, or 0xBF, while the colour channels are kept
  // as given.
  EXPECT_EQ(sink.calls[0].colours[0], 0xBF808080u) << "multiply colour with alpha 255 - 64";
  EXPECT_EQ(sink.calls[0].colours[1], 0u);
  EXPECT_EQ(sink.calls[0].positions[0], 100.0f);
  // Corners (0,0), (0,h), (w,h), (w,0); texture coordinates in the atlas.
  EXPECT_EQ(sink.calls[0].texCoords[2 * 4 + 0], 16.0f) << "second piece starts at x 16";
  EXPECT_EQ(sink.calls[0].texCoords[2 * 4 + 1], 8.0f);
  // Vertices come four to an image, so vertex 2 is a corner of the first piece and vertex 4 opens
  // the second.
  EXPECT_EQ(sink.calls[0].texCoords[2 * 2 + 0], 16.0f) << "first piece's third corner (w, h)";
  // Each rectangle is split along the diagonal from its first to its third corner, and its indices
  // start at four times its number.
  EXPECT_EQ(sink.calls[0].indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 8, 9, 10, 8, 10, 11}));
  // NewReference hands over ownership, so the test deletes the pieces itself.
  for (MGLImageObject *piece : pieces) delete piece;
}

}  // namespace

namespace {

// Polygon entries keep their own copies of the vertices, which move with the list's vertex
// array as it grows; each is drawn as a fan of count - 2 triangles, one of fewer than three
// vertices as nothing.
TEST(DrawImageParamList, PolygonEntriesAreFansOverTheirOwnVertices) {
  MGLImage image;
  MGLImageBufferInfo info{formatARGB, 32, 64, 64, 0, 0, 0, 0, 0, 0};
  image.CreateBuffer(&info, 0, 1, 0);
  MGLDrawImageParamList list;
  constexpr int kEntries = 12;
  for (int i = 0; i < kEntries; ++i) {
    // A pentagon whose first corner names its entry.
    const float corners[10] = {static_cast<float>(i), 0, 10, 0, 12, 8, 5, 12, 0, 8};
    // The corner array lives for one pass of the loop, so an entry that kept this pointer would be
    // left dangling.
    MGLPaintParam p = Param(100, 200);
    p.nFlags = paintPolygonShaped;
    p.pVertices = corners;
    p.countVertex = 5;
    list.AddImage(p, &image, nullptr);
  }
  // Two vertices enclose no area; the entry is stored but must add neither vertices nor triangles
  // to the totals below.
  const float line[4] = {0, 0, 5, 5};
  MGLPaintParam thin = Param();
  thin.nFlags = paintPolygonShaped;
  thin.pVertices = line;
  thin.countVertex = 2;
  list.AddImage(thin, &image, nullptr);
  for (int i = 0; i < kEntries; ++i) {
    const MGLPaintParam &e = list.GetEntries()[i];
    ASSERT_EQ(e.countVertex, 5u);
    EXPECT_EQ(e.pVertices[0], static_cast<float>(i)) << "entry " << i << " still points at its own copy";
  }

  RecordingSink sink;
  mglSetImageNoShadeMaterialHook(&FakeMaterial);
  list.DrawToRenderBuffer(&sink, 0, -1);
  mglSetImageNoShadeMaterialHook(nullptr);
  ASSERT_EQ(sink.calls.size(), 1u);
  const RecordingSink::Call &call = sink.calls[0];
  EXPECT_EQ(call.vertices, 5u * kEntries);
  EXPECT_EQ(call.triangles, 3u * kEntries);
  // A pentagon gives three triangles, nine indices, so the second entry owns indices 9 to 17. Its
  // fan turns about vertex 5, the first of its own.
  const std::vector<uint32_t> second(call.indices.begin() + 9, call.indices.begin() + 18);
  EXPECT_EQ(second, (std::vector<uint32_t>{5, 6, 7, 5, 7, 8, 5, 8, 9}));
  // Entry 3's third corner (12, 8), placed at its paint position.
  EXPECT_EQ(call.positions[4 * (15 + 2)], 112.0f);
  // Entry 3 starts at vertex 3 * 5 = 15, so its third corner is vertex 17, at 100 + 12 and 200 +
  // 8.
  EXPECT_EQ(call.positions[4 * (15 + 2) + 1], 208.0f);
  // Texture coordinates are the corners before the paint position is added, here the x of 3 that
  // names the entry.
  EXPECT_EQ(call.texCoords[2 * 15], 3.0f);
}

// A side-by-side image shows one half: the right one for side 1.
TEST(DrawImageParamList, ASideBySideImageDrawsTheHalfOfItsSide) {
  MGLImage image;
  MGLImageBufferInfo info{formatARGB | formatFlagSideBySide, 32, 64, 32, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(image.CreateBuffer(&info, 0, 1, 0), 0);
  MGLDrawImageParamList list;
  // The 64-pixel image holds two views of 32. The rectangle names the left one, and drawing for
  // side 1 has to shift it by 32 without changing the stored entry, as the second draw shows.
  const MGLRect left{0, 0, 32, 32};
  list.AddImage(Param(), &image, &left);
  RecordingSink sink;
  mglSetImageNoShadeMaterialHook(&FakeMaterial);
  list.DrawToRenderBuffer(&sink, 0, 1);
  list.DrawToRenderBuffer(&sink, 0, -1);
  mglSetImageNoShadeMaterialHook(nullptr);
  ASSERT_EQ(sink.calls.size(), 2u);
  EXPECT_EQ(sink.calls[0].texCoords[0], 32.0f) << "side 1 starts at the right half";
  EXPECT_EQ(sink.calls[1].texCoords[0], 0.0f) << "no side: the rectangle as given";
}

}  // namespace
