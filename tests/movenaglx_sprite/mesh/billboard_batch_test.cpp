// Billboard batches over real images: frames in one atlas (one triangle list) or apart (one
// list a run of equal frames), the quad corners, the materials chosen by flags, and who owns
// the image references handed to the buffer.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/movenagl/image/mgl_image_memory.h"
#include "common/movenagl/image/mgl_multi_image.h"
#include "common/movenagl/image/mgl_smart_image.h"
#include "common/movenagl/render/material/mgl_image_no_shade_material.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "common/movenaglx/sprite/mesh/s3d_mesh_shaper.h"
#include "mesh/mesh_list_buffer.h"

namespace {

using MovenaGL::MGLImageNoShadeMaterialInterface;
using MovenaGL::MGLMatrix3x4;
using MovenaGL::MGLRect;
using MovenaGL::S3DMeshShaper;

// The columns are the directions a billboard is built from: the first runs along its width, the
// second along its height, and the third, negated, is its normal.
constexpr MGLMatrix3x4 kBillboardIdentity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};

// Three 8 x 4 frames, packed into one sheet or left apart.
void MakeBillboardFrames(MovenaGL::MGLMultiImage &image, bool oneAtlas, uint32_t frames = 3) {
  MovenaGL::MGLImageBufferInfo info{};
  info.format = MovenaGL::formatARGB;
  info.depth = 32;
  info.width = 8;
  info.height = 4;
  // The assertions return from this helper alone, and they need a void function, which is why the
  // image is passed in rather than returned.
  ASSERT_EQ(image.CreateBuffer(&info, 0, frames, 0), 0);
  if (oneAtlas) {
    // Merging moves the frames into a shared sheet. Without this step an image of several frames
    // has no common atlas, which sends AddBillboards down its other path.
    ASSERT_EQ(image.NormalizeFormat(0, 0, MovenaGL::normalizeFormatMergeAnimation, 64, 64), 0);
  }
}

std::vector<MGLRect> BillboardFrameRects(MovenaGL::MGLMultiImage &image) {
  std::vector<MGLRect> rects(image.GetFrameCount());
  // The call fills the rectangles and returns a new reference that the caller owns. Just the
  // rectangles are wanted here, so the reference is deleted at once; deleting null would do no
  // harm.
  delete image.NewAnimationReference(rects.data(), image.GetFrameCount());
  return rects;
}

// After the image come the origin in frame pixels, the two pixel scales, the angle in degrees and
// the depth offset. With the origin at (0, 0) a billboard's position is the corner of its frame.
S3DMeshShaper::BillboardParams BillboardTestParams(MovenaGL::MGLImageObject *image) {
  return S3DMeshShaper::BillboardParams{image, 0, 0, 1, 1, 0, 0};
}

void ExpectBillboardCorner(const mesh_test::MeshListBuffer::List &list, uint64_t vertex, float x, float y,
                  float z) {
  EXPECT_NEAR(list.positions[vertex * 4], x, 1e-4f) << "vertex " << vertex;
  EXPECT_NEAR(list.positions[vertex * 4 + 1], y, 1e-4f) << "vertex " << vertex;
  EXPECT_NEAR(list.positions[vertex * 4 + 2], z, 1e-4f) << "vertex " << vertex;
}

TEST(BillboardBatch, NothingOrNoImage) {
  MovenaGL::MGLMultiImage image;
  MakeBillboardFrames(image, true);
  S3DMeshShaper shaper;
  mesh_test::MeshListBuffer buffer;
  const float view[3] = {0, 0, 0};
  const float position[4] = {0, 0, 0, 0};
  // Asking for no billboards succeeds with 0, whereas a missing image below is refused with 1.
  EXPECT_EQ(shaper.AddBillboards(&buffer, kBillboardIdentity, view, 0, BillboardTestParams(&image),
                                 0, position, nullptr, nullptr, nullptr, nullptr, nullptr),
            0);
  EXPECT_EQ(shaper.AddBillboards(&buffer, kBillboardIdentity, view, 0,
                                 BillboardTestParams(nullptr), 1, position, nullptr, nullptr,
                                 nullptr, nullptr, nullptr),
            1);
  EXPECT_TRUE(buffer.lists.empty());
  EXPECT_TRUE(buffer.kept.empty());
  // Neither call gets as far as building vertices, so the shaper's own position array has not been
  // allocated.
  EXPECT_EQ(shaper.positions.items, nullptr);
}

