// Scene items: placement, link frames, colour effect, saved body and the quaternion of a
// rotation matrix.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "scene3d/scene/graph/s3d_matrix_to_quaternion.h"
#include "scene3d/scene/graph/s3d_scene_item.h"
#include "scene3d/scene/graph/s3d_scene_space.h"
#include "scene_test_support.h"
#include "tests/movenagl/render/recording_context.h"

namespace {

using MovenaGL::S3DScene;
using scene_test::ExpectNear3;

// Checks how an item's own matrix, position and colour combine with those of the space it is
// linked to, and how the global setters work back through that link to a local value. Further
// tests fix the byte layout of the saved body, its handling of short input and the distance limits
// that decide whether Render calls Draw. The last one covers the matrix to quaternion conversion
// on its own. Expected values are worked out by hand.
class SceneItem : public scene_test::SceneTest {};

// Stored row by row: applied to a column (x, y, z) it gives (-y, x, z).
const double kTurnZ[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};  // 90 degrees about z

TEST_F(SceneItem, NewItemHasTheIdentityFrameAndAPlainColourEffect) {
  S3DScene::Item item;
  double m[9], p[3];
  item.GetGlobalTransformation(m, p);
  ExpectNear3(m, {1, 0, 0, 0, 1, 0, 0, 0, 1});
  ExpectNear3(p, {0, 0, 0});
  MovenaGL::S3DSceneColorPair pair{};
  item.GetGlobalColorEffect(&pair);
  EXPECT_EQ(pair.multiplier, 0xFFFFFFFFu);
  EXPECT_EQ(pair.offset, 0u);
  EXPECT_EQ(item.GetRenderClass(), 9);
  EXPECT_EQ(item.GetItemFlags(), 1u);
}

// Alpha is 255 minus the transparency, with the transparency first held to 0..255. So 55 gives
// 200, -10 counts as 0 and gives 255, and 300 counts as 255 and gives 0 instead of wrapping round.
TEST_F(SceneItem, TransparencyClampsIntoTheAlphaByte) {
  struct Row {
    int32_t transparency;
    uint32_t alpha;
  } rows[] = {{-10, 255}, {0, 255}, {55, 200}, {255, 0}, {300, 0}};
  for (const Row &row : rows) {
    S3DScene::Item item;
    item.Info().transparency = row.transparency;
    MovenaGL::S3DSceneColorPair pair{};
    item.GetGlobalColorEffect(&pair);
    EXPECT_EQ(pair.multiplier >> 24, row.alpha) << "transparency " << row.transparency;
  }
}

// The space's multiplier scales the item's offset as well as its multiplier: 0x80 is about half,
// so 0x10, 0x20 and 0x30 become 0x08, 0x10 and 0x18. The top byte of the space's multiplier is 0,
// yet the result has alpha 0xFF, so that byte does not feed the alpha.
TEST_F(SceneItem, ColourEffectComposesWithTheLinkSpace) {
  S3DScene::Space space;
  space.colorMultiplier = 0x00808080;
  S3DScene::Item item;
  item.Info().colorOffset = 0x00102030;
  space.AddItem(&item);
  MovenaGL::S3DSceneColorPair pair{};
  item.GetGlobalColorEffect(&pair);
  EXPECT_EQ(pair.multiplier, 0xFF808080u);
  EXPECT_EQ(pair.offset, 0x00081018u);
  space.DetachItem(&item);
}

TEST_F(SceneItem, CameraRelativeFlagIgnoresTheLinkFrameButSetGlobalPositionInvertsIt) {
  S3DScene::Space space;
  const double offset[3] = {10, 0, 0};
  space.SetPosition(offset);
  S3DScene::Item item;
  space.AddItem(&item);
  const double where[3] = {1, 2, 3};
  item.SetPosition(where);
  double m[9], p[3];
  item.GetGlobalTransformation(m, p);
  ExpectNear3(p, {11, 2, 3});

  // Adds bit 0x20 to the default flags of 1. The same local position now reads as (1, 2, 3)
  // instead of (11, 2, 3).
  item.SetItemFlags(0x21);
  item.GetGlobalTransformation(m, p);
  ExpectNear3(p, {1, 2, 3});
  const double target[3] = {15, 0, 0};
  item.SetGlobalPosition(target);
  // The setter still takes the space's offset off, 15 - 10 = 5, even though the getter no longer
  // adds it.
  ExpectNear3(item.GetPosition(), {5, 0, 0});
}

// The global position is the link matrix times the local one, plus the offset. The setter
// therefore takes the offset off first, (-4, 7, 0.5) - (1, 2, 3) = (-5, 5, -2.5), and then undoes
// the turn.
TEST_F(SceneItem, GlobalPositionRoundTripsThroughALinkFrame) {
  S3DScene::Space space;
  space.SetMatrix(kTurnZ);
  const double offset[3] = {1, 2, 3};
  space.SetPosition(offset);
  S3DScene::Item item;
  space.AddItem(&item);
  const double target[3] = {-4, 7, 0.5};
  item.SetGlobalPosition(target);
  double p[3];
  item.GetGlobalPosition(p);
  ExpectNear3(p, {-4, 7, 0.5});

  // A singular frame sends every point to the origin.
  const double zero[9] = {};
  space.SetMatrix(zero);
  item.SetGlobalPosition(target);
  // A zero matrix has no inverse, so the local position becomes zero rather than infinity or NaN.
  ExpectNear3(item.GetPosition(), {0, 0, 0});
  item.GetGlobalPosition(p);
  // Zero times the local position leaves just the space's offset, so the target is not reached.
  ExpectNear3(p, {1, 2, 3});
}

TEST_F(SceneItem, GlobalRotationRoundTripsUnderARotatedSpace) {
  S3DScene::Space space;
  space.SetMatrix(kTurnZ);
  S3DScene::Item item;
  space.AddItem(&item);
  const float half = std::sqrt(0.5f);
  // The real part comes first: cos 45 and sin 45 degrees are both the root of one half.
  const float q[4] = {half, half, 0, 0};  // 90 degrees about x
  item.SetGlobalRotation(q);
  float back[4];
  // Noise of about 1e-7 becomes about 3e-4 under a root, hence the wide tolerance below. The
  // comparison is also sensitive to sign, although q and -q describe the same rotation.
  item.GetGlobalRotation(back);
  // Single precision: a component near 0 is the root of rounding noise.
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(back[i], q[i], 1e-3f) << i;
}

TEST_F(SceneItem, ChangeLinkSpaceKeepsTheWorldPlacement) {
  S3DScene::Space a, b;
  const double pa[3] = {5, 0, 0}, pb[3] = {0, 3, 0};
  a.SetPosition(pa);
  b.SetMatrix(kTurnZ);
  b.SetPosition(pb);
  S3DScene::Item item;
  a.AddItem(&item);
  const double local[3] = {1, 1, 1};
  item.SetPosition(local);
  double before[3], after[3];
  // Here (5, 0, 0) + (1, 1, 1) = (6, 1, 1), which must survive the move to a space with another
  // offset and a quarter turn.
  item.GetGlobalPosition(before);
  item.ChangeLinkSpace(&b);
  EXPECT_EQ(item.GetLinkSpace(), &b);
  item.GetGlobalPosition(after);
  ExpectNear3(after, {before[0], before[1], before[2]});

  // Back to the owner with null; attaching resets the link frame.
  item.ChangeLinkSpace(nullptr);
  // AddItem made a the owner; linking to b did not change that, so null finds the way back to a.
  EXPECT_EQ(item.GetLinkSpace(), &a);
  item.AttachLinkSpace(&b);
  // The link matrix is the identity although b itself carries a quarter turn, so it is not a copy
  // of b's matrix.
  ExpectNear3(item.GetLinkMatrix(), {1, 0, 0, 0, 1, 0, 0, 0, 1});
  item.AttachLinkSpace(nullptr);
  EXPECT_EQ(item.GetLinkSpace(), &a);
}

// Nine doubles of matrix and three of position fill the first 96 bytes. Changing the order or
// width of a field breaks the offsets checked here.
TEST_F(SceneItem, SavedBodyIs128BytesAndRestoresEveryField) {
  S3DScene::Item item;
  const double m[9] = {2, 0, 0, 0, 3, 0, 0, 0, 4}, p[3] = {1.5, -2, 8};
  item.SetMatrix(m);
  item.SetPosition(p);
  item.Info().shadingOverride = 0x00010002;
  item.Info().transparency = 77;
  item.Info().colorMultiplier = 0x00112233;
  item.Info().colorOffset = 0x44556677;
  // Must not reach the file: the word at 116 is expected to be 0 whatever memory holds.
  item.Info().padding = 0xDEAD;
  item.SetRenderClass(13);
  item.SetItemFlags(0x207);
  scene_test::MemoryFile file;
  ASSERT_EQ(item.SaveObject(&file), 0);
  ASSERT_EQ(file.Data().size(), 128u);
  // Changed flags 3 at 96, padding written as 0 at 116, render class and flags behind.
  uint32_t word;
  std::memcpy(&word, file.Data().data() + 96, 4);
  // Nobody assigns changedFlags here; the value comes from the SetMatrix and SetPosition calls.
  EXPECT_EQ(word, 3u);
  std::memcpy(&word, file.Data().data() + 116, 4);
  EXPECT_EQ(word, 0u);
  std::memcpy(&word, file.Data().data() + 120, 4);
  EXPECT_EQ(word, 13u);
  std::memcpy(&word, file.Data().data() + 124, 4);
  EXPECT_EQ(word, 0x207u);

  // Saving leaves the position at the end, so loading needs the rewind.
  file.Seek(0, SSystem::SeekBegin);
  S3DScene::Item back;
  ASSERT_EQ(back.LoadObject(&file), 0);
  EXPECT_EQ(std::memcmp(back.GetMatrix(), m, sizeof m), 0);
  EXPECT_EQ(std::memcmp(back.GetPosition(), p, sizeof p), 0);
  EXPECT_EQ(back.Info().changedFlags, 3u);
  EXPECT_EQ(back.Info().shadingOverride, 0x00010002u);
  EXPECT_EQ(back.Info().transparency, 77);
  EXPECT_EQ(back.Info().colorMultiplier, 0x00112233u);
  EXPECT_EQ(back.Info().colorOffset, 0x44556677u);
  EXPECT_EQ(back.GetRenderClass(), 13);
  EXPECT_EQ(back.GetItemFlags(), 0x207u);
}

TEST_F(SceneItem, ShortBodyAnswersOne) {
  for (size_t cut : {0, 60, 120, 124, 127}) {
    scene_test::MemoryFile file(scene_test::Bytes(cut, 0));
    S3DScene::Item item;
    EXPECT_EQ(item.LoadObject(&file), 1) << cut << " bytes";
    // The bytes are all zero, so a partly applied body would show as a zero matrix. From 120 bytes
    // on the matrix part is complete and may have been taken over, so it is not checked.
    if (cut < 120) ExpectNear3(item.GetMatrix(), {1, 0, 0, 0, 1, 0, 0, 0, 1});
  }
}

// Counts what it was asked to draw.
class DrawCountingItem : public S3DScene::Item {
 public:
  // Stands in for real drawing, so the counter shows whether Render got past its culling.
  void Draw(S3DScene *, MovenaGL::S3DRenderContextInterface *, uint64_t) override { ++draws; }
  int draws = 0;
};

// Bit 0x200 turns on the near limit and 0x400 the far one. Both limits are themselves culled: 10
// is dropped and 11 drawn, 100 dropped and 99 drawn. Without either bit an item at 5 is drawn
// despite the near limit of 10.
TEST_F(SceneItem, NearAndFarCullingMeasureALinkedItemFromTheEye) {
  S3DScene scene;
  scene.visibleNear_ = 10;
  scene.visibleFar_ = 100;
  const struct {
    uint32_t flags;
    double z;
    int draws;
  } rows[] = {
      {0x201, 10, 0},  {0x201, 11, 1}, {0x401, 100, 0}, {0x401, 99, 1},
      {0x601, 5, 0},   {0x001, 5, 1},
      {0x221, 5, 1},  // placed from the camera's eye: never culled
  };
  for (const auto &row : rows) {
    DrawCountingItem item;
    item.SetItemFlags(row.flags);
    const double position[3] = {0, 0, row.z};
    item.SetPosition(position);
    render_test::RecordingContext context;
    item.Render(&scene, &context, 0);
    EXPECT_EQ(item.draws, row.draws) << std::hex << row.flags << std::dec << " at " << row.z;
  }
}

// The real part is half the root of 1 + trace: the identity has trace 3 and gives 1, the quarter
// turn has trace 1 and gives the root of one half. A half turn has trace -1 and gives 0, so the
// other components cannot be found by dividing by it; three rows cover that case.
TEST_F(SceneItem, MatrixToQuaternion) {
  const float r = 1.0f / std::sqrt(6.0f);
  struct Row {
    const char *name;
    // Three rows of four with the last column 0, while q holds the real part first.
    float m[12];
    float q[4];
  } rows[] = {
      {"identity", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}, {1, 0, 0, 0}},
      {"half turn about x", {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0}, {0, 1, 0, 0}},
      // 180 degrees about (1, 1, -2)/sqrt 6: 2 n n^T - I.
      {"half turn about (1,1,-2)",
       {-2.f / 3, 1.f / 3, -2.f / 3, 0, 1.f / 3, -2.f / 3, -2.f / 3, 0, -2.f / 3, -2.f / 3, 1.f / 3, 0},
       {0, r, r, -2 * r}},
      // 180 degrees about (0, 1, -1)/sqrt 2: w and x vanish, z takes the sign of m21 + m12.
      {"half turn about (0,1,-1)", {-1, 0, 0, 0, 0, 0, -1, 0, 0, -1, 0, 0}, {0, 0, std::sqrt(0.5f), -std::sqrt(0.5f)}},
      {"quarter turn about z", {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0}, {std::sqrt(0.5f), 0, 0, std::sqrt(0.5f)}},
  };
  for (const Row &row : rows) {
    float q[4];
    MovenaGL::S3DMatrixToQuaternion(q, row.m);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(q[i], row.q[i], 1e-6f) << row.name << " component " << i;
  }
}

}  // namespace
