#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cmath>

#include "common/movenaglx/sprite/mesh/s3d_mesh_shaper.h"
#include "scene3d/items/meshes/builders/s3d_tree_mesh_builder_controller.h"
#include "tests/scene3d/meshes/mesh_readback.h"

namespace {

using MovenaGL::S3DTreeMeshBuilderController;
using B = S3DTreeMeshBuilderController;
using mesh_readback::Mesh;
using Slots = std::vector<std::vector<Mesh>>;

Slots Grow(B *b, int32_t slots = 2) { return mesh_readback::Build(b, slots); }

uint64_t Vertices(const std::vector<Mesh> &meshes) {
  uint64_t n = 0;
  for (const Mesh &m : meshes) n += m.vertices;
  return n;
}

bool Same(const std::vector<Mesh> &a, const std::vector<Mesh> &b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].positions != b[i].positions || a[i].normals != b[i].normals || a[i].indices != b[i].indices ||
        a[i].colours != b[i].colours || a[i].uv != b[i].uv)
      return false;
  }
  return true;
}

TEST(TreeMeshBuilder, TheSeedStartsTheGeneratorAndTheTrunkGrowsAlongMinusY) {
  EXPECT_EQ(B::Random::Seeded(1).state, 2760241131u);

  const Slots tree = Grow(new B);
  ASSERT_FALSE(tree[0].empty());
  ASSERT_FALSE(tree[1].empty()) << "leaves in the second slot";
  const Mesh &first = tree[0][0];
  ASSERT_EQ(first.vertices, 26u) << "13 pairs";
  EXPECT_EQ(first.indices.size(), 72u);
  for (uint32_t k = 0; k < first.vertices; ++k) {
    const float *p = first.P(k);
    const bool top = (k & 1) != 0;
    EXPECT_NEAR(p[1], top ? -1.5f : 0.0f, 1e-6) << k;
    EXPECT_NEAR(std::hypot(p[0], p[2]), top ? 0.14f : 0.2f, 1e-6) << k;
    EXPECT_NEAR(first.uv[2 * k + 1], top ? 4.5f : 0.0f, 1e-5) << k;
    // Normals point away from the axis.
    EXPECT_NEAR(first.N(k)[0] * p[0] + first.N(k)[2] * p[2], top ? 0.14f : 0.2f, 1e-5) << k;
  }
  EXPECT_EQ(first.P(0)[0], first.P(24)[0]) << "the seam closes";

  // The same seed grows the same tree, however often it is built.
  B *again = new B;
  MovenaGL::S3DMeshBufferItemSerializer item;
  item.SetIntegerValue(MovenaGL::S3DMeshBufferItemSerializer::indexMaterialCount, 2);
  item.AddController(again);
  item.PrepareInScene(nullptr);
  item.OnRenderPhase(nullptr, 2);
  const Mesh twice = mesh_readback::Read(item.GetSlotBuffer(0), 0);
  EXPECT_EQ(twice.positions, first.positions);
  B *other = new B;
  other->SetIntegerValue(B::indexRandomSeed, 2);
  EXPECT_FALSE(Same(Grow(other)[1], tree[1]));
  EXPECT_TRUE(Same(Grow(new B)[1], tree[1]));
}

TEST(TreeMeshBuilder, WithoutBranchMeshesTheLeavesStayTheSame) {
  const Slots tree = Grow(new B);
  B *bare = new B;
  bare->SetBooleanValue(B::indexNoBranchMesh, true);
  const Slots leaves = Grow(bare);
  EXPECT_TRUE(leaves[0].empty());
  EXPECT_TRUE(Same(leaves[1], tree[1]));
}

TEST(TreeMeshBuilder, AThinRootIsOneClusterOfTopLeavesAtTheOrigin) {
  B *b = new B;
  b->SetRealValue(B::indexRootThickness, 0.01);
  b->SetStringValue(B::indexTopLeafShape, L"both_pyramid");
  b->SetRealValue(B::indexLeafSizeRandom, 0);
  const Slots tree = Grow(b);
  EXPECT_TRUE(tree[0].empty());
  ASSERT_EQ(tree[1].size(), 2u) << "top_leaf_count leaves";
  for (const Mesh &leaf : tree[1]) {
    ASSERT_EQ(leaf.vertices, 10u);
    EXPECT_EQ(leaf.indices.size(), 24u);
    EXPECT_NEAR(std::hypot(leaf.P(0)[0], leaf.P(0)[1], leaf.P(0)[2]), 0.5f, 1e-5) << "half the width from the stem";
    // Its tip lies a leaf's length out along the root's direction, up (-y), within the
    // random bend.
    const float *tip = leaf.P(2);
    EXPECT_LT(tip[1], -0.5f);
    EXPECT_EQ(leaf.colours[0], 0xFF808080u);
    EXPECT_EQ(leaf.colours[2 * 4], 0xFFC0C0C0u) << "halfway to white";
  }
  B *plain = new B;
  plain->SetRealValue(B::indexRootThickness, 0.01);
  plain->SetRealValue(B::indexTopLeafAngle, 0);
  plain->SetIntegerValue(B::indexTipLeafCount, 3);
  const Slots ordinary = Grow(plain);
  ASSERT_EQ(ordinary[1].size(), 3u) << "not a top cluster: tip_leaf_count leaves";
  EXPECT_EQ(ordinary[1][0].vertices, 4u);
}