TEST(BillboardBatch, QuadCorners) {
  // Corners of frame pixels (0, 0), (8, 0), (0, 4), (8, 4) for a billboard at (1, 2, 3).
  const MGLMatrix3x4 turned{{{0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}}};  // columns Z, X, Y
  // The directions have four floats each, like the positions.
  const float fromZ[4] = {0, 0, 1, 0};
  const float fromX[4] = {1, 0, 0, 0};
  const float stretch2[1] = {2};
  const float half[1] = {0.5f};
  // Corners are worked out by hand. Centred, pixel (0, 0) less the origin (4, 2) plus the position
  // gives (-3, 0, 3). With scales 2 and 3 and a billboard scale of 0.5, the 8 x 4 frame becomes 8
  // x 6. A stretch of 2 makes the width 16, so x runs from -7 to 9. Facing +X, the width runs
  // along -Z, from 3 to -5.
  const struct {
    const char *name;
    MGLMatrix3x4 basis;
    S3DMeshShaper::BillboardParams params;  // image filled in below
    const float *scales, *directions, *stretches;
    float corners[4][3];
    float normal[3];
  } cases[] = {
      {"centred origin", kBillboardIdentity, {nullptr, 4, 2, 1, 1, 0, 0}, nullptr, nullptr,
       nullptr, {{-3, 0, 3}, {5, 0, 3}, {-3, 4, 3}, {5, 4, 3}}, {0, 0, -1}},
      {"angle 90: corner 1 along the second column", kBillboardIdentity,
       {nullptr, 0, 0, 1, 1, 90, 0}, nullptr, nullptr, nullptr,
       {{1, 2, 3}, {1, 10, 3}, {-3, 2, 3}, {-3, 10, 3}}, {0, 0, -1}},
      {"basis columns", turned, {nullptr, 0, 0, 1, 1, 0, 0}, nullptr, nullptr, nullptr,
       {{1, 2, 3}, {1, 2, 11}, {5, 2, 3}, {5, 2, 11}}, {0, -1, 0}},
      {"pixel scales and a billboard scale", kBillboardIdentity, {nullptr, 0, 0, 2, 3, 0, 0},
       half, nullptr, nullptr, {{1, 2, 3}, {9, 2, 3}, {1, 8, 3}, {9, 8, 3}}, {0, 0, -1}},
      {"facing +Z, stretched: double width, normals from the view", turned,
       {nullptr, 4, 2, 1, 1, 0, 0}, nullptr, fromZ, stretch2,
       {{-7, 0, 3}, {9, 0, 3}, {-7, 4, 3}, {9, 4, 3}}, {0, -1, 0}},
      {"facing +X", kBillboardIdentity, {nullptr, 0, 0, 1, 1, 0, 0}, nullptr, fromX, nullptr,
       {{1, 2, 3}, {1, 2, -5}, {1, 6, 3}, {1, 6, -5}}, {0, 0, -1}},
  };
  MovenaGL::MGLMultiImage image;
  MakeBillboardFrames(image, true);
  const float position[4] = {1, 2, 3, 0};
  // Each row has a depth offset of 0, so the view position does not move the corners.
  const float view[3] = {0, 0, -50};
  for (const auto &row : cases) {
    SCOPED_TRACE(row.name);
    S3DMeshShaper::BillboardParams params = row.params;
    // The table cannot name the image, so each row's copy of the parameters receives it here.
    params.image = &image;
    S3DMeshShaper shaper;
    mesh_test::MeshListBuffer buffer;
    ASSERT_EQ(shaper.AddBillboards(&buffer, row.basis, view, 0, params, 1, position, nullptr,
                                   nullptr, row.scales, row.directions, row.stretches),
              0);
    ASSERT_EQ(buffer.lists.size(), 1u);
    const auto &list = buffer.lists[0];
    for (uint64_t k = 0; k < 4; ++k) {
      ExpectBillboardCorner(list, k, row.corners[k][0], row.corners[k][1], row.corners[k][2]);
      // The normal comes from the basis even in the rows that give a facing direction: the third
      // column of the turned basis is +Y, so its normal is -Y.
      EXPECT_EQ(list.normals[k * 4], row.normal[0]);
      EXPECT_EQ(list.normals[k * 4 + 1], row.normal[1]);
      EXPECT_EQ(list.normals[k * 4 + 2], row.normal[2]);
      EXPECT_EQ(list.normals[k * 4 + 3], 0.0f);
    }
  }
}

