// Recording into collision sets: primitive lists become collider objects, whole sets are
// nested once per instance, other buffers are replayed, updates rebuild the mesh they change.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "scene3d/scene/collision/s3d_collision.h"
#include "scene_test_support.h"

namespace {

using MovenaGL::S3DCollider;
using MovenaGL::S3DCollision;
using MovenaGL::S3DCollisionObject;

// Builds small collision sets from hand-made vertices, then checks them in two ways: by reading
// back objects, records and ids, and by casting segments or a sphere whose hit can be worked out
// on paper. The two vertex builders produce the four-float points the add calls are given, and
// RayHits prepares a result before running the query. A return of 0 means a call was accepted and
// 1 that it was refused. Ids, object indices and mesh numbers are separate counts that agree only
// in simple sets, so several tests pull them apart.
class SceneCollisionRecord : public scene_test::SceneTest {};

// Flattens points into a stride of four floats by appending a zero after the given coordinates, so
// three-value points such as {1, 0, 0} become 1, 0, 0, 0. The vertex count passed along with the
// data counts points, not floats.
std::vector<float> Vertices(std::initializer_list<std::initializer_list<float>> points) {
  std::vector<float> out;
  for (const auto &p : points) {
    for (float x : p) out.push_back(x);
    out.push_back(0.0f);
  }
  return out;
}

// n triangles side by side in the plane z = 0, as a list without indices.
std::vector<float> TriangleRow(uint64_t n) {
  std::vector<float> out;
  for (uint64_t i = 0; i < n; ++i) {
    const float x = static_cast<float>(i);
    for (float v : {x, 0.0f, 0.0f, 0.0f, x + 1, 0.0f, 0.0f, 0.0f, x, 1.0f, 0.0f, 0.0f}) out.push_back(v);
  }
  return out;
}

// Both lists must hold three values, as they are read through raw pointers without a length check.
// The pointers stay valid because the lists live until the caller's full expression ends.
bool RayHits(S3DCollision &set, std::initializer_list<double> from, std::initializer_list<double> to,
             S3DCollider::Result &result, float radius = 0.0f) {
  result.Reset();
  const double *a = from.begin(), *b = to.begin();
  // The distance is set to the full segment length, and this has to follow Reset so that the query
  // starts from this value rather than from whatever Reset leaves. From z = 5 to z = -5 that is
  // 10.
  result.distance = static_cast<float>(std::sqrt((b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]) +
                                                 (b[2] - a[2]) * (b[2] - a[2])));
  return set.HitTestSegment(a, b, result, radius);
}

TEST_F(SceneCollisionRecord, EachPrimitiveTypeMakesItsKindOfObject) {
  // The points zigzag in two columns, so the same six serve as separate primitives and as a strip.
  // They give 6 points, 6 / 2 = 3 segments, 6 - 1 = 5 strip segments, 6 / 3 = 2 list triangles or
  // 6 - 2 = 4 strip triangles.
  const std::vector<float> six = Vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 2, 0}, {1, 2, 0}});
  struct Row {
    const char *name;
    int32_t type;
    uint32_t kind;
    uint64_t count;  // points, segments or triangles
  } rows[] = {
      {"points", 0, S3DCollisionObject::kPointSpheres, 6},
      {"line list", 2, S3DCollisionObject::kTubeList, 3},
      {"line strip", 3, S3DCollisionObject::kTubeStrip, 5},
      {"triangle list", 4, S3DCollisionObject::kTriangleMesh, 2},
      {"triangle strip", 5, S3DCollisionObject::kTriangleMesh, 4},
  };
  for (const Row &row : rows) {
    // A fresh set per row keeps the object index and the id at 0, which the lookups below rely on.
    S3DCollision set;
    set.SetCurrentThickness(0.5f);
    ASSERT_EQ(set.AddIndexedPrimitiveList(nullptr, 0, row.type, 0, 6, six.data(), nullptr, nullptr, nullptr, nullptr),
              0)
        << row.name;
    ASSERT_EQ(set.GetObjectCount(), 1u) << row.name;
    const S3DCollisionObject *object = set.GetObjectAt(0);
    EXPECT_EQ(object->kind, row.kind) << row.name;
    EXPECT_EQ(object->primitiveCount, row.count) << row.name;
    EXPECT_EQ(object->primitive, set.GetRecord(0)) << row.name;
    EXPECT_EQ(object->userValue, 0u) << row.name;
    // The object's radius has to cover the thickness as well as the vertices: twice 0.5 is added
    // to the record's own radius, and 0.1 percent of slack goes on top. The same formula is
    // expected of the triangle kinds too.
    EXPECT_FLOAT_EQ(object->localRadius, (2 * 0.5f + set.GetRecord(0)->radius) * 1.001f) << row.name;
    EXPECT_EQ(set.GetObjectIndexOfId(0), 0) << row.name;
  }
}

