// Collision sets: the stamped state, shapes, nested colliders, batches and the bounding tree.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "scene3d/scene/collision/s3d_collision.h"
#include "scene_test_support.h"

namespace {

using MovenaGL::S3DCollision;
using MovenaGL::S3DCollisionObject;
using Node = S3DCollision::Node;

class SceneCollision : public scene_test::SceneTest {};

// Every node's sphere holds its object's sphere and its children's; parents link back.
void ExpectEnclosing(const Node *node, const Node *parent, int depth = 0) {
  // A cycle through left or right would recurse without end. The fatal assertion returns from this
  // call at depth 64, which also bounds how deep a tree built by these tests may be.
  ASSERT_LT(depth, 64);
  if (node == nullptr) return;
  EXPECT_EQ(node->parent, parent);
  for (const Node *child : {node->left, node->right}) {
    if (child == nullptr) continue;
    const double d = std::sqrt(std::pow(child->centre[0] - node->centre[0], 2) +
                               std::pow(child->centre[1] - node->centre[1], 2) +
                               std::pow(child->centre[2] - node->centre[2], 2));
    // A child sphere lies inside its parent when centre distance plus child radius is at most the
    // parent's radius. The relative and absolute slack absorb rounding, the absolute part
    // mattering when the radii are close to zero.
    EXPECT_LE(d + child->radius, node->radius * (1 + 1e-6) + 1e-9);
    ExpectEnclosing(child, node, depth + 1);
  }
}

// Walks the tree in preorder and lists the objects it meets. Joint nodes carry no object and are
// skipped, while a node with an object may still have children, so the walk goes on below it. An
// object reached twice is listed twice, which lets a size check catch a duplicate as well as a
// loss.
void CollectObjects(const Node *node, std::vector<const S3DCollisionObject *> &out) {
  if (node == nullptr) return;
  if (node->object != nullptr) out.push_back(node->object);
  CollectObjects(node->left, out);
  CollectObjects(node->right, out);
}

TEST_F(SceneCollision, ClassMasksComposeTheClassWord) {
  S3DCollision set;
  // A new set starts at 1 << 22, which is user mask 1 over scene mask 0.
  EXPECT_EQ(set.GetClassWord(), 0x400000u);
  set.SetUserClassesMask(5);
  set.SetSceneClassesMask(3);
  EXPECT_EQ(set.GetClassWord(), (uint64_t{5} << 22) | 3);
  EXPECT_EQ(set.GetUserClassesMask(), 5u);
  EXPECT_EQ(set.GetSceneClassesMask(), 3u);
  // The scene mask has only the low 22 bits of the word. The excess bits are cut off, giving
  // 0x3FFFFF, and must not spill into the user mask 5 above them.
  set.SetSceneClassesMask(0xFFFFFFFF);
  EXPECT_EQ(set.GetClassWord(), (uint64_t{5} << 22) | 0x3FFFFF);
  const float centre[3] = {0, 0, 0};
  ASSERT_EQ(set.AddSolidSphere(centre, 7, 1.0f), 0);
  // An object takes the class word in force when it is added, so the masks have to be set before
  // the shape.
  EXPECT_EQ(set.GetObjectAt(0)->classWord, (uint64_t{5} << 22) | 0x3FFFFF);
  EXPECT_EQ(set.GetObjectAt(0)->userValue, 7u);
}

TEST_F(SceneCollision, StateIsSavedWithTheTransformationStack) {
  S3DCollision set;
  int owner = 0;
  // The value saved by the push differs from the default of 0, so the pop has to restore it and
  // cannot pass by merely resetting the thickness.
  set.SetCurrentThickness(0.5f);
  ASSERT_EQ(set.PushTransformation(), 0);
  set.SetCurrentThickness(2.0f);
  set.AttachMeshUserData(&owner);
  set.SetUserClassesMask(9);
  EXPECT_EQ(set.PopTransformation(), 0);
  EXPECT_EQ(set.GetCurrentThickness(), 0.5f);
  EXPECT_EQ(set.GetMeshUserData(), nullptr);
  EXPECT_EQ(set.GetClassWord(), 0x400000u);
  const float centre[3] = {0, 0, 0};
  // The restored state must also reach new shapes: radius 1 plus the popped thickness 0.5 gives
  // 1.5, where the discarded 2.0 would give 3.
  ASSERT_EQ(set.AddSolidSphere(centre, 0, 1.0f), 0);
  EXPECT_FLOAT_EQ(set.GetObjectAt(0)->localRadius, 1.5f);
  // Nothing left to pop: 1, the state untouched.
  EXPECT_EQ(set.PopTransformation(), 1);
  // Every part of the state moves away from its default first; otherwise the checks after the
  // reset would hold even if the reset did nothing.
  set.SetCurrentThickness(3.0f);
  set.AttachMeshUserData(&owner);
  set.SetUserClassesMask(5);
  set.SetSceneClassesMask(3);
  EXPECT_EQ(set.GetClassWord(), (uint64_t{5} << 22) | 3u);
  // The reset covers more than the matrix: thickness, mesh user data and both class masks return
  // to their starting values. Code that resets between shapes has to set them again.
  EXPECT_EQ(set.ResetTransformation(), 0);
  EXPECT_EQ(set.GetCurrentThickness(), 0.0f);
  EXPECT_EQ(set.GetMeshUserData(), nullptr);
  EXPECT_EQ(set.GetClassWord(), 0x400000u);
}

TEST_F(SceneCollision, ShapesTakeTheThicknessAndTheCurrentTransformation) {
  S3DCollision set;
  set.SetCurrentThickness(0.25f);
  // A quarter turn about z in row order, taking (x, y, z) to (-y, x, z). Being asymmetric, it
  // shows up a transposed matrix or a swapped multiplication, which an identity frame would hide.
  const double frame[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
  const double position[3] = {10, 0, 0};
  set.SetMatrixTransformation(frame, position, nullptr, 0);
  const float origin[3] = {0, 0, 0};
  const float centre[3] = {1, 2, 3};
  const float halfSize[3] = {1, 2, 2};
  ASSERT_EQ(set.AddSolidSphere(origin, 1, 1.0f), 0);
  ASSERT_EQ(set.AddSolidCube(centre, halfSize, 2), 0);
  const S3DCollisionObject *sphere = set.GetObjectAt(0);
  const S3DCollisionObject *cube = set.GetObjectAt(1);
  EXPECT_EQ(sphere->kind, S3DCollisionObject::kSphere);
  // A sphere adds the thickness once: 1 + 0.25.
  EXPECT_FLOAT_EQ(sphere->localRadius, 1.25f);
  EXPECT_EQ(sphere->matrix[1], -1.0f);
  EXPECT_EQ(sphere->translation[0], 10.0);
  EXPECT_FLOAT_EQ(sphere->scale, 1.0f);
  EXPECT_TRUE(sphere->uniform);
  EXPECT_EQ(cube->kind, S3DCollisionObject::kCube);
  // The half size (1, 2, 2) has length 3, and 3.5 is that length plus twice the thickness of 0.25.
  EXPECT_FLOAT_EQ(cube->localRadius, 3.5f);
  // The cube's frame is the current one scaled by the half size, moved to its centre.
  scene_test::ExpectNear3(cube->translation, {10 - 2, 1, 3});
  // Object matrices have a row stride of four, so index 1 is row 0, column 1. The half size scales
  // the columns: -1 times 2 gives -2 here, 1 times 1 gives 1 at index 4, and 1 times 2 gives 2 at
  // index 10.
  EXPECT_FLOAT_EQ(cube->matrix[1], -2.0f);
  EXPECT_FLOAT_EQ(cube->matrix[4], 1.0f);
  EXPECT_FLOAT_EQ(cube->matrix[10], 2.0f);
  EXPECT_FLOAT_EQ(cube->inverse[1], 1.0f);  // inverse row 0: (0, 1, 0)
  // The cube's matrix has determinant 1 * 2 * 2 = 4, and the scale is the cube root of its
  // reciprocal. With unequal half sizes one factor cannot describe all axes, hence uniform is
  // false.
  EXPECT_NEAR(cube->scale, std::cbrt(1.0 / 4.0), 1e-6);
  EXPECT_FALSE(cube->uniform);
  // The cube's push and pop leave the set's frame as it was.
  double after[9], afterPosition[3];
  set.GetMatrixTransformation(after, afterPosition, nullptr, nullptr);
  EXPECT_EQ(after[1], -1.0);
  EXPECT_EQ(afterPosition[0], 10.0);
  EXPECT_EQ(set.GetIdCount(), 2u);
  // Ids count up from 0 in the order of adding, so the second shape has id 1 and the count of ids
  // is 2.
  EXPECT_EQ(set.GetObjectIndexOfId(1), 1);
  EXPECT_EQ(cube->id, 1u);
}

// A collider that answers a fixed bounding sphere.
class FixedCollider : public MovenaGL::S3DCollider {
 public:
  // When set, the bounding sphere query answers false and leaves its outputs unwritten, so the
  // caller must supply its own centre and radius.
  bool empty = false;
  bool GetBoundingSphere(double centre[3], double &radius) override {
    if (empty) return false;
    centre[0] = 1, centre[1] = 2, centre[2] = 3;
    radius = 4;
    return true;
  }
  // The hit tests answer a constant miss, since these tests use the collider only for its bounding
  // sphere and its identity.
  bool IsHitSphere(const double *, Result &, float) override { return false; }
  bool HitTestSphere(const double *, Result &, float) override { return false; }
  bool HitTestSegment(const double *, const double *, Result &, float) override { return false; }
};

TEST_F(SceneCollision, NestedColliderPlacedByMatrix) {
  S3DCollision set;
  FixedCollider inner;
  set.SetCurrentThickness(0.5f);
  // Rows of a 4x4 with the translation in the last column, all over w = 2.
  const float matrix[16] = {0, -2, 0, 4, 2, 0, 0, 6, 0, 0, 2, 8, 9, 9, 9, 2};
  // Dividing by w = 2 turns the rows into (0, -1, 0 | 2), (1, 0, 0 | 3) and (0, 0, 1 | 4). The
  // nines in the last row must leave no trace in the results.
  ASSERT_EQ(set.AddColliderObject(&inner, matrix, 11), 0);
  const S3DCollisionObject *object = set.GetObjectAt(0);
  EXPECT_EQ(object->kind, S3DCollisionObject::kNestedCollider);
  EXPECT_EQ(object->nestedCollider, &inner);
  scene_test::ExpectNear3(object->translation, {2, 3, 4});
  EXPECT_EQ(object->matrix[1], -1.0f);
  EXPECT_EQ(object->inverse[1], 1.0f);
  EXPECT_FLOAT_EQ(object->localCentre[2], 3.0f);
  // The inner radius 4 grows by twice the thickness of 0.5, and the sum is enlarged by a factor of
  // 1.001.
  EXPECT_FLOAT_EQ(object->localRadius, (1.0f + 4.0f) * 1.001f);
  // Under a current frame the matrix is placed inside it.
  const double quarter[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
  const double shift[3] = {1, 0, 0};
  set.SetMatrixTransformation(quarter, shift, nullptr, 0);
  const float moved[16] = {1, 0, 0, 2, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  ASSERT_EQ(set.AddColliderObject(&inner, moved, 13), 0);
  const S3DCollisionObject *placed = set.GetObjectAt(1);
  // The current frame applies after the given matrix: the quarter turn takes (2, 0, 0) to (0, 2,
  // 0), and the shift then adds (1, 0, 0). The opposite order would give (3, 0, 0).
  scene_test::ExpectNear3(placed->translation, {1, 2, 0});
  EXPECT_EQ(placed->matrix[1], -1.0f);
  EXPECT_EQ(placed->matrix[4], 1.0f);
  EXPECT_EQ(placed->inverse[1], 1.0f);
  set.ResetTransformation();
  // The reset just before also cleared the thickness, so it has to be set again for the radius
  // expected below.
  set.SetCurrentThickness(0.5f);
  inner.empty = true;
  // A null matrix is accepted and means no extra placement. With no inner sphere the centre stays
  // at the origin and the radius is the thickness part alone, 2 * 0.5, times 1.001.
  ASSERT_EQ(set.AddColliderObject(&inner, nullptr, 12), 0);
  EXPECT_FLOAT_EQ(set.GetObjectAt(2)->localRadius, 1.0f * 1.001f);
  EXPECT_EQ(set.GetObjectAt(2)->localCentre[0], 0.0f);
  EXPECT_EQ(set.GetIdCount(), 3u);
}

TEST_F(SceneCollision, RefusedInputAddsNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  FixedCollider inner;
  struct Row {
    const char *name;
    int shape;  // 0 sphere, 1 cube, 2 nested collider, 3 the set inside itself, 4 tube
    // Feeds the one input under test for the row's shape: the sphere or tube radius, the cube's
    // third half size, or matrix element 15. The row that nests the set in itself does not read
    // it.
    float value;
    float centreY = 0.0f;
  } rows[] = {
      {"sphere radius 0", 0, 0.0f},           {"sphere radius -1", 0, -1.0f},
      {"sphere radius NaN", 0, nan},          {"sphere radius infinite", 0, inf},
      {"sphere centre NaN", 0, 1.0f, nan},    {"sphere centre infinite", 0, 1.0f, -inf},
      {"cube half size 0", 1, 0.0f},          {"cube half size 1e-9", 1, -1e-9f},
      {"cube half size NaN", 1, nan},         {"cube half size infinite", 1, inf},
      {"cube centre NaN", 1, 1.0f, nan},      {"element 15 = 0", 2, 0.0f},
      {"element 15 NaN", 2, nan},             {"element 15 infinite", 2, inf},
      {"set nested in itself", 3, 1.0f},      {"tube radius infinite", 4, inf},
  };
  for (const Row &row : rows) {
    // A fresh set for each row keeps the zero counts below meaningful, as an object wrongly
    // accepted in one row cannot upset the next.
    S3DCollision set;
    const float centre[3] = {0, row.centreY, 0};
    const float halfSize[3] = {1, 1, row.value};
    const float tube[2][3] = {{0, 0, 0}, {1, 0, 0}};
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, row.value};
    int32_t answer = -1;
    switch (row.shape) {
      case 0: answer = set.AddSolidSphere(centre, 0, row.value); break;
      case 1: answer = set.AddSolidCube(centre, halfSize, 0); break;
      case 2: answer = set.AddColliderObject(&inner, matrix, 0); break;
      case 4: answer = set.AddSolidTubeList(tube, 2, row.value); break;
      default: answer = set.AddColliderObject(&set, nullptr, 0); break;
    }
    // Refusal is the answer 1, as opposed to 0 for success. It must come before any change: no
    // object stored, no id used up and no tree node created.
    EXPECT_EQ(answer, 1) << row.name;
    EXPECT_EQ(set.GetObjectCount(), 0u) << row.name;
    EXPECT_EQ(set.GetIdCount(), 0u) << row.name;
    EXPECT_EQ(set.GetRootNode(), nullptr) << row.name;
  }
}

TEST_F(SceneCollision, BatchedObjectsJoinTheTreeAtTheLastEnd) {
  S3DCollision set;
  set.BeginBatchBuild();
  // Batches nest. The second begin means the first end must not build anything; only the end
  // matching the outermost begin does.
  set.BeginBatchBuild();
  for (int i = 0; i < 40; ++i) {
    // Lays the spheres on a grid seven wide: i = 9 falls in column 2, row 1, at (6, 2, 0). The
    // radii cycle through 0.5, 0.6 and 0.7, so the build has to deal with many ties.
    const float centre[3] = {static_cast<float>(i % 7) * 3, static_cast<float>(i / 7) * 2, 0};
    ASSERT_EQ(set.AddSolidSphere(centre, i, 0.5f + 0.1f * (i % 3)), 0);
  }
  set.EndBatchBuild();
  double centre[3], radius;
  // While a batch is still open the objects exist but no tree does, so there is no bounding sphere
  // to ask for either.
  EXPECT_EQ(set.GetRootNode(), nullptr);
  EXPECT_FALSE(set.GetBoundingSphere(centre, radius));
  set.EndBatchBuild();
  ASSERT_NE(set.GetRootNode(), nullptr);
  ASSERT_TRUE(set.GetBoundingSphere(centre, radius));
  std::vector<const S3DCollisionObject *> seen;
  CollectObjects(set.GetRootNode(), seen);
  EXPECT_EQ(seen.size(), 40u);
  ExpectEnclosing(set.GetRootNode(), nullptr);
  // One more object after the batch goes in by descent.
  const float far[3] = {100, 0, 0};
  // The grid ends near x = 18, so this sphere lies well outside the built tree and the root has to
  // change to hold it.
  ASSERT_EQ(set.AddSolidSphere(far, 99, 1.0f), 0);
  seen.clear();
  CollectObjects(set.GetRootNode(), seen);
  EXPECT_EQ(seen.size(), 41u);
  ExpectEnclosing(set.GetRootNode(), nullptr);
}

TEST_F(SceneCollision, SingleInsertionsKeepEveryObjectEnclosed) {
  S3DCollision set;
  uint32_t seed = 12345;
  // A fixed seed makes the run repeatable. The unsigned product wraps modulo 2^32 by definition,
  // and the upper 24 bits divided by 2^24 fit a float exactly, giving values from 0 up to but not
  // including 1.
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / static_cast<float>(1 << 24);
  };
  for (int i = 0; i < 300; ++i) {
    // Braced initialisers are evaluated left to right, so x, y and z take successive values in the
    // same order on every compiler.
    const float centre[3] = {next() * 50, next() * 50, next() * 50};
    // Radii from tiny to larger than the whole field, so every branch of the descent runs.
    const float radius = i % 50 == 49 ? 80.0f : 0.05f + next() * next() * 10;
    ASSERT_EQ(set.AddSolidSphere(centre, i, radius), 0);
  }
  std::vector<const S3DCollisionObject *> seen;
  CollectObjects(set.GetRootNode(), seen);
  EXPECT_EQ(seen.size(), 300u);
  ExpectEnclosing(set.GetRootNode(), nullptr);
}

TEST_F(SceneCollision, ClearRestartsIdsAndKeepsTheThickness) {
  S3DCollision set;
  set.SetCurrentThickness(0.5f);
  const float centre[3] = {0, 0, 0};
  ASSERT_EQ(set.AddSolidSphere(centre, 0, 1.0f), 0);
  // Two objects are added before the clear, so an id counter that was not restarted would hand out
  // 2 afterwards instead of 0.
  ASSERT_EQ(set.AddSolidSphere(centre, 0, 1.0f), 0);
  EXPECT_EQ(set.ClearBuffer(), 0);
  EXPECT_EQ(set.GetRootNode(), nullptr);
  EXPECT_EQ(set.GetObjectCount(), 0u);
  ASSERT_EQ(set.AddSolidSphere(centre, 0, 1.0f), 0);
  EXPECT_EQ(set.GetObjectAt(0)->id, 0u);
  EXPECT_FLOAT_EQ(set.GetObjectAt(0)->localRadius, 1.5f);
  // Scratch memory handed out again starts clean.
  EXPECT_EQ(set.GetObjectAt(0)->nestedCollider, nullptr);
  EXPECT_EQ(set.GetRootNode()->left, nullptr);
}

TEST_F(SceneCollision, TwoEqualLeavesMergeUnderTheLaterOne) {
  S3DCollision set;
  Node a{}, b{};
  S3DCollisionObject objectA{}, objectB{};
  for (S3DCollisionObject *o : {&objectA, &objectB}) {
    // Indices 0, 5 and 10 are the diagonal of the matrix with its stride of four, giving an
    // identity frame. The objects are made by hand, so nothing else fills it in.
    o->matrix[0] = o->matrix[5] = o->matrix[10] = 1.0f;
    o->localRadius = 1.0f;
  }
  objectB.translation[0] = 6.0;
  a.object = &objectA, b.object = &objectB;
  // A leaf's sphere comes from its object, so the nodes have to be refitted before the build,
  // which orders and merges them by radius.
  S3DCollision::RefitNode(&a);
  S3DCollision::RefitNode(&b);
  EXPECT_NEAR(a.radius, std::sqrt(3.0), 1e-6);  // |M (r, r, r)|
  MovenaGL::S3DCollisionArray<Node *> pending;
  // An empty list yields no root, and a single node is its own root. The node stays in the list
  // after that build, so appending b makes two.
  EXPECT_EQ(set.BuildNodeTree(pending), nullptr);
  pending.Append(&a);
  EXPECT_EQ(set.BuildNodeTree(pending), &a);
  pending.Append(&b);
  Node *root = set.BuildNodeTree(pending);
  EXPECT_EQ(pending.count, 1u);
  // The radii are equal, so either leaf may end up on top. No joint is created: one leaf keeps its
  // object and takes the other as its left child.
  ASSERT_TRUE(root == &a || root == &b);
  const Node *child = root->left;
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->parent, root);
  scene_test::ExpectNear3(root->centre, {3, 0, 0}, 1e-9);
  // The centres are 6 apart and the leaves equal, so the joint sphere is centred midway, with
  // radius 3 + sqrt(3), enlarged by a factor of 1.0001.
  EXPECT_NEAR(root->radius, (3.0 + std::sqrt(3.0)) * 1.0001, 1e-9);

  // Of two leaves the smaller, first in radius order, hangs under the larger.
  Node small{}, large{};
  S3DCollisionObject objectSmall = objectA, objectLarge = objectB;
  objectLarge.localRadius = 2.0f;
  small.object = &objectSmall, large.object = &objectLarge;
  S3DCollision::RefitNode(&small);
  S3DCollision::RefitNode(&large);
  pending.count = 0;
  // The larger leaf goes in first, so the result has to come from the sort by radius and not from
  // the order of appending.
  pending.Append(&large);
  pending.Append(&small);
  EXPECT_EQ(set.BuildNodeTree(pending), &large);
  EXPECT_EQ(large.left, &small);
}

TEST_F(SceneCollision, AnEnclosingNodeBecomesTheParentOfTheRootsChild) {
  S3DCollision set;
  const float small[3] = {0, 0, 0};
  const float other[3] = {10, 0, 0};
  ASSERT_EQ(set.AddSolidSphere(other, 0, 0.1f), 0);  // the root
  ASSERT_EQ(set.AddSolidSphere(small, 1, 0.1f), 0);  // its left child
  const Node *root = set.GetRootNode();
  const Node *left = root->left;
  ASSERT_NE(left, nullptr);
  // It shares the left child's centre with ten times its radius, so it encloses that child. It
  // must take the child's place under the root and adopt it, rather than hang beneath it.
  ASSERT_EQ(set.AddSolidSphere(small, 2, 1.0f), 0);  // holds the left child
  const Node *big = set.GetObjectAt(2)->node;
  EXPECT_EQ(root->left, big);
  EXPECT_EQ(left->parent, big);
  ExpectEnclosing(set.GetRootNode(), nullptr);
}

TEST_F(SceneCollision, TheDescentPlacesANewNodeByWhatItEnclosesAndWhatIsNear) {
  struct Sphere {
    float centre[3], radius;
  };
  struct Row {
    const char *name;
    // Node radii are sqrt(3) times the sphere radii, and the rows depend on it. In the first, the
    // new node's 1.5 becomes about 2.60, enough for the child at distance 2 with radius 0.17. The
    // nearer child, of radius 3.46 at distance 1, is not enclosed and stays beside it.
    std::vector<Sphere> spheres;  // the first is the root; the last is placed by the row
    int parent;                   // index of the last sphere's parent, -1 for a new joint at the root
    int adopted;                  // index of the sphere that becomes the last one's left child, or -1
  } rows[] = {
      {"it encloses the farther child", {{{0, 0, 0}, 10}, {{1, 0, 0}, 2}, {{4, 0, 0}, 0.1f}, {{2, 0, 0}, 1.5f}}, 0, 2},
      {"inside the parent, near a child it does not enclose",
       {{{0, 0, 0}, 10}, {{3, 0, 0}, 1}, {{-3, 0, 0}, 1}, {{4.5f, 0, 0}, 0.5f}}, 1, -1},
      {"outside the parent: a joint above it",
       {{{0, 0, 0}, 1}, {{0.5f, 0, 0}, 0.1f}, {{-0.5f, 0, 0}, 0.1f}, {{100, 0, 0}, 0.1f}}, -1, -1},
  };
  for (const Row &row : rows) {
    S3DCollision set;
    for (size_t i = 0; i < row.spheres.size(); ++i)
      ASSERT_EQ(set.AddSolidSphere(row.spheres[i].centre, static_cast<uint32_t>(i), row.spheres[i].radius), 0) << row.name;
    // Objects are stored in the order of adding, so a sphere's index in the row is also its object
    // index.
    const Node *last = set.GetObjectAt(row.spheres.size() - 1)->node;
    const Node *root = set.GetObjectAt(0)->node;
    // A node outside the root cannot descend. A joint without an object becomes the new root, with
    // the old root on its left and the new node on its right.
    if (row.parent < 0) {
      ASSERT_NE(last->parent, nullptr) << row.name;
      EXPECT_EQ(last->parent, set.GetRootNode()) << row.name;
      EXPECT_EQ(last->parent->object, nullptr) << row.name;
      EXPECT_EQ(last->parent->left, root) << row.name;
      EXPECT_EQ(last->parent->right, last) << row.name;
    } else {
      EXPECT_EQ(last->parent, set.GetObjectAt(row.parent)->node) << row.name;
    }
    EXPECT_EQ(last->left, row.adopted < 0 ? nullptr : set.GetObjectAt(row.adopted)->node) << row.name;
    ExpectEnclosing(set.GetRootNode(), nullptr);
  }
}

TEST_F(SceneCollision, SortByRadiusTable) {
  const std::vector<std::vector<double>> rows = {
      {}, {1}, {2, 1}, {3, 1, 2, 0}, {5, 4, 3, 2, 1, 0}, {1, 1, 1, 1, 1, 1, 1},
      {9, 0, 8, 1, 7, 2, 6, 3, 5, 4, 4, 5, 3, 6}};
  for (const auto &radii : rows) {
    std::vector<Node> nodes(radii.size());
    std::vector<Node *> pointers;
    for (size_t i = 0; i < radii.size(); ++i) {
      // Only the radius matters to the sort. It rearranges the pointers, so the node vector must
      // keep its size while they are in use.
      nodes[i].radius = radii[i];
      pointers.push_back(&nodes[i]);
    }
    S3DCollision::SortNodesByRadius(pointers.data(), pointers.size());
    for (size_t i = 1; i < pointers.size(); ++i)
      EXPECT_LE(pointers[i - 1]->radius, pointers[i]->radius) << radii.size() << " radii, at " << i;
  }
  // A long sorted run stays within the stack (the smaller side recurses).
  std::vector<Node> many(200000);
  std::vector<Node *> pointers;
  for (size_t i = 0; i < many.size(); ++i) {
    // Gives 200 rising runs in which each radius from 0 to 999 occurs 200 times, so the sort meets
    // both long ordered stretches and many equal keys.
    many[i].radius = static_cast<double>(i % 1000);
    pointers.push_back(&many[i]);
  }
  S3DCollision::SortNodesByRadius(pointers.data(), pointers.size());
  // The fatal form stops at the first misplaced pair instead of reporting up to 200000 of them.
  for (size_t i = 1; i < pointers.size(); ++i) ASSERT_LE(pointers[i - 1]->radius, pointers[i]->radius);
}

TEST_F(SceneCollision, TrianglesAreStoredWithTheLongestEdgeLast) {
  struct Row {
    const char *name;
    float a[3], b[3], c[3];
    int32_t tag;
    float normal[3];
    // Cosines of the angles at stored V1 and V2, the ends of the longest edge. For the AB row, V1
    // is A and V2 is B: the angle at A gives 4 / (4 * sqrt(2)) = 0.7071, and the angle at B gives
    // 12 / (4 * sqrt(10)) = 0.9487.
    float cos1, cos2;
  } rows[] = {
      {"longest BC", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0, {0, 0, 1}, 0.70710678f, 0.70710678f},
      {"longest AB", {0, 0, 0}, {4, 0, 0}, {1, 1, 0}, 2, {0, 0, 1}, 0.70710678f, 0.94868330f},
      {"AB = AC > BC", {0, 0, 0}, {3, 1, 0}, {3, -1, 0}, 1, {0, 0, -1}, 0.31622777f, 0.8f},
      {"zero-length edge", {1, 1, 1}, {1, 1, 1}, {2, 1, 1}, 0, {0, 0, 0}, 1, 1},
  };
  for (const Row &row : rows) {
    const float vertices[3][4] = {{row.a[0], row.a[1], row.a[2], 1}, {row.b[0], row.b[1], row.b[2], 1},
                                  {row.c[0], row.c[1], row.c[2], 1}};
    const uint32_t indices[3] = {0, 1, 2};
    S3DCollision::TriangleBlock block;
    S3DCollision::GroupSphereBlock spheres;
    // Floats filled with 0xFF bytes are NaN, which equals nothing, so a lane the builder leaves
    // unwritten fails the checks below.
    std::memset(&block, 0xFF, sizeof block);
    S3DCollision::BuildTriangleBlocks(&spheres, &block, -2, 1, vertices, indices);
    EXPECT_EQ(block.tag[0], row.tag) << row.name;
    // Stored vertex k is mesh vertex (k + tag) mod 3; the longest edge is V1V2.
    const float *mesh[3] = {row.a, row.b, row.c};
    // With tag 2, stored V0, V1 and V2 are mesh vertices 2, 0 and 1, so edge AB ends up between V1
    // and V2. The rotation keeps the winding, and with it the direction of the normal.
    EXPECT_EQ(block.v0x[0], mesh[row.tag % 3][0]) << row.name;
    EXPECT_EQ(block.v1y[0], mesh[(1 + row.tag) % 3][1]) << row.name;
    EXPECT_EQ(block.v2x[0], mesh[(2 + row.tag) % 3][0]) << row.name;
    EXPECT_GE(block.e2[0], block.e0[0]) << row.name;
    EXPECT_GE(block.e2[0], block.e1[0]) << row.name;
    EXPECT_NEAR(block.nx[0], row.normal[0], 1e-6) << row.name;
    EXPECT_NEAR(block.nz[0], row.normal[2], 1e-6) << row.name;
    EXPECT_NEAR(block.cos1[0], row.cos1, 1e-6) << row.name;
    EXPECT_NEAR(block.cos2[0], row.cos2, 1e-6) << row.name;
    EXPECT_NEAR(block.sin1[0] * block.sin1[0] + block.cos1[0] * block.cos1[0], 1, 1e-6) << row.name;
    // The unused lanes are cleared.
    EXPECT_EQ(block.e0[3], 0.0f) << row.name;
  }
}

TEST_F(SceneCollision, TriangleGroupsAndTheirSpheres) {
  // Five unit triangles along x, at level -1: groups of 2, 2 and 1.
  float vertices[15][4] = {};
  uint32_t indices[15];
  for (int t = 0; t < 5; ++t) {
    const float x = 2.0f * t;
    const float corners[3][3] = {{x, 0, 0}, {x + 1, 0, 0}, {x, 1, 0}};
    for (int k = 0; k < 3; ++k) {
      for (int i = 0; i < 3; ++i) vertices[3 * t + k][i] = corners[k][i];
      indices[3 * t + k] = 3 * t + k;
    }
  }
  // No triangles: no arrays are needed, and none are touched.
  S3DCollision::BuildTriangleBlocks(nullptr, nullptr, -2, 0, nullptr, nullptr);
  // Three groups fit in one sphere block, which has four lanes; the spare fourth must come out
  // with radius 0.
  ASSERT_EQ(S3DCollision::GroupSphereBlockCount(-1, 5), 1u);
  S3DCollision::GroupSphereBlock spheres;
  S3DCollision::TriangleBlock blocks[2];
  std::memset(&spheres, 0xFF, sizeof spheres);
  S3DCollision::BuildTriangleBlocks(&spheres, blocks, -1, 5, vertices, indices);
  // Group 0 holds the triangles at x = 0 and x = 2, spanning 0 to 3 in x and 0 to 1 in y. Its
  // centre is (1.5, 0.5) and its radius half the diagonal sqrt(9 + 1), enlarged by 1.001. The last
  // group has one triangle, hence sqrt(2).
  const float expectedX[3] = {1.5f, 5.5f, 8.5f};
  const float expectedRadius[3] = {0.5005f * std::sqrt(9.0f + 1), 0.5005f * std::sqrt(9.0f + 1), 0.5005f * std::sqrt(2.0f)};
  for (int g = 0; g < 3; ++g) {
    EXPECT_FLOAT_EQ(spheres.cx[g], expectedX[g]) << "group " << g;
    EXPECT_FLOAT_EQ(spheres.cy[g], 0.5f) << "group " << g;
    EXPECT_FLOAT_EQ(spheres.radius[g], expectedRadius[g]) << "group " << g;
  }
  EXPECT_EQ(spheres.radius[3], 0.0f);
  EXPECT_EQ(blocks[1].v0x[0], 8.0f);  // triangle 4 is lane 0 of block 1

  // The rows straddle the steps at 4, 16 and 64 triangles. For the nonzero counts listed, the
  // level is the whole part of log4 of the count, minus 2: 1024 is 4^5 and gives 3. A count of
  // zero gives the lowest level, -2.
  struct LevelRow {
    uint64_t triangles;
    int64_t level;
  } levels[] = {{0, -2}, {1, -2}, {3, -2}, {4, -1}, {15, -1}, {16, 0}, {63, 0}, {64, 1}, {1024, 3}};
  for (const LevelRow &row : levels)
    EXPECT_EQ(S3DCollision::GroupLevelOf(row.triangles), row.level) << row.triangles << " triangles";
}

TEST_F(SceneCollision, RuntimeClassNamesBothBases) {
  S3DCollision set;
  const MovenaGL::S3DRenderBuffer &buffer = set;
  const MovenaGL::S3DCollider &collider = set;
  EXPECT_STREQ(buffer.GetClassName(), "MovenaGL::S3DCollision");
  EXPECT_STREQ(collider.GetClassName(), "MovenaGL::S3DCollision");
  // Each base reference is asked about the other base, so the answer must come from the object's
  // own class record, and that record must lead to both bases.
  EXPECT_TRUE(buffer.IsKindOf(&MovenaGL::S3DCollider::kClassRecord));
  EXPECT_TRUE(collider.IsKindOf(&MovenaGL::S3DRenderBuffer::kClassRecord));
}

}  // namespace