TEST(BillboardBatch, DepthOffsetPushesAwayFromTheView) {
  MovenaGL::MGLMultiImage image;
  MakeBillboardFrames(image, true);
  // The origin (4, 2) is the middle of the 8 x 4 frame, so each quad is centred on its position,
  // and the offset pushes it 2 units along the line from the view.
  S3DMeshShaper::BillboardParams params{&image, 4, 2, 1, 1, 0, 2};
  const float positions[12] = {0, 0, 10, 0, 6, 8, 0, 0, 0, 0, 0, 0};
  const float view[3] = {0, 0, 0};
  S3DMeshShaper shaper;
  mesh_test::MeshListBuffer buffer;
  ASSERT_EQ(shaper.AddBillboards(&buffer, kBillboardIdentity, view, 0, params, 3, positions,
                                 nullptr, nullptr, nullptr, nullptr, nullptr),
            0);
  const auto &list = buffer.lists[0];
  // The centred quads' centres: 10 -> 12 along +Z, (6, 8) at 10 -> (7.2, 9.6) at 12; one at
  // the view position has no direction to be pushed along and stays.
  const float centres[3][3] = {{0, 0, 12}, {7.2f, 9.6f, 0}, {0, 0, 0}};
  for (int b = 0; b < 3; ++b) {
    for (int a = 0; a < 3; ++a) {
      float sum = 0;
      // The mean of the four corners is the quad's centre, which checks the push without depending
      // on the order of the corners.
      for (int k = 0; k < 4; ++k) sum += list.positions[(b * 4 + k) * 4 + a];
      EXPECT_NEAR(sum / 4, centres[b][a], 1e-4f) << b << " " << a;
    }
  }
}

