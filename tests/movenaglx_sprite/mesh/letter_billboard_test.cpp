// Letter billboards over pieces of real atlases: runs by atlas, corners, texture
// coordinates, the depth push, facing and the material.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "common/movenagl/image/mgl_smart_image.h"
#include "common/movenagl/render/material/mgl_image_no_shade_material.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "common/movenagl/render/material/s3d_material_flags.h"
#include "common/movenaglx/sprite/mesh/s3d_mesh_shaper.h"
#include "mesh/mesh_list_buffer.h"

namespace {

using MovenaGL::MGLImageNoShadeMaterialInterface;
using MovenaGL::MGLRect;
using MovenaGL::S3DMeshShaper;

// A 64 x 32 atlas and letter images cut out of it.
struct LetterAtlas {
  // Members are destroyed in reverse order, so the pieces go before the atlas they were cut from.
  // Keep this order when adding fields.
  MovenaGL::MGLSmartImage atlas;
  std::vector<std::unique_ptr<MovenaGL::MGLImageObject>> pieces;

  // A constructor cannot use gtest's ASSERT macros, which return from the function. A failed
  // buffer is therefore reported, but the test goes on.
  LetterAtlas() {
    MovenaGL::MGLImageBufferInfo info{};
    info.format = MovenaGL::formatARGB;
    info.depth = 32;
    info.width = 64;
    info.height = 32;
    EXPECT_EQ(atlas.CreateBuffer(&info, 0, 1, 0), 0);
  }
  // The struct owns each piece, and the returned pointer is valid as long as the struct lives.
  // Growing the vector moves only the unique_ptrs, so pointers handed out earlier stay good.
  MovenaGL::MGLImageObject *Piece(int32_t x, int32_t y) {
    const MGLRect rect{x, y, 16, 16};
    pieces.emplace_back(atlas.NewReference(&rect, 0, 0));
    return pieces.back().get();
  }
};

// The rectangle starts at (2, 3) inside the piece and measures 10 x 20. With origin 0 and scale 1
// the tests expect corner 0 exactly at the given position, so the (2, 3) shows up in the texture
// coordinates alone.
S3DMeshShaper::LetterRecord LetterAt(MovenaGL::MGLImageObject *image, float x, float y, float z) {
  S3DMeshShaper::LetterRecord letter{};
  letter.image = image;
  letter.frame = -1;
  letter.x = 2;
  letter.y = 3;
  letter.width = 10;
  letter.height = 20;
  letter.position[0] = x;
  letter.position[1] = y;
  letter.position[2] = z;
  letter.mulColor = 0xFFAABBCCu;
  letter.addColor = 0x01020304u;
  letter.scaleX = 1;
  letter.scaleY = 1;
  letter.direction[2] = 1;
  return letter;
}

// Identity axes make a letter's width run along X and its height along Y, so expected corners can
// be worked out by hand. Depth offset, angle and both flag words stay zero unless a test sets
// them.
S3DMeshShaper::LetteringParams LetteringAt(float viewZ) {
  S3DMeshShaper::LetteringParams params{};
  params.basis = MovenaGL::MGLMatrix3x4{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
  params.viewPosition[2] = viewZ;
  return params;
}

// Positions are stored four floats to a vertex; the fourth is not checked.
void ExpectLetterCorner(const mesh_test::MeshListBuffer::List &list, uint64_t vertex, float x,
                        float y, float z) {
  EXPECT_NEAR(list.positions[vertex * 4], x, 1e-4f) << "vertex " << vertex;
  EXPECT_NEAR(list.positions[vertex * 4 + 1], y, 1e-4f) << "vertex " << vertex;
  EXPECT_NEAR(list.positions[vertex * 4 + 2], z, 1e-4f) << "vertex " << vertex;
}

TEST(LetterBillboard, RunsByAtlas) {
  // Both atlases have the same size and format, so a run can break between them only because they
  // are different images.
  LetterAtlas one, two;
  MovenaGL::MGLImageObject *a = one.Piece(0, 0), *b = one.Piece(16, 0), *c = one.Piece(32, 16);
  MovenaGL::MGLImageObject *d = two.Piece(0, 0);
  const struct {
    const char *name;
    std::vector<MovenaGL::MGLImageObject *> images;
    // Letters in each expected list, in order. In A D B the atlas of A comes back after D but
    // still starts a new list: runs join neighbours and do not sort.
    std::vector<uint32_t> runs;
  } cases[] = {
      {"A B C on one atlas, D on another", {a, b, c, d}, {3, 1}},
      {"A D B", {a, d, b}, {1, 1, 1}},
      {"a letter without image splits a run", {a, nullptr, b, c}, {1, 2}},
      {"only letters without image", {nullptr, nullptr}, {}},
  };
  for (const auto &row : cases) {
    SCOPED_TRACE(row.name);
    std::vector<S3DMeshShaper::LetterRecord> letters;
    for (MovenaGL::MGLImageObject *image : row.images) letters.push_back(LetterAt(image, 0, 0, 0));
    S3DMeshShaper shaper;
    mesh_test::MeshListBuffer buffer;
    EXPECT_EQ(shaper.AddLetters(&buffer, LetteringAt(-100), letters.size(), letters.data()), 0);
    // Fatal on purpose, because the loop below indexes the lists by run. For the row without
    // images it checks that success is returned with no list added.
    ASSERT_EQ(buffer.lists.size(), row.runs.size());
    for (size_t r = 0; r < row.runs.size(); ++r) {
      EXPECT_EQ(buffer.lists[r].triangleCount, row.runs[r] * 2) << r;
    }
    // The buffer would accept objects here, so an empty list means that none was handed over.
    EXPECT_TRUE(buffer.kept.empty()) << "the letters' owner keeps the atlases";
  }
}

TEST(LetterBillboard, CornersTextureCoordinatesAndWinding) {
  LetterAtlas one;
  S3DMeshShaper::LetterRecord letters[2] = {LetterAt(one.Piece(8, 16), 5, 5, 5),
                                            LetterAt(one.Piece(40, 0), 0, 0, 0)};
  // The origin is taken off before scaling. Corner 4 is ((0 - 5) * 2, (0 - 10) * 0.5) = (-10, -5)
  // and corner 7 is ((10 - 5) * 2, (20 - 10) * 0.5) = (10, 5).
  letters[1].originX = 5;
  letters[1].originY = 10;
  letters[1].scaleX = 2;
  letters[1].scaleY = 0.5f;
  S3DMeshShaper shaper;
  mesh_test::MeshListBuffer buffer;
  ASSERT_EQ(shaper.AddLetters(&buffer, LetteringAt(-100), 2, letters), 0);
  ASSERT_EQ(buffer.lists.size(), 1u);
  const auto &list = buffer.lists[0];
  ExpectLetterCorner(list, 0, 5, 5, 5);
  ExpectLetterCorner(list, 1, 15, 5, 5);
  ExpectLetterCorner(list, 2, 5, 25, 5);
  ExpectLetterCorner(list, 3, 15, 25, 5);
  ExpectLetterCorner(list, 4, -10, -5, 0);
  ExpectLetterCorner(list, 7, 10, 5, 0);
  // The letter's rectangle plus its piece's place in the atlas, in pixels.
  EXPECT_EQ(std::vector<float>(list.texCoords.begin(), list.texCoords.begin() + 8),
            (std::vector<float>{10, 19, 20, 19, 10, 39, 20, 39}));
  // 40 + 2: the second letter's scale and origin move its corners but not its texture coordinates.
  EXPECT_EQ(list.texCoords[8], 42.0f);
  // Corners are numbered left to right, then top to bottom, and both triangles share the diagonal
  // 0-3. The second letter repeats the pattern with 4 added.
  EXPECT_EQ(list.indices, (std::vector<uint32_t>{0, 2, 3, 0, 3, 1, 4, 6, 7, 4, 7, 5}));
  for (uint64_t v = 0; v < 8; ++v) {
    // The view lies at z = -100, so a normal of -Z points back at it.
    EXPECT_EQ(list.normals[v * 4 + 2], -1.0f);
    EXPECT_EQ(list.colours[v * 2], 0xFFAABBCCu);
    EXPECT_EQ(list.colours[v * 2 + 1], 0x01020304u);
  }
  // Billboards wind the other way: the first triangle's turn has the opposite sign.
  auto turn = [&](const std::vector<uint32_t> &t) {
    // Z part of the cross product of two edges; its sign gives the turning direction. Here 0, 2, 3
    // gives -200 and 0, 1, 2 gives 200.
    const float *p0 = &list.positions[t[0] * 4], *p1 = &list.positions[t[1] * 4],
                *p2 = &list.positions[t[2] * 4];
    return (p1[0] - p0[0]) * (p2[1] - p0[1]) - (p1[1] - p0[1]) * (p2[0] - p0[0]);
  };
  EXPECT_LT(turn({0, 2, 3}) * turn({0, 1, 2}), 0.0f);
}

TEST(LetterBillboard, DepthPushAngleAndFacing) {
  LetterAtlas one;
  MovenaGL::MGLImageObject *piece = one.Piece(0, 0);
  const struct {
    const char *name;
    // The angle is in degrees, while the roll in direction[3] is in radians. Both quarter turns
    // carry the top edge from +X to +Y, so corner 1 lands at (0, 10, 10).
    float depthOffset, angle;
    uint32_t flags;
    float direction[4];
    float position[3];
    // Corners 0 and 1 span the 10 unit top edge, enough to show both push and rotation. Facing +X,
    // that edge runs along -Z, from (0, 0, 10) to (0, 0, 0).
    float corner0[3], corner1[3];
    float normal[3];
  } cases[] = {
      {"no push", 0, 0, 0, {0, 0, 1, 0}, {0, 0, 10}, {0, 0, 10}, {10, 0, 10}, {0, 0, -1}},
      {"pushed away", 5, 0, 0, {0, 0, 1, 0}, {0, 0, 10}, {0, 0, 15}, {10, 0, 15}, {0, 0, -1}},
      {"nearer than the offset stays", 5, 0, 0, {0, 0, 1, 0}, {0, 0, 3}, {0, 0, 3}, {10, 0, 3},
       {0, 0, -1}},
      {"negative: towards the view", -3, 0, 0, {0, 0, 1, 0}, {0, 0, 10}, {0, 0, 7}, {10, 0, 7},
       {0, 0, -1}},
      {"angle 90 rolls the text", 0, 90, 0, {0, 0, 1, 0}, {0, 0, 10}, {0, 0, 10}, {0, 10, 10},
       {0, 0, -1}},
      {"facing +X", 0, 0, S3DMeshShaper::LetterFaceDirection, {1, 0, 0, 0}, {0, 0, 10},
       {0, 0, 10}, {0, 0, 0}, {-1, 0, 0}},
      {"facing +Z, rolled a quarter", 0, 0, S3DMeshShaper::LetterFaceDirection,
       {0, 0, 1, float(M_PI / 2)}, {0, 0, 10}, {0, 0, 10}, {0, 10, 10}, {0, 0, -1}},
  };
  for (const auto &row : cases) {
    SCOPED_TRACE(row.name);
    S3DMeshShaper::LetterRecord letter = LetterAt(piece, row.position[0], row.position[1],
                                                  row.position[2]);
    for (int i = 0; i < 4; ++i) letter.direction[i] = row.direction[i];
    // With the view at the origin, a letter's z is its distance: 10 pushed by 5 gives 15, while 3
    // is less than 5 and stays.
    S3DMeshShaper::LetteringParams params = LetteringAt(0);
    params.depthOffset = row.depthOffset;
    params.angle = row.angle;
    params.letterFlags = row.flags;
    S3DMeshShaper shaper;
    mesh_test::MeshListBuffer buffer;
    ASSERT_EQ(shaper.AddLetters(&buffer, params, 1, &letter), 0);
    ASSERT_EQ(buffer.lists.size(), 1u);
    const auto &list = buffer.lists[0];
    ExpectLetterCorner(list, 0, row.corner0[0], row.corner0[1], row.corner0[2]);
    ExpectLetterCorner(list, 1, row.corner1[0], row.corner1[1], row.corner1[2]);
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(list.normals[a], row.normal[a], 1e-6f);
  }
}

TEST(LetterBillboard, MaterialAndNormalisedCoordinates) {
  LetterAtlas one;
  S3DMeshShaper::LetterRecord letter = LetterAt(one.Piece(8, 16), 0, 0, 0);
  MGLRect place{};
  // Materials are looked up on the image the piece was cut from, not on the piece itself.
  MovenaGL::MGLImageObject *source = letter.image->GetReferenceSource(&place, -1);
  ASSERT_NE(source, nullptr);
  const struct {
    // Needs 64 bits, since 0x800000000 does not fit in 32. Mode and depth are chosen separately:
    // adding 0x20000 to 0x400 keeps mode 0 and changes depth to 1. Where 0x20000000 and 0x400
    // meet, the former decides the mode.
    uint64_t flags;
    uint32_t mode, depth;
  } cases[] = {
      {0, 1, 0}, {0x400, 0, 0}, {0x800, 4, 0}, {0x800000000, 3, 0},
      {0x20000000 | 0x400, 2, 0}, {0x400 | 0x20000, 0, 1}, {0x40000, 1, 2},
  };
  for (const auto &row : cases) {
    SCOPED_TRACE(row.flags);
    S3DMeshShaper::LetteringParams params = LetteringAt(-10);
    params.renderFlags = row.flags;
    S3DMeshShaper shaper;
    mesh_test::MeshListBuffer buffer;
    ASSERT_EQ(shaper.AddLetters(&buffer, params, 1, &letter), 0);
    MGLImageNoShadeMaterialInterface *set =
        MGLImageNoShadeMaterialInterface::GetImageNoShadeMaterials(source, nullptr);
    ASSERT_NE(set, nullptr);
    // Compares pointers: the list must carry the very object held in the set, not an equal copy.
    EXPECT_EQ(buffer.lists[0].material, set->GetMaterial(row.mode, row.depth));
  }

  // A material that asks for normalised coordinates gets them divided by the atlas size.
  MovenaGL::S3DMaterial *plain =
      MGLImageNoShadeMaterialInterface::GetImageNoShadeMaterials(source, nullptr)->GetMaterial(1, 0);
  MovenaGL::SurfaceAttribute attribute = plain->GetSurfaceAttribute();
  // This changes the set's own material, the one render flags 0 select, so the next AddLetters
  // call meets the new flag. The other attributes are written back as read.
  attribute.flagsShading |= MovenaGL::shadingNormalizedUVScale;
  plain->SetSurfaceAttribute(attribute);
  S3DMeshShaper shaper;
  mesh_test::MeshListBuffer buffer;
  ASSERT_EQ(shaper.AddLetters(&buffer, LetteringAt(-10), 1, &letter), 0);
  // Exact comparison works because dividing by 64 and 32 loses no bits in a float. 39 / 32 is
  // above 1: the coordinates are not clamped to the atlas.
  EXPECT_EQ(std::vector<float>(buffer.lists[0].texCoords.begin(), buffer.lists[0].texCoords.end()),
            (std::vector<float>{10.0f / 64, 19.0f / 32, 20.0f / 64, 19.0f / 32, 10.0f / 64,
                                39.0f / 32, 20.0f / 64, 39.0f / 32}));
}

}  // namespace
