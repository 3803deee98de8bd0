// The collider result record: its defaults, the candidate filter, copies and the triangle
// weights read back from a hit block.
#include <gtest/gtest.h>

#include "scene3d/scene/collision/s3d_collider.h"
#include "scene3d/scene/collision/s3d_collision_blocks.h"

namespace {

using MovenaGL::S3DCollider;

// Checks the collider result record by itself, with no collision set behind it. Reset must run
// first, as it puts in the defaults that the other calls read; a test then changes single fields
// and asks for the candidate answer, a copy or the triangle weights. The object address in the
// filter table is made up and may be compared but not dereferenced.
TEST(SceneCollider, CandidateFilterTable) {
  S3DCollider::Result result;
  result.Reset();
  auto *excludedA = reinterpret_cast<S3DCollider::ColliderObject *>(0x1000);
  S3DCollider::ColliderObject *const list[1] = {excludedA};
  int marker = 0;
  struct Row {
    const char *name;
    uint64_t include, exclude;
    // Null is a real value to exclude here, not a way to switch the check off. Rows that exclude
    // nothing use the result's own address, the default from Reset, which matches no user data in
    // the table.
    const void *excludedUser;
    uint64_t classWord;
    const void *userData;
    S3DCollider::ColliderObject *object;
    bool candidate;
  } rows[] = {
      {"everything passes", UINT64_MAX, 0, &result, (5ull << 22) | 3, nullptr, nullptr, true},
      {"no include bit", 1ull << 22, 0, &result, 3, nullptr, nullptr, false},
      {"exclude shares a bit", UINT64_MAX, 2, &result, 3, nullptr, nullptr, false},
      {"null user data excluded", UINT64_MAX, 0, nullptr, 3, nullptr, nullptr, false},
      {"matching user data", UINT64_MAX, 0, &marker, 3, &marker, nullptr, false},
      {"listed object", UINT64_MAX, 0, &result, 3, nullptr, excludedA, false},
  };
  for (const Row &row : rows) {
    result.includeClasses = row.include;
    result.excludeClasses = row.exclude;
    result.excludedUserData = row.excludedUser;
    result.excludedObjects = list;
    result.excludedCount = 1;
    EXPECT_EQ(result.IsCandidate(row.classWord, row.userData, row.object), row.candidate) << row.name;
  }
}

TEST(SceneCollider, ResetAndCopy) {
  S3DCollider::Result result;
  result.Reset();
  EXPECT_EQ(result.reserved[2], 0x00FFFFFFu);
  EXPECT_EQ(result.hitFrame[5], 1.0f);
  EXPECT_EQ(result.distance, 1e30f);
  EXPECT_EQ(result.userValue, UINT64_MAX);
  EXPECT_EQ(result.excludedUserData, &result);
  // The link is a local of this test, standing for one that lives as long as a query. CopyFrom
  // drops the pointer, so a copy kept for longer does not dangle.
  S3DCollider::HitFrameLink link{nullptr, nullptr};
  result.frameLink = &link;
  result.id = 42;
  S3DCollider::Result copy;
  S3DCollider::Result::CopyFrom(&copy, result);
  EXPECT_EQ(copy.id, 42u);
  EXPECT_EQ(copy.frameLink, nullptr);
}

TEST(SceneCollider, TriangleWeightsFollowTheMeshOrderWhateverTheRotation) {
  // Mesh triangle A (0,0,0), B (2,0,0), C (0,2,0), stored rotated by its tag.
  const float mesh[3][3] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
  for (int32_t tag = 0; tag < 3; ++tag) {
    MovenaGL::S3DCollisionTriangleBlock block{};
    const int lane = 2;
    float *v[3][3] = {{block.v0x, block.v0y, block.v0z}, {block.v1x, block.v1y, block.v1z}, {block.v2x, block.v2y, block.v2z}};
    for (int k = 0; k < 3; ++k)
      for (int i = 0; i < 3; ++i) v[k][i][lane] = mesh[(k + tag) % 3][i];
    block.tag[lane] = tag;
    // The weights belong to B and C, and A has the rest. (0.5, 1, 0) is 0.25 x B + 0.5 x C, which
    // leaves 0.25 for A. The answer must be the same for each of the three rotations.
    struct Row {
      float p[3];
      float wb, wc;
    } rows[] = {{{2, 0, 0}, 1, 0}, {{0, 2, 0}, 0, 1}, {{0, 0, 0}, 0, 0}, {{0.5f, 1, 0}, 0.25f, 0.5f}};
    for (const Row &row : rows) {
      S3DCollider::Result result;
      result.Reset();
      result.triangleBlock = &block;
      // Four triangles share a block, so index 6 means lane 6 mod 4 = 2, the lane filled above;
      // the block itself comes from triangleBlock.
      result.index = 4 + lane;
      for (int i = 0; i < 3; ++i) result.point[i] = row.p[i];
      ASSERT_EQ(result.GetTriangleWeights(), 0);
      EXPECT_NEAR(result.triangleWeights[0], row.wb, 1e-6f) << "tag " << tag;
      EXPECT_NEAR(result.triangleWeights[1], row.wc, 1e-6f) << "tag " << tag;
    }
  }
  S3DCollider::Result none;
  none.Reset();
  EXPECT_EQ(none.GetTriangleWeights(), 1);
}

}  // namespace