TEST(BillboardBatch, OneAtlasOneList) {
  MovenaGL::MGLMultiImage image;
  MakeBillboardFrames(image, true);
  const std::vector<MGLRect> rects = BillboardFrameRects(image);
  ASSERT_EQ(rects.size(), 3u);
  // If two frames lay at the same place in the sheet, the texture coordinate checks below could
  // not tell a wrong frame from the right one.
  ASSERT_NE(rects[1].x + rects[1].y, rects[0].x + rects[0].y) << "frames placed apart";
  const float positions[16] = {0, 0, 0, 0, 10, 0, 0, 0, 20, 0, 0, 0, 30, 0, 0, 0};
  const uint64_t frames[4] = {0, 2, 1, 3};  // 3 is the frame count: frame 0
  // Two words a billboard: the colour and the colour added to it.
  const uint32_t colours[8] = {0x11111111u, 1, 0x22222222u, 2, 0x33333333u, 3, 0x44444444u, 4};
  const float view[3] = {0, 0, -10};
  S3DMeshShaper shaper;
  mesh_test::MeshListBuffer buffer;
  ASSERT_EQ(shaper.AddBillboards(&buffer, kBillboardIdentity, view, 0, BillboardTestParams(&image),
                                 4, positions, frames, colours, nullptr, nullptr, nullptr),
            0);
  ASSERT_EQ(buffer.lists.size(), 1u);
  const auto &list = buffer.lists[0];
  EXPECT_EQ(list.flags, 0u);
  // Four billboards at two triangles and four vertices each share the one list.
  EXPECT_EQ(list.triangleCount, 8u);
  EXPECT_EQ(list.vertexCount, 16u);
  // The frame number is taken modulo the frame count, so 3 of 3 shows frame 0.
  const uint64_t shown[4] = {0, 2, 1, 0};
  for (uint32_t b = 0; b < 4; ++b) {
    SCOPED_TRACE(b);
    const MGLRect &r = rects[shown[b]];
    // Texture coordinates are in pixels of the sheet, not in the range 0 to 1, and follow the same
    // corner order as the positions.
    const float expected[8] = {float(r.x), float(r.y), float(r.x + r.width), float(r.y),
                               float(r.x), float(r.y + r.height), float(r.x + r.width),
                               float(r.y + r.height)};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(list.texCoords[b * 8 + k], expected[k]);
    for (int k = 0; k < 4; ++k) {
      // All four corners of a quad repeat the pair given for their billboard.
      EXPECT_EQ(list.colours[(b * 4 + k) * 2], colours[b * 2]);
      EXPECT_EQ(list.colours[(b * 4 + k) * 2 + 1], colours[b * 2 + 1]);
    }
    // Indices continue through the list, so billboard 1 uses 4, 5, 6 and 5, 7, 6. Both triangles
    // share the diagonal between corners 1 and 2.
    const uint32_t base = b * 4;
    EXPECT_EQ(std::vector<uint32_t>(list.indices.begin() + b * 6, list.indices.begin() + b * 6 + 6),
              (std::vector<uint32_t>{base, base + 1, base + 2, base + 1, base + 3, base + 2}));
  }
  // The buffer keeps a reference of its own to the atlas; colours choose vertex alpha.
  ASSERT_EQ(buffer.kept.size(), 1u);
  auto *kept = static_cast<MovenaGL::MGLImageObject *>(buffer.kept[0]);
  // The buffer must not be given the caller's image, because it deletes what it keeps.
  EXPECT_NE(kept, &image);
  // The reference has a memory object of its own, so what is compared is where the two chains end,
  // which is the shared atlas.
  EXPECT_EQ(MovenaGL::MGLImageMemory::ChainRoot(kept->GetImageMemory()),
            MovenaGL::MGLImageMemory::ChainRoot(image.GetFrameMemory(0)));
  MGLImageNoShadeMaterialInterface *set =
      MGLImageNoShadeMaterialInterface::GetImageNoShadeMaterials(kept, nullptr);
  ASSERT_NE(set, nullptr);
  // Mode 2 is also what the flag 0x20000000 selects; here giving colours is enough, with no flags
  // set.
  EXPECT_EQ(list.material, set->GetMaterial(2, 0));

  // Without colours: white and nothing added.
  mesh_test::MeshListBuffer plain;
  shaper.AddBillboards(&plain, kBillboardIdentity, view, 0, BillboardTestParams(&image), 1,
                       positions, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(plain.lists[0].colours[0], 0xFFFFFFFFu);
  EXPECT_EQ(plain.lists[0].colours[1], 0u);
}

TEST(BillboardBatch, RenderFlagsChooseTheMaterial) {
  // The combined rows show which flag wins. For the mode 0x800 comes before 0x800000000, and that
  // before 0x20000000; for the depth 0x20000 comes before 0x40000. Mode and depth are chosen
  // independently, so 0x800 with 0x40000 gives 4 and 2.
  const struct {
    uint64_t flags;
    uint32_t mode, depth;  // material mode x 3 + depth of the set
  } cases[] = {
      {0x800, 4, 0},         {0x800000000, 3, 0},  {0x20000000, 2, 0},
      {0, 0, 0},             {0x20000, 0, 1},      {0x40000, 0, 2},
      {0x800 | 0x40000, 4, 2}, {0x800000000 | 0x20000 | 0x40000, 3, 1},
      {0x800 | 0x800000000 | 0x20000000, 4, 0},
  };
  MovenaGL::MGLMultiImage image;
  MakeBillboardFrames(image, true);
  const float position[4] = {0, 0, 0, 0};
  const float view[3] = {0, 0, -10};
  S3DMeshShaper shaper;
  for (const auto &row : cases) {
    SCOPED_TRACE(row.flags);
    // The shaper serves all rows while each row has a buffer of its own, so the kept reference and
    // the list belong to that row alone.
    mesh_test::MeshListBuffer buffer;
    ASSERT_EQ(shaper.AddBillboards(&buffer, kBillboardIdentity, view, row.flags,
                                   BillboardTestParams(&image), 1, position, nullptr, nullptr,
                                   nullptr, nullptr, nullptr),
              0);
    ASSERT_EQ(buffer.kept.size(), 1u);
    // The materials belong to the reference the buffer keeps, not to the image passed in, so the
    // set is looked up there.
    MGLImageNoShadeMaterialInterface *set = MGLImageNoShadeMaterialInterface::GetImageNoShadeMaterials(
        static_cast<MovenaGL::MGLImageObject *>(buffer.kept[0]), nullptr);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(buffer.lists[0].material, set->GetMaterial(row.mode, row.depth));
  }
}

TEST(BillboardBatch, FramesApartOneListARun) {
  MovenaGL::MGLMultiImage image;
  MakeBillboardFrames(image, false);
  std::vector<MGLRect> probe(3);
  // A null answer is the precondition for this test: it makes AddBillboards take a separate
  // reference for each frame.
  ASSERT_EQ(image.NewAnimationReference(probe.data(), 3), nullptr) << "no common atlas";
  const float positions[20] = {0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0};
  const uint64_t frames[5] = {1, 1, 2, 1, 3};  // 3 is the frame count: frame 0
  const float scales[5] = {1, 2, 1, 1, 1};
  const float view[3] = {0, 0, -10};
  S3DMeshShaper shaper;
  mesh_test::MeshListBuffer buffer;
  ASSERT_EQ(shaper.AddBillboards(&buffer, kBillboardIdentity, view, 0, BillboardTestParams(&image),
                                 5, positions, frames, nullptr, scales, nullptr, nullptr),
            0);
  // The frames shown are 1, 1, 2, 1 and 0. Just neighbours with the same frame are joined, so the
  // later frame 1 starts a list of its own and the billboards stay in the order given.
  ASSERT_EQ(buffer.lists.size(), 4u);
  const uint32_t runs[4] = {2, 1, 1, 1};
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(buffer.lists[r].triangleCount, runs[r] * 2) << r;
    EXPECT_EQ(buffer.lists[r].indices[0], 0u) << "each run counts its own vertices";
  }
  // Each frame's reference once a call (1, 2, then 0), kept by the buffer; the material
  // comes from the reference of the run's frame.
  ASSERT_EQ(buffer.kept.size(), 3u);
  // The references are kept in the order in which their frames are first used, not in frame order.
  const uint32_t keptFrames[3] = {1, 2, 0};
  for (int k = 0; k < 3; ++k) {
    auto *reference = static_cast<MovenaGL::MGLImageObject *>(buffer.kept[k]);
    EXPECT_EQ(MovenaGL::MGLImageMemory::ChainRoot(reference->GetImageMemory()),
              MovenaGL::MGLImageMemory::ChainRoot(image.GetFrameMemory(keptFrames[k])))
        << k;
  }
  MGLImageNoShadeMaterialInterface *set1 = MGLImageNoShadeMaterialInterface::GetImageNoShadeMaterials(
      static_cast<MovenaGL::MGLImageObject *>(buffer.kept[0]), nullptr);
  EXPECT_EQ(buffer.lists[0].material, set1->GetMaterial(0, 0));
  EXPECT_EQ(buffer.lists[2].material, buffer.lists[0].material) << "frame 1 again";
  // Texture coordinates cover the whole frame; the second billboard of the run is scaled.
  EXPECT_EQ(buffer.lists[0].texCoords,
            (std::vector<float>{0, 0, 8, 0, 0, 4, 8, 4, 0, 0, 8, 0, 0, 4, 8, 4}));
  // Vertex 7 is the last corner of the second billboard. Its scale is 2, so the 8 x 4 frame
  // reaches 16 and 8 from its position at x = 1.
  ExpectBillboardCorner(buffer.lists[0], 7, 1 + 16, 8, 0);
}