// Triangle strips are unrolled into three indices per triangle on the object, while the record
// keeps its original form. The asserts on primitiveCount come before the index reads, so a short
// list stops the test instead of being read past its end.
TEST_F(SceneCollisionRecord, IndicesOfListsAndStrips) {
  const std::vector<float> five = Vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 2, 0}});
  S3DCollision set;
  ASSERT_EQ(set.AddIndexedPrimitiveList(nullptr, 0, 5, 0, 5, five.data(), nullptr, nullptr, nullptr, nullptr), 0);
  const S3DCollisionObject *strip = set.GetObjectAt(0);
  ASSERT_EQ(strip->primitiveCount, 3u);
  // The middle triangle is 1, 3, 2 rather than 1, 2, 3: every second strip triangle swaps two
  // corners so that all of them keep the same winding, and with it the same normal side.
  const uint32_t expected[9] = {0, 1, 2, 1, 3, 2, 2, 3, 4};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(strip->indices[i], expected[i]) << i;
  // The strip still replays as it was recorded.
  EXPECT_EQ(set.GetRecord(0)->indices, nullptr);

  // A list without indices counts its corners through.
  ASSERT_EQ(set.AddIndexedPrimitiveList(nullptr, 0, 4, 0, 3, five.data(), nullptr, nullptr, nullptr, nullptr), 0);
  const S3DCollisionObject *list = set.GetObjectAt(1);
  ASSERT_EQ(list->primitiveCount, 1u);
  EXPECT_EQ(list->indices[0], 0u);
  EXPECT_EQ(list->indices[2], 2u);

  // An indexed strip names its corners through its own list, and never past them.
  const uint32_t corners[4] = {4, 3, 2, 1};
  ASSERT_EQ(set.AddIndexedPrimitiveList(nullptr, 0, 5, 4, 5, five.data(), nullptr, nullptr, nullptr, corners), 0);
  const S3DCollisionObject *indexed = set.GetObjectAt(2);
  ASSERT_EQ(indexed->primitiveCount, 1u);  // four corners hold two triangles at most; c / 3 names one
  EXPECT_EQ(indexed->indices[0], 4u);
  EXPECT_EQ(indexed->indices[1], 3u);
  EXPECT_EQ(indexed->indices[2], 2u);

  // A line strip's tubes run between its vertices, however many indices it was given.
  const uint32_t many[10] = {0, 1, 2, 0, 1, 2, 0, 1, 2, 0};
  // Three vertices give 3 - 1 = 2 tubes, where counting the ten indices would give 9.
  ASSERT_EQ(set.AddIndexedPrimitiveList(nullptr, 0, 3, 10, 3, five.data(), nullptr, nullptr, nullptr, many), 0);
  EXPECT_EQ(set.GetObjectAt(3)->primitiveCount, 2u);
}

// The expected levels fit floor(log4(n)) - 2: 5 triangles give 1 - 2 = -1, 16 give 2 - 2 = 0 and
// 1024 give 5 - 2 = 3. The empty list has no logarithm and shares the lowest level, -2, with 3
// triangles.
TEST_F(SceneCollisionRecord, GroupLevelsFollowTheTriangleCount) {
  struct Row {
    uint64_t triangles;
    int64_t level;
  } rows[] = {{0, -2}, {3, -2}, {5, -1}, {16, 0}, {1024, 3}};
  for (const Row &row : rows) {
    S3DCollision set;
    const std::vector<float> vertices = TriangleRow(row.triangles);
    // With zero triangles this passes a vertex count of 0 and the data pointer of an empty vector.
    // The call must still succeed and make an object, since the level is read from object 0.
    ASSERT_EQ(set.AddIndexedPrimitiveList(nullptr, 0, 4, 0, row.triangles * 3, vertices.data(), nullptr, nullptr,
                                          nullptr, nullptr),
              0);
    EXPECT_EQ(set.GetObjectAt(0)->groupLevel, row.level) << row.triangles;
  }
}