TEST(TreeMeshBuilder, SettingsOutsideTheirRangeBuildNothingOrStayBounded) {
  struct Row {
    const char *name;
    B::Index index;
    double value;
    bool integer;
    bool builds;
  };
  const Row rows[] = {
      {"one division", B::indexTrunkDivCount, 1, true, false},
      {"negative divisions", B::indexTrunkDivCount, -1, true, false},
      {"no leaf stem", B::indexLeafThickness, 0, false, false},
      {"no segment length", B::indexSegLength, 0, false, false},
      {"growing trunk", B::indexTrunkShrink, 1, false, false},
      {"growing branches", B::indexBranchShrink, -1, false, false},
      {"negative branches", B::indexBranchCount, -1, true, false},
      {"negative branch random", B::indexBranchRandom, INT32_MIN, true, false},
      {"divisions past the budget", B::indexTrunkDivCount, INT32_MAX, true, false},
      {"a billion divisions", B::indexTrunkDivCount, 1e9, true, false},
      {"a billion branches", B::indexBranchCount, 1e9, true, true},
      {"branch random at the top", B::indexBranchRandom, INT32_MAX, true, true},
      {"a billion tip leaves", B::indexTipLeafCount, 1e9, true, true},
      {"top leaves at the top", B::indexTopLeafCount, INT32_MAX, true, true},
      {"a stem far thinner than the root", B::indexLeafThickness, 1e-300, false, true},
  };
  for (const Row &row : rows) {
    B *b = new B;
    if (row.integer) {
      b->SetIntegerValue(row.index, static_cast<int32_t>(row.value));
    } else {
      b->SetRealValue(row.index, row.value);
    }
    const auto start = std::chrono::steady_clock::now();
    const Slots tree = Grow(b);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const uint64_t vertices = Vertices(tree[0]) + Vertices(tree[1]);
    EXPECT_EQ(vertices != 0, row.builds) << row.name;
    EXPECT_LE(vertices, MovenaGL::S3DMeshShaper::kMaxGridVertices) << row.name;
    // A guard against growth without end, not a speed figure: sanitizer builds run far slower.
    EXPECT_LT(seconds, 60) << row.name;
  }
  EXPECT_TRUE(Grow(new B, 1)[0].empty()) << "one slot gets nothing";
}

// A straight trunk whose side branches are too thin to grow: every branch is one leaf at its
// joint, so the leaves tell which joints branch, how many branches each has and in what order
// the growth ran (the continuation with all it spawns before the branches of its joint).
TEST(TreeMeshBuilder, JointsBranchPastTheRootTrunkAfterTheirContinuation) {
  struct Row {
    const char *name;
    int32_t rootTrunkLength;
    int32_t branchCount;
    int32_t firstBranchingJoint;
    int32_t branchesPerJoint;
  } const rows[] = {
      {"bare root of two segments", 3, 2, 3, 2},
      {"branching from the first joint", 1, 3, 1, 3},
      {"no bare root", 0, 1, 1, 1},
      {"at most ten branches", 2, 12, 2, 10},
  };
  // Radii 0.2 * 0.7^k: segments 1 to 7 are thicker than the stem, the eighth call is the tip.
  constexpr int32_t kSegments = 7;
  for (const Row &row : rows) {
    B *b = new B;
    b->SetRealValue(B::indexTrunkAngle, 0);
    b->SetRealValue(B::indexBranchShrink, 0.05);
    b->SetIntegerValue(B::indexBranchRandom, 0);
    b->SetIntegerValue(B::indexRootTrunkLength, row.rootTrunkLength);
    b->SetIntegerValue(B::indexBranchCount, row.branchCount);
    b->SetRealValue(B::indexBranchAngleRandom, 0);
    const Slots tree = Grow(b);
    ASSERT_EQ(tree[0].size(), static_cast<size_t>(kSegments)) << row.name;
    // The joint heights: the tops of the trunk's tubes.
    std::vector<float> joints;
    for (const Mesh &tube : tree[0]) joints.push_back(tube.P(1)[1]);
    // Each leaf's stem is the midpoint of its first two corners: the point of its cluster.
    std::vector<int32_t> at;
    for (const Mesh &leaf : tree[1]) {
      const float y = (leaf.P(0)[1] + leaf.P(1)[1]) / 2;
      int32_t joint = -1;
      for (size_t j = 0; j < joints.size(); ++j) {
        if (std::fabs(joints[j] - y) < 1e-4f) joint = static_cast<int32_t>(j) + 1;
      }
      at.push_back(joint);
    }
    // The tip: a top cluster of top_leaf_count leaves at the last joint, grown first.
    std::vector<int32_t> want(2, kSegments);
    for (int32_t joint = kSegments; joint >= row.firstBranchingJoint; --joint)
      want.insert(want.end(), static_cast<size_t>(row.branchesPerJoint), joint);
    EXPECT_EQ(at, want) << row.name;
  }
}

}  // namespace