TEST(BillboardBatch, TheOwnersImageOutlivesTheBuffersReferences) {
  // One frame over one block: the atlas is the owner's own memory, whose 2D drawing keeps a
  // material set of its own there.
  for (const bool apart : {false, true}) {
    SCOPED_TRACE(apart ? "frames apart" : "one atlas");
    MovenaGL::MGLMultiImage image;
    // One frame gives the case where the atlas is the owner's memory, and two unmerged frames give
    // the case without an atlas. With one frame, the frame number 1 used below wraps to 0.
    MakeBillboardFrames(image, false, apart ? 2 : 1);
    const float positions[8] = {0, 0, 0, 0, 1, 0, 0, 0};
    const uint64_t frames[2] = {0, 1};
    const float view[3] = {0, 0, -10};
    S3DMeshShaper shaper;
    mesh_test::MeshListBuffer buffer;
    ASSERT_EQ(shaper.AddBillboards(&buffer, kBillboardIdentity, view, 0,
                                   BillboardTestParams(&image), 2, positions, frames, nullptr,
                                   nullptr, nullptr, nullptr),
              0);
    // The owner's own set (its 2D drawing) holds none of the buffer's materials.
    MGLImageNoShadeMaterialInterface *ownSet =
        MGLImageNoShadeMaterialInterface::GetImageNoShadeMaterials(&image, nullptr);
    ASSERT_NE(ownSet, nullptr);
    // Both the set and the material are fetched before the buffer is cleared, so that the same
    // pointers can be compared afterwards.
    MovenaGL::S3DMaterial *ownMaterial =
        MGLImageNoShadeMaterialInterface::SelectImageMaterial(&image, 0, 0, nullptr);
    ASSERT_NE(ownMaterial, nullptr);
    for (const auto &list : buffer.lists) {
      ASSERT_NE(list.material, nullptr);
      // The whole set is searched, not just the material these flags would pick: a material shared
      // with the owner would go away with the buffer's reference and leave the owner with a
      // dangling pointer.
      for (uint32_t mode = 0; mode < MGLImageNoShadeMaterialInterface::kModeCount; ++mode) {
        for (uint32_t depth = 0; depth < MGLImageNoShadeMaterialInterface::kDepthCount; ++depth) {
          EXPECT_NE(list.material, ownSet->GetMaterial(mode, depth));
        }
      }
    }
    buffer.Clear();  // deletes what the buffer was given
    // Getting the same set and material back shows that clearing the buffer did not make the owner
    // rebuild them.
    EXPECT_EQ(MGLImageNoShadeMaterialInterface::GetImageNoShadeMaterials(&image, nullptr), ownSet);
    EXPECT_EQ(MGLImageNoShadeMaterialInterface::SelectImageMaterial(&image, 0, 0, nullptr),
              ownMaterial);
    // Reading through the pointer matters as well as comparing it, since a freed material could
    // still have the same address.
    EXPECT_NE(ownMaterial->GetSurfaceAttribute().flagsShading, 0u);
    MovenaGL::MGLImageBufferInfo info{};
    // The image itself must survive too: it still reports its width of 8 after the references to
    // its memory are gone.
    EXPECT_EQ(image.GetImageInfo(&info), 0);
    EXPECT_EQ(info.width, 8u);
    // The owner draws again.
    ASSERT_EQ(shaper.AddBillboards(&buffer, kBillboardIdentity, view, 0,
                                   BillboardTestParams(&image), 2, positions, frames, nullptr,
                                   nullptr, nullptr, nullptr),
              0);
    EXPECT_FALSE(buffer.lists.empty());
  }
}