// Ids count accepted primitives, whether or not they get an object, so ids and object indices can
// drift apart. Here the first object ends up at index 0 with id 1, and -1 marks an id without an
// object.
TEST_F(SceneCollisionRecord, TypesWithoutAQueryMakeNoObject) {
  const std::vector<float> three = Vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  S3DCollision set;
  // Type 1 is drawn but has nothing to test: its id names no object.
  ASSERT_EQ(set.AddIndexedPrimitiveList(nullptr, 0, 1, 0, 3, three.data(), nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(set.GetRecordCount(), 1u);
  EXPECT_EQ(set.GetObjectCount(), 0u);
  EXPECT_EQ(set.GetIdCount(), 1u);
  EXPECT_EQ(set.GetObjectIndexOfId(0), -1);
  // Type 6 the render buffer refuses.
  EXPECT_EQ(set.AddIndexedPrimitiveList(nullptr, 0, 6, 0, 3, three.data(), nullptr, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(set.GetIdCount(), 1u);
  // The next primitive's object takes the next id.
  ASSERT_EQ(set.AddIndexedPrimitiveList(nullptr, 0, 4, 0, 3, three.data(), nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(set.GetObjectAt(0)->id, 1u);
  EXPECT_EQ(set.GetObjectIndexOfId(1), 0);
  // An update of the object-less primitive touches no object.
  EXPECT_EQ(set.UpdateIndexedPrimitiveList(0, 0, 0, 3, three.data(), nullptr, nullptr, nullptr, nullptr), 0);
}

// The frame is popped before the queries run, so the hits prove that the object kept the
// transformation in force when it was recorded. The triangle's local plane z = 0 becomes the world
// plane y = 0, and local (x, y, 0) lands on (x, 0, 10 + y).
TEST_F(SceneCollisionRecord, PrimitivesRecordedUnderAFrameAreHitWhereTheyAre) {
  S3DCollision set;
  const std::vector<float> triangle = Vertices({{-1, -1, 0}, {2, -1, 0}, {-1, 2, 0}});
  set.PushTransformation();
  const double quarter[9] = {1, 0, 0, 0, 0, -1, 0, 1, 0};  // local z onto -y
  const double shift[3] = {0, 0, 10};
  set.AppendMatrixTransformation(quarter, shift, nullptr, 0);
  ASSERT_EQ(set.AddIndexedPrimitiveList(nullptr, 0, 4, 0, 3, triangle.data(), nullptr, nullptr, nullptr, nullptr),
            0);
  set.PopTransformation();
  S3DCollider::Result result;
  // The segment runs down y through (0, 0, 10), which is the local origin and lies inside the
  // triangle, so the hit is 5 from the start.
  ASSERT_TRUE(RayHits(set, {0, 5, 10}, {0, -5, 10}, result));
  EXPECT_NEAR(result.distance, 5.0f, 1e-5);
  EXPECT_NEAR(result.worldPoint[1], 0.0f, 1e-5);
  EXPECT_NEAR(result.worldPoint[2], 10.0f, 1e-5);
  // Local +z turns into world -y, which is also the direction of the ray. The normal therefore
  // follows the winding and isn't flipped to face the ray's start.
  EXPECT_NEAR(result.worldNormal[1], -1.0f, 1e-6);
  EXPECT_NEAR(result.hitTranslation[2], 10.0f, 1e-6);

  const double centre[3] = {0.2, 0.3, 10.5};
  result.Reset();
  // The centre is 0.3 above the plane, within the radius of 0.75. Its foot (0.2, 0, 10.5) is local
  // (0.2, 0.5, 0), inside the triangle because 0.2 + 0.5 is less than 1, so the contact lies on
  // the face and not on an edge.
  ASSERT_TRUE(set.HitTestSphere(centre, result, 0.75f));
  EXPECT_NEAR(result.worldPoint[1], 0.0f, 1e-5);
  EXPECT_NEAR(result.worldPoint[2], 10.5f, 1e-5);
  EXPECT_NEAR(result.point[2], 0.0f, 1e-5);
  // The absolute value leaves open which side the normal of a sphere hit points to.
  EXPECT_NEAR(std::fabs(result.worldNormal[1]), 1.0f, 1e-6);
}

TEST_F(SceneCollisionRecord, AWholeSetIsNestedOncePerInstanceAndPartsAreReplayed) {
  S3DCollision other;
  const std::vector<float> three = Vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  ASSERT_EQ(other.AddIndexedPrimitiveList(nullptr, 0, 4, 0, 3, three.data(), nullptr, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(other.AddIndexedPrimitiveList(nullptr, 0, 0, 0, 3, three.data(), nullptr, nullptr, nullptr, nullptr), 0);
  float matrices[48] = {};
  for (int i = 0; i < 3; ++i) {
    float *m = matrices + 16 * i;
    m[0] = m[5] = m[10] = m[15] = 1;
    // Each matrix is row by row with the translation in the fourth column, so x sits at index 3
    // and the instances stand at x = 0, 10 and 20.
    m[3] = 10.0f * static_cast<float>(i);
  }
  S3DCollision set;
  ASSERT_EQ(set.AddVertexBuffer(nullptr, 0, &other, 0, -1, 3, matrices, nullptr), 0);
  // Three instances of a set with two primitives make three objects, not six, and the nested
  // primitives add no records to the outer set. The userValue of an object carries its instance
  // number.
  ASSERT_EQ(set.GetObjectCount(), 3u);
  for (uint64_t i = 0; i < 3; ++i) {
    EXPECT_EQ(set.GetObjectAt(i)->kind, S3DCollisionObject::kNestedCollider);
    EXPECT_EQ(set.GetObjectAt(i)->userValue, i);
    EXPECT_EQ(set.GetObjectAt(i)->translation[0], 10.0 * static_cast<double>(i));
  }
  EXPECT_EQ(set.GetRecordCount(), 0u);
  // A ray finds the third instance's triangle through its nesting.
  S3DCollider::Result result;
  // Less the instance's shift of 20, the ray passes at (0.25, 0.25), inside the nested triangle.
  // The result names the outer set's object, while worldPoint is in the outer set's space.
  ASSERT_TRUE(RayHits(set, {20.25, 0.25, 5}, {20.25, 0.25, -5}, result));
  EXPECT_EQ(result.object, set.GetObjectAt(2));
  EXPECT_EQ(result.userValue, 2u);
  EXPECT_NEAR(result.worldPoint[0], 20.25f, 1e-5);

  // From the second mesh on, the primitives are replayed into objects of this set.
  S3DCollision replayed;
  // Start 1 skips the triangle and -1 runs to the last mesh, which leaves the point list. An
  // instance count of 0 with no matrices still replays the part once.
  ASSERT_EQ(replayed.AddVertexBuffer(nullptr, 0, &other, 1, -1, 0, nullptr, nullptr), 0);
  ASSERT_EQ(replayed.GetObjectCount(), 1u);
  EXPECT_EQ(replayed.GetObjectAt(0)->kind, S3DCollisionObject::kPointSpheres);
  // So is a part that starts at the first mesh but stops short of the last.
  S3DCollision part;
  ASSERT_EQ(part.AddVertexBuffer(nullptr, 0, &other, 0, 1, 0, nullptr, nullptr), 0);
  ASSERT_EQ(part.GetObjectCount(), 1u);
  EXPECT_EQ(part.GetObjectAt(0)->kind, S3DCollisionObject::kTriangleMesh);
  // A plain render buffer is replayed whole.
  MovenaGL::S3DRenderBuffer plain;
  ASSERT_EQ(plain.AddIndexedPrimitiveList(nullptr, 0, 4, 0, 3, three.data(), nullptr, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(replayed.AddVertexBuffer(nullptr, 0, &plain, 0, -1, 0, nullptr, nullptr), 0);
  ASSERT_EQ(replayed.GetObjectCount(), 2u);
  EXPECT_EQ(replayed.GetObjectAt(1)->kind, S3DCollisionObject::kTriangleMesh);
  // Itself it refuses.
  EXPECT_EQ(replayed.AddVertexBuffer(nullptr, 0, &replayed, 0, -1, 0, nullptr, nullptr), 1);
  EXPECT_EQ(replayed.GetObjectCount(), 2u);
}

TEST_F(SceneCollisionRecord, AnUpdateRebuildsTheMeshOfThatPrimitive) {
  S3DCollision set;
  const std::vector<float> low = Vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  const std::vector<float> far = Vertices({{5, 5, 0}, {6, 5, 0}, {5, 6, 0}});
  const uint32_t indices[3] = {0, 1, 2};
  // The mesh at (5, 5) is recorded first so that the one under test has number 1. An update that
  // hit the wrong mesh would show, since the rays at (0.25, 0.25) miss the far triangle.
  ASSERT_EQ(set.AddIndexedPrimitiveList(nullptr, 0, 4, 3, 3, far.data(), nullptr, nullptr, nullptr, indices), 0);
  ASSERT_EQ(set.AddIndexedPrimitiveList(nullptr, 0, 4, 3, 3, low.data(), nullptr, nullptr, nullptr, indices), 0);
  EXPECT_EQ(set.GetObjectIndexOfId(1), 1);
  S3DCollider::Result result;
  ASSERT_TRUE(RayHits(set, {0.25, 0.25, 5}, {0.25, 0.25, -5}, result));
  EXPECT_NEAR(result.distance, 5.0f, 1e-5);
  const std::vector<float> raised = Vertices({{0, 0, 2}, {1, 0, 2}, {0, 1, 2}});
  // The triangle now lies at z = 2, so the ray from z = 5 travels 3 instead of 5. The object index
  // stays the same, because the update changes the object in place.
  ASSERT_EQ(set.UpdateIndexedPrimitiveList(1, 0, 3, 3, raised.data(), nullptr, nullptr, nullptr, nullptr), 0);
  ASSERT_TRUE(RayHits(set, {0.25, 0.25, 5}, {0.25, 0.25, -5}, result));
  EXPECT_NEAR(result.distance, 3.0f, 1e-5);
  EXPECT_EQ(result.object, set.GetObjectAt(1));
  // Moved out of the bounds the set's tree had for it: the tree is refitted, so a query there
  // reaches it.
  const std::vector<float> away = Vertices({{20, 20, 0}, {21, 20, 0}, {20, 21, 0}});
  ASSERT_EQ(set.UpdateIndexedPrimitiveList(1, 0, 3, 3, away.data(), nullptr, nullptr, nullptr, nullptr), 0);
  ASSERT_TRUE(RayHits(set, {20.25, 20.25, 5}, {20.25, 20.25, -5}, result));
  EXPECT_NEAR(result.distance, 5.0f, 1e-5);
  EXPECT_EQ(result.object, set.GetObjectAt(1));

  // An update with fewer indices keeps only the triangles they name.
  S3DCollision shrinking;
  const std::vector<float> row = TriangleRow(2);
  const uint32_t both[6] = {0, 1, 2, 3, 4, 5};
  ASSERT_EQ(shrinking.AddIndexedPrimitiveList(nullptr, 0, 4, 6, 6, row.data(), nullptr, nullptr, nullptr, both), 0);
  ASSERT_TRUE(RayHits(shrinking, {1.25, 0.25, 5}, {1.25, 0.25, -5}, result));
  // All six vertices are passed again and just the index count drops from 6 to 3. The second
  // triangle's corners are still in the data, so the miss at x = 1.25 shows that the indices
  // decide what is hit.
  ASSERT_EQ(shrinking.UpdateIndexedPrimitiveList(0, 0, 3, 6, row.data(), nullptr, nullptr, nullptr, indices), 0);
  EXPECT_TRUE(RayHits(shrinking, {0.25, 0.25, 5}, {0.25, 0.25, -5}, result));
  EXPECT_FALSE(RayHits(shrinking, {1.25, 0.25, 5}, {1.25, 0.25, -5}, result));

  // With a shape recorded first, ids and mesh numbers part; the update still finds its mesh.
  S3DCollision mixed;
  const float origin[3] = {50, 50, 50};
  // The sphere takes id 0 without being a mesh, so the triangle list has id 1 but mesh number 0,
  // and the update below addresses it by 0. The sphere is far away at (50, 50, 50), clear of the
  // ray.
  ASSERT_EQ(mixed.AddSolidSphere(origin, 0, 1.0f), 0);
  ASSERT_EQ(mixed.AddIndexedPrimitiveList(nullptr, 0, 4, 3, 3, low.data(), nullptr, nullptr, nullptr, indices), 0);
  ASSERT_EQ(mixed.UpdateIndexedPrimitiveList(0, 0, 3, 3, raised.data(), nullptr, nullptr, nullptr, nullptr), 0);
  ASSERT_TRUE(RayHits(mixed, {0.25, 0.25, 5}, {0.25, 0.25, -5}, result));
  EXPECT_NEAR(result.distance, 3.0f, 1e-5);
}

TEST_F(SceneCollisionRecord, TubeStripsThroughPointsAndPrimitiveBuffers) {
  S3DCollision set;
  set.SetCurrentThickness(0.125f);
  const float points[2][3] = {{0, 0, 0}, {10, 0, 0}};
  // A radius of 0 is refused before anything is recorded, even though the set has a current
  // thickness it could fall back on.
  EXPECT_EQ(set.AddSolidTubeList(points, 2, 0.0f), 1);
  EXPECT_EQ(set.GetRecordCount(), 0u);
  ASSERT_EQ(set.AddSolidTubeList(points, 2, 1.0f), 0);
  const S3DCollisionObject *tube = set.GetObjectAt(0);
  EXPECT_EQ(tube->kind, S3DCollisionObject::kTubeStrip);
  EXPECT_EQ(tube->thickness, 1.0f);
  // The tube's own radius of 1 became the object's thickness, and the set's current thickness must
  // be back at 0.125 afterwards, or later primitives would pick up the wrong value.
  EXPECT_EQ(set.GetCurrentThickness(), 0.125f);
  // More points than the stack copy holds.
  std::vector<float> many(40 * 3);
  for (int i = 0; i < 40; ++i) many[3 * i] = static_cast<float>(i);
  // These points are packed three floats apart, unlike the four-float vertices elsewhere, so the
  // flat vector can be viewed as rows of three. Its y and z values stay at zero, and 40 points
  // give 39 tubes.
  ASSERT_EQ(set.AddSolidTubeList(reinterpret_cast<const float(*)[3]>(many.data()), 40, 0.5f), 0);
  EXPECT_EQ(set.GetObjectAt(1)->primitiveCount, 39u);

  S3DCollision::PrimitiveBuffer storage{};
  ASSERT_EQ(set.AllocatePrimitiveBuffer(&storage, 4, 3, 3), 0);
  const float corners[12] = {0, 0, 5, 0, 1, 0, 5, 0, 0, 1, 5, 0};
  // Storage has to be allocated before it is filled, and filled before it is added. Its vertices
  // use four floats each, so twelve values make three corners at z = 5.
  for (int i = 0; i < 12; ++i) storage.pvVertex[i] = corners[i];
  storage.pIndexedList[0] = 0, storage.pIndexedList[1] = 1, storage.pIndexedList[2] = 2;
  ASSERT_EQ(set.AddPrimitiveBuffer(nullptr, 0, 4, &storage, 3, 3), 0);
  EXPECT_EQ(set.GetObjectAt(2)->kind, S3DCollisionObject::kTriangleMesh);
  S3DCollider::Result result;
  // The segment ends at z = 0, a quarter unit off the x axis in y, among the tubes recorded above.
  // The triangle at z = 5 is met first, 9 - 5 = 4 from the start, so it must win over them.
  ASSERT_TRUE(RayHits(set, {0.25, 0.25, 9}, {0.25, 0.25, 0}, result));
  EXPECT_NEAR(result.distance, 4.0f, 1e-5);
  EXPECT_EQ(result.object, set.GetObjectAt(2));
}

}  // namespace