TEST(BillboardBatch, ReferencesABufferWillNotKeepAreFreed) {
  for (const bool oneAtlas : {true, false}) {
    SCOPED_TRACE(oneAtlas ? "one atlas" : "frames apart");
    MovenaGL::MGLMultiImage image;
    MakeBillboardFrames(image, oneAtlas);
    const float positions[8] = {0, 0, 0, 0, 1, 0, 0, 0};
    const uint64_t frames[2] = {0, 2};
    const float view[3] = {0, 0, -10};
    S3DMeshShaper shaper;
    mesh_test::MeshListBuffer buffer;
    // The buffer now declines to take ownership, so the shaper is left holding the references it
    // made and has to free them itself.
    buffer.refuseObjects = true;
    EXPECT_EQ(shaper.AddBillboards(&buffer, kBillboardIdentity, view, 0,
                                   BillboardTestParams(&image), 2, positions, frames, nullptr,
                                   nullptr, nullptr, nullptr),
              0);
    // A refused reference does not stop the drawing: the call still answers 0 and the lists are
    // added, one for the shared atlas or one for each of the frames 0 and 2.
    EXPECT_EQ(buffer.lists.size(), oneAtlas ? 1u : 2u);
    EXPECT_TRUE(buffer.kept.empty());  // and the leak checker finds nothing left over
  }
}

TEST(BillboardBatch, AStillImageShowsItself) {
  MovenaGL::MGLSmartImage image;
  MovenaGL::MGLImageBufferInfo info{};
  info.format = MovenaGL::formatARGB;
  info.depth = 32;
  info.width = 6;
  info.height = 2;
  ASSERT_EQ(image.CreateBuffer(&info, 0, 1, 0), 0);
  // A still image reports no frames at all, so a frame number cannot be reduced by the frame count
  // here, as that would divide by zero.
  ASSERT_EQ(image.GetFrameCount(), 0u);
  const float position[4] = {0, 0, 0, 0};
  // The number 4 has no effect: the image is shown whole whatever frame is asked for.
  const uint64_t frame[1] = {4};
  const float view[3] = {0, 0, -10};
  S3DMeshShaper shaper;
  mesh_test::MeshListBuffer buffer;
  ASSERT_EQ(shaper.AddBillboards(&buffer, kBillboardIdentity, view, 0, BillboardTestParams(&image),
                                 1, position, frame, nullptr, nullptr, nullptr, nullptr),
            0);
  ASSERT_EQ(buffer.lists.size(), 1u);
  // Corner 3 is the far corner of the 6 x 2 image, with the origin at (0, 0) and the billboard at
  // the centre of the world.
  ExpectBillboardCorner(buffer.lists[0], 3, 6, 2, 0);
  EXPECT_EQ(buffer.lists[0].texCoords, (std::vector<float>{0, 0, 6, 0, 0, 2, 6, 2}));
}

}  // namespace
