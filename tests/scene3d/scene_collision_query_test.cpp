// The queries of collision sets: sphere overlap and contact, swept segments, filters, nested
// frames, and the four-lane triangle path against the one-lane one.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <tuple>
#include <vector>

#include "scene3d/scene/collision/s3d_collision.h"
#include "scene_test_support.h"

namespace {

using MovenaGL::S3DCollider;
using MovenaGL::S3DCollision;
using MovenaGL::S3DCollisionObject;
using Result = S3DCollider::Result;

// Builds collision sets from triangles, cubes, spheres, tubes and other sets, then asks them about
// spheres and segments. IsHitSphere answers overlap, HitTestSphere a contact with point and
// normal, and HitTestSegment the nearest hit within result.distance. One Result carries the limits
// and filter in and the hit out, so it is reset between queries. Filters run inside a query and
// can reject a triangle or a whole mesh. Mesh queries are run with four lanes and with one, and
// over differently ordered lists, to show that the answers agree.
class SceneCollisionQuery : public scene_test::SceneTest {
 protected:
  // The lane switch belongs to the class, not to one set, so it outlasts a test. TearDown also
  // runs after a failed ASSERT has left the test early, so the next test starts with four lanes.
  void TearDown() override {
    S3DCollision::SetFourWideTriangleTests(true);
    SceneTest::TearDown();
  }
};

// Records one new object per call. Vertices are padded to the four floats the set expects; without
// indices, each three vertices in turn form a triangle. A failed ASSERT here leaves this helper,
// not the calling test.
void AddTriangles(S3DCollision &set, const std::vector<float> &xyz, const std::vector<uint32_t> &indices = {}) {
  std::vector<float> vertices;
  for (size_t i = 0; i + 2 < xyz.size(); i += 3) {
    for (int k = 0; k < 3; ++k) vertices.push_back(xyz[i + k]);
    vertices.push_back(0.0f);
  }
  ASSERT_EQ(set.AddIndexedPrimitiveList(nullptr, 0, 4, indices.size(), vertices.size() / 4, vertices.data(), nullptr,
                                        nullptr, nullptr, indices.empty() ? nullptr : indices.data()),
            0);
}

// The box [-1, 1]^3 as twelve triangles facing outwards.
void AddClosedBox(S3DCollision &set) {
  std::vector<float> corners;
  // Bits 0, 1 and 2 of i choose the sign of x, y and z, so corner 5 is (1, -1, 1). The quads below
  // are numbered by this rule, and the order of their corners makes them face outwards.
  for (int i = 0; i < 8; ++i)
    for (int axis = 0; axis < 3; ++axis) corners.push_back((i >> axis) & 1 ? 1.0f : -1.0f);
  const uint32_t quads[6][4] = {{1, 3, 7, 5}, {0, 4, 6, 2}, {2, 6, 7, 3}, {0, 1, 5, 4}, {4, 5, 7, 6}, {0, 2, 3, 1}};
  std::vector<uint32_t> indices;
  // Both halves of a quad keep its winding, so both normals face the same way.
  for (const auto &q : quads)
    for (uint32_t k : {q[0], q[1], q[2], q[0], q[2], q[3]}) indices.push_back(k);
  AddTriangles(set, corners, indices);
}

bool Segment(S3DCollider &set, const double a[3], const double b[3], Result &result, float radius = 0.0f) {
  // Reset sets the distance to 1e30, so the length of the segment has to be put in afterwards as
  // the limit. Reset also clears a filter, which is why tests with a filter call HitTestSegment
  // themselves.
  result.Reset();
  result.distance =
      static_cast<float>(std::sqrt((b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]) + (b[2] - a[2]) * (b[2] - a[2])));
  return set.HitTestSegment(a, b, result, radius);
}

void ExpectVector(const float *actual, std::initializer_list<float> expected, float tolerance, const char *what) {
  int i = 0;
  for (float e : expected) {
    EXPECT_NEAR(actual[i], e, tolerance) << what << " element " << i;
    ++i;
  }
}

TEST_F(SceneCollisionQuery, AClosedMeshHoldsASphereItDoesNotTouch) {
  S3DCollision set;
  AddClosedBox(set);
  // Every stored normal faces out of the box.
  const S3DCollisionObject *box = set.GetObjectAt(0);
  for (uint64_t t = 0; t < 12; ++t) {
    const auto &b = box->triangleBlocks[t / 4];
    const uint64_t k = t % 4;
    // The planes lie at distance 1 from the origin, so normal times vertex is 1 for a normal
    // facing out and -1 for one facing in.
    EXPECT_GT(b.nx[k] * b.v0x[k] + b.ny[k] * b.v0y[k] + b.nz[k] * b.v0z[k], 0.5f) << t;
  }
  const double centre[3] = {0.1, -0.2, 0.05};
  Result result;
  result.Reset();
  // The sphere reaches no further than 0.5 from the origin on any axis and touches no wall.
  // Overlap still says yes, because it lies behind every plane of the closed mesh; the contact
  // query below needs a touched triangle and says no.
  EXPECT_TRUE(set.IsHitSphere(centre, result, 0.3f));
  EXPECT_EQ(result.object, box);
  result.Reset();
  EXPECT_FALSE(set.HitTestSphere(centre, result, 0.3f));
  EXPECT_EQ(result.object, nullptr);
  // Outside every plane but one it is no longer held.
  const double outside[3] = {1.5, 0, 0};
  result.Reset();
  // The sphere's centre is 0.5 beyond the plane x = 1, more than its radius of 0.3, and behind the
  // other five.
  EXPECT_FALSE(set.IsHitSphere(outside, result, 0.3f));
  // Near a face the contact lies on it.
  const double near[3] = {0.2, 0.1, 0.9};
  result.Reset();
  ASSERT_TRUE(set.HitTestSphere(near, result, 0.3f));
  ExpectVector(result.worldPoint, {0.2f, 0.1f, 1.0f}, 1e-6f, "point");
  ExpectVector(result.worldNormal, {0, 0, 1}, 1e-6f, "normal");
  EXPECT_NE(result.triangleBlock, nullptr);
}

// Being within the radius is not enough; the centre must also project into the triangle. (2.3,
// 2.3) is about 0.42 from the hypotenuse x + y = 4, inside the radius of 0.5, yet gives no
// contact. (1, 1, 0.6) projects inside but is too high.
TEST_F(SceneCollisionQuery, AContactNeedsTheCentreOverTheTriangle) {
  S3DCollision set;
  AddTriangles(set, {0, 0, 0, 4, 0, 0, 0, 4, 0});
  struct Row {
    const char *name;
    double centre[3];
    bool contact;
  } rows[] = {
      {"over the inside", {0.3, 1, 0.2}, true},
      {"beside an edge, within reach of it", {-0.3, 1, 0}, false},
      {"beyond the hypotenuse", {2.3, 2.3, 0.1}, false},
      {"too far above", {1, 1, 0.6}, false},
  };
  for (const Row &row : rows) {
    Result result;
    result.Reset();
    EXPECT_EQ(set.HitTestSphere(row.centre, result, 0.5f), row.contact) << row.name;
  }
}

// A centre inside the cube is its own contact point, and the normal follows its largest
// coordinate; in a tie between x and y, y wins and keeps its sign. At the exact centre of a sphere
// no direction exists, so the normal falls back to +z and the point to (4, 0, 2).
TEST_F(SceneCollisionQuery, ShapeContactsTable) {
  struct Row {
    const char *name;
    int shape;  // 0 cube, 1 sphere, 2 point list of thickness 0.5, 3 tube strip
    double centre[3];
    float radius;
    bool hit;
    float point[3];
    float normal[3];
  } rows[] = {
      {"cube top face", 0, {0.9, 0.95, -0.2}, 0.1f, true, {0.9f, 0.95f, -0.2f}, {0, 1, 0}},
      {"cube tie x and y", 0, {0.5, -0.5, 0.1}, 0.1f, true, {0.5f, -0.5f, 0.1f}, {0, -1, 0}},
      {"cube just outside", 0, {0, 0, 1.2}, 0.1f, false, {}, {}},
      {"sphere centre", 1, {4, 0, 0}, 0.5f, true, {4, 0, 2}, {0, 0, 1}},
      {"sphere side", 1, {6.4, 0, 0}, 0.5f, true, {6, 0, 0}, {1, 0, 0}},
      {"point 0.55 away", 2, {10 + 0.55 * 0.6, 0.55 * 0.8, 0}, 0.1f, true, {10 + 0.36f, 0.48f, 0}, {0.6f, 0.8f, 0}},
      {"point 0.65 away", 2, {10.65, 0, 0}, 0.1f, false, {}, {}},
      {"tube side", 3, {25, 1.2, 0}, 1.0f, true, {25, 1.5f, 0}, {0, 1, 0}},
  };
  for (const Row &row : rows) {
    S3DCollision set;
    const float origin[3] = {0, 0, 0}, unit[3] = {1, 1, 1}, ball[3] = {4, 0, 0};
    const float vertex[4] = {10, 0, 0, 0};
    const float tube[2][3] = {{20, 0, 0}, {30, 0, 0}};
    switch (row.shape) {
      case 0: ASSERT_EQ(set.AddSolidCube(origin, unit, 7), 0); break;
      case 1: ASSERT_EQ(set.AddSolidSphere(ball, 7, 2.0f), 0); break;
      case 2:
        // A point counts as a ball of this thickness, so the reach is 0.5 + 0.1 = 0.6: a centre
        // 0.55 away hits, one 0.65 away does not. The contact is placed at that reach, 0.6 x (0.6,
        // 0.8) = (0.36, 0.48) from the point.
        set.SetCurrentThickness(0.5f);
        ASSERT_EQ(set.AddIndexedPrimitiveList(nullptr, 0, 0, 0, 1, vertex, nullptr, nullptr, nullptr, nullptr), 0);
        break;
      default: ASSERT_EQ(set.AddSolidTubeList(tube, 2, 0.5f), 0); break;
    }
    Result result;
    result.Reset();
    EXPECT_EQ(set.IsHitSphere(row.centre, result, row.radius), row.hit) << row.name;
    result.Reset();
    ASSERT_EQ(set.HitTestSphere(row.centre, result, row.radius), row.hit) << row.name;
    if (!row.hit) continue;
    ExpectVector(result.worldPoint, {row.point[0], row.point[1], row.point[2]}, 1e-5f, row.name);
    ExpectVector(result.worldNormal, {row.normal[0], row.normal[1], row.normal[2]}, 1e-5f, row.name);
    EXPECT_EQ(result.object, set.GetObjectAt(0)) << row.name;
    EXPECT_EQ(result.innerObject, set.GetObjectAt(0)) << row.name;
    // A sphere query leaves the distance at the value Reset gave it; segment queries are the ones
    // that write it.
    EXPECT_EQ(result.distance, 1e30f) << row.name;
  }
}

// A cube nested in a set turned a quarter about z, nested in another turned the same way.
struct TwiceTurned {
  // Each set refers to the one it nests by address. Members are destroyed in reverse order, so the
  // outer set goes before those it points to.
  S3DCollision inner, middle, outer;
  TwiceTurned() {
    const float origin[3] = {0, 0, 0}, unit[3] = {1, 1, 1};
    inner.AddSolidCube(origin, unit, 5);
    // Stored row by row, it maps (x, y) to (-y, x). Applied at two levels it maps (x, y) to (-x,
    // -y), so a frame applied once too often or too seldom gives a different axis.
    const float quarter[16] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    middle.AddColliderObject(&inner, quarter, 6);
    outer.AddColliderObject(&middle, quarter, 7);
  }
};

struct FrameSeen {
  S3DCollision::HitObjectFrame frame;
  int calls = 0;
};

// The frame has to be fetched here, inside the query, while the result still links the levels from
// the cube outwards. Returning 0 accepts the hit, so the query goes on as it would without a
// filter.
int RecordFrame(Result &result, const float *, const float *, S3DCollisionObject *object, uint64_t) {
  auto *seen = static_cast<FrameSeen *>(result.filterContext);
  S3DCollision::GetHitObjectFrame(seen->frame, result, object);
  ++seen->calls;
  return 0;
}

TEST_F(SceneCollisionQuery, NestedHitsTurnOncePerLevel) {
  TwiceTurned sets;
  FrameSeen seen;
  Result result;
  result.Reset();
  result.filter = RecordFrame;
  result.filterContext = &seen;
  // Locally at x = 0.95 of the cube: twice a quarter turn away in the outer set.
  const double centre[3] = {-0.95, 0, 0};
  // The centre comes to x = 0.95 in the cube, just inside its +x face. The local normal is
  // therefore (1, 0, 0) and two turns make it (-1, 0, 0) in the outer set.
  ASSERT_TRUE(sets.outer.HitTestSphere(centre, result, 0.1f));
  ExpectVector(result.normal, {1, 0, 0}, 1e-6f, "local normal");
  ExpectVector(result.worldNormal, {-1, 0, 0}, 1e-6f, "world normal");
  ExpectVector(result.worldPoint, {-0.95f, 0, 0}, 1e-6f, "world point");
  ExpectVector(result.hitFrame, {-1, 0, 0, 0, 0, -1}, 1e-6f, "hit frame");
  // The two pointers name opposite ends of the nesting: object is the entry in the set that was
  // asked, and innerObject the cube itself. The user value 7 comes from the outermost entry.
  EXPECT_EQ(result.object, sets.outer.GetObjectAt(0));
  EXPECT_EQ(result.innerObject, sets.inner.GetObjectAt(0));
  EXPECT_EQ(result.userValue, 7u);
  // The chain of links exists during the query alone and is gone when it returns.
  EXPECT_EQ(result.frameLink, nullptr);
  // Inside the filter the chain led out: the frame of the whole nesting, the outermost object.
  ASSERT_EQ(seen.calls, 1);
  ExpectVector(seen.frame.frame, {-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}, 1e-6f, "filter frame");
  EXPECT_EQ(seen.frame.object, sets.outer.GetObjectAt(0));
  EXPECT_EQ(seen.frame.userValue, 7u);
  S3DCollision::HitObjectFrame none;
  S3DCollision::GetHitObjectFrame(none, result, nullptr);
  EXPECT_EQ(none.frame[0], 1.0f);
  EXPECT_EQ(none.object, nullptr);

  // The segment test turns the same way.
  const double from[3] = {-5, 0, 0}, to[3] = {5, 0, 0};
  ASSERT_TRUE(Segment(sets.outer, from, to, result));
  EXPECT_NEAR(result.distance, 4.0f, 1e-5);
  ExpectVector(result.worldNormal, {-1, 0, 0}, 1e-6f, "segment normal");
  ExpectVector(result.reflected, {-1, 0, 0}, 1e-6f, "reflected");
  EXPECT_EQ(result.frameLink, nullptr);
  result.Reset();
  EXPECT_TRUE(sets.outer.IsHitSphere(centre, result, 0.1f));
  // The overlap query stops one level higher than the contact query: it reports the entry of
  // middle that nests the cube, not the cube.
  EXPECT_EQ(result.innerObject, sets.middle.GetObjectAt(0));
}

TEST_F(SceneCollisionQuery, SegmentCases) {
  S3DCollision twoObjects, twoObjectsReversed, backFace, cube, ball, tube;
  AddTriangles(twoObjects, {-5, -5, 1, 5, -5, 1, -5, 5, 1});
  AddTriangles(twoObjects, {-5, -5, 2, 5, -5, 2, -5, 5, 2});
  AddTriangles(twoObjectsReversed, {-5, -5, 2, 5, -5, 2, -5, 5, 2});
  AddTriangles(twoObjectsReversed, {-5, -5, 1, 5, -5, 1, -5, 5, 1});
  AddTriangles(backFace, {-5, -5, 0, 5, -5, 0, -5, 5, 0});
  const float origin[3] = {0, 0, 0}, unit[3] = {1, 1, 1};
  cube.AddSolidCube(origin, unit, 3);
  ball.AddSolidSphere(origin, 4, 1.0f);
  const float ends[2][3] = {{0, 0, 0}, {10, 0, 0}};
  tube.AddSolidTubeList(ends, 2, 1.0f);
  struct Row {
    const char *name;
    S3DCollision *set;
    double from[3], to[3];
    // The radius widens the target sideways but does not shorten the distance. At z = 1.3 a radius
    // of 0.5 reaches the cube, yet the distance is 3, from x = -4 to the face at x = -1, not 2.5.
    float radius;
    bool hit;
    // Measured from the start to the surface. For the slanted tube the ray passes the tube's line
    // after 7.0710678, less the radius of 1. A start inside the cube gives 0, but inside the ball
    // it gives the depth as a negative number: 0.5 from the centre of radius 1 is -0.5.
    float distance;
    // A triangle keeps the normal of its winding even when struck from behind. The reflected
    // direction turns the part along the normal: (0.707, 0, -0.707) on the plane z = 0 becomes
    // (0.707, 0, 0.707). Inside the cube the ray runs along the face whose normal was chosen, so
    // its direction is unchanged.
    float normal[3];
    float reflected[3];
  } rows[] = {
      {"nearer of two, first recorded", &twoObjects, {0, 0, -5}, {0, 0, 5}, 0, true, 6, {0, 0, 1}, {0, 0, -1}},
      {"nearer of two, last recorded", &twoObjectsReversed, {0, 0, -5}, {0, 0, 5}, 0, true, 6, {0, 0, 1}, {0, 0, -1}},
      {"back face", &backFace, {0, 0, -1}, {0, 0, 1}, 0, true, 1, {0, 0, 1}, {0, 0, -1}},
      {"front face, slanted", &backFace, {-1, 0, 1}, {1, 0, -1}, 0, true, std::sqrt(2.0f), {0, 0, 1},
       {0.70710677f, 0, 0.70710677f}},
      {"ends before the surface", &backFace, {0, 0, 3}, {0, 0, 0.5}, 0, false, 0, {}, {}},
      {"start inside the cube", &cube, {0.2, 0.5, -0.1}, {5, 0.5, -0.1}, 0, true, 0, {0, 1, 0}, {1, 0, 0}},
      {"cube face", &cube, {-4, 0.5, 0.5}, {4, 0.5, 0.5}, 0, true, 3, {-1, 0, 0}, {-1, 0, 0}},
      {"swept sphere reaches the cube", &cube, {-4, 0, 1.3}, {4, 0, 1.3}, 0.5f, true, 3, {-1, 0, 0}, {-1, 0, 0}},
      {"past the cube's edge", &cube, {-4, 0, 1.1}, {4, 0, 1.1}, 0, false, 0, {}, {}},
      // The nearest face plane is crossed off the cube; the top face, crossed later, does not count.
      {"nearest face missed", &cube, {-2, 0, 1.2}, {8, 0, 0.2}, 0, false, 0, {}, {}},
      // Picking rays far longer than a float's square root of its largest value.
      {"1e30 ray, cube", &cube, {-4, 0.5, 0.5}, {1e30, 0.5, 0.5}, 0, true, 3, {-1, 0, 0}, {-1, 0, 0}},
      {"1e30 ray, sphere", &ball, {-4, 0, 0}, {1e30, 0, 0}, 0, true, 3, {-1, 0, 0}, {-1, 0, 0}},
      {"1e30 ray, triangle", &backFace, {0, 0, -1}, {0, 0, 1e30}, 0, true, 1, {0, 0, 1}, {0, 0, -1}},
      {"start inside the sphere", &ball, {0.5, 0, 0}, {5, 0, 0}, 0, true, -0.5f, {1, 0, 0}, {-1, 0, 0}},
      {"tube crossed at right angles", &tube, {5, 5, 0}, {5, -5, 0}, 0, true, 4, {0, 1, 0}, {0, 1, 0}},
      // The sphere stands where the ray passes the tube's line most closely, (5, 0, 0).
      {"tube crossed at 45 degrees", &tube, {0, 5, 0}, {10, -5, 0}, 0, true, 6.0710678f,
       {-0.70710677f, 0.70710677f, 0}, {-0.70710677f, 0.70710677f, 0}},
      // Along the tube's line only the end spheres count.
      {"tube met end on", &tube, {-5, 0, 0}, {5, 0, 0}, 0, true, 4, {-1, 0, 0}, {-1, 0, 0}},
  };
  for (const Row &row : rows) {
    Result result;
    ASSERT_EQ(Segment(*row.set, row.from, row.to, result, row.radius), row.hit) << row.name;
    if (!row.hit) continue;
    EXPECT_NEAR(result.distance, row.distance, 1e-5) << row.name;
    ExpectVector(result.worldNormal, {row.normal[0], row.normal[1], row.normal[2]}, 1e-5f, row.name);
    ExpectVector(result.reflected, {row.reflected[0], row.reflected[1], row.reflected[2]}, 1e-5f, row.name);
  }
  // The nearer triangle is the one at z = 1 in both orders.
  Result result;
  const double from[3] = {0, 0, -5}, to[3] = {0, 0, 5};
  ASSERT_TRUE(Segment(twoObjectsReversed, from, to, result));
  EXPECT_EQ(result.object, twoObjectsReversed.GetObjectAt(1));
  // A distance lowered before the call hides the hit.
  result.Reset();
  // The nearer triangle is 6 from the start, beyond the lowered limit of 5.5.
  result.distance = 5.5f;
  EXPECT_FALSE(twoObjects.HitTestSegment(from, to, result, 0.0f));
}

TEST_F(SceneCollisionQuery, ADegenerateSegmentLeavesTheResultAlone) {
  S3DCollision set;
  AddClosedBox(set);
  Result result, before;
  result.Reset();
  result.id = 99;
  // A byte copy also takes the padding, so the memcmp below compares like with like. CopyFrom
  // would not do, since it drops the frame link.
  std::memcpy(&before, &result, sizeof result);
  const double a[3] = {0, 0, 0}, b[3] = {1e-9, 0, 0};
  EXPECT_FALSE(set.HitTestSegment(a, b, result, 0.5f));
  EXPECT_EQ(std::memcmp(&before, &result, sizeof result), 0);
}

struct FilterScript {
  int first;  // the answer to the first call; later calls accept
  int calls = 0;
};

// Counts its calls, so a script can be used for one query only. An answer of 0 accepts the hit, 1
// skips the triangle and 2 skips the rest of its mesh.
int ScriptedFilter(Result &result, const float *, const float *, S3DCollisionObject *, uint64_t) {
  auto *script = static_cast<FilterScript *>(result.filterContext);
  return script->calls++ == 0 ? script->first : 0;
}

TEST_F(SceneCollisionQuery, FilterAnswersHideATriangleOrTheWholeMesh) {
  // One mesh of two triangles, at z = 1 (index 0) and z = 2 (index 1).
  S3DCollision set;
  AddTriangles(set, {-5, -5, 1, 5, -5, 1, -5, 5, 1, -5, -5, 2, 5, -5, 2, -5, 5, 2});
  const float origin[3] = {0, 0, 10}, unit[3] = {1, 1, 1};
  set.AddSolidCube(origin, unit, 1);
  struct Row {
    const char *name;
    int first;
    bool hit;
    uint64_t index;
    // The start is at z = -5: the triangles at z = 1 and z = 2 are 6 and 7 away, and the front of
    // the cube, at z = 9, is 14 away. A rejected hit must not shorten the limit, or the ones
    // behind it would be lost.
    float distance;
  } rows[] = {
      {"accepted", 0, true, 0, 6},
      {"one triangle rejected", 1, true, 1, 7},
      {"the mesh rejected", 2, true, 0, 14},  // the cube further on still counts
  };
  for (const Row &row : rows) {
    for (bool fourWide : {true, false}) {
      S3DCollision::SetFourWideTriangleTests(fourWide);
      FilterScript script{row.first};
      Result result;
      result.Reset();
      result.filter = ScriptedFilter;
      result.filterContext = &script;
      const double from[3] = {0, 0, -5}, to[3] = {0, 0, 15};
      // This is the length of the segment, set directly because the helper Segment would reset the
      // result and lose the filter.
      result.distance = 20;
      ASSERT_EQ(set.HitTestSegment(from, to, result, 0.0f), row.hit) << row.name;
      EXPECT_EQ(result.index, row.index) << row.name;
      EXPECT_NEAR(result.distance, row.distance, 1e-5) << row.name;
    }
  }
  // The sphere contact obeys the same answers.
  for (const Row &row : rows) {
    FilterScript script{row.first};
    Result result;
    result.Reset();
    result.filter = ScriptedFilter;
    result.filterContext = &script;
    // Both triangles are 0.5 away and within the radius of 0.6, so the first one listed is asked
    // about first. The cube starts at z = 9, out of reach, so rejecting the mesh leaves no
    // contact.
    const double centre[3] = {0, 0, 1.5};
    const bool hit = set.HitTestSphere(centre, result, 0.6f);
    EXPECT_EQ(hit, row.first != 2) << row.name;
    if (hit) {
      EXPECT_EQ(result.index, row.first == 1 ? 1u : 0u) << row.name;
    }
  }
}

TEST_F(SceneCollisionQuery, WeightsOfAHitAtTheSecondVertex) {
  // The longest edge AB makes the block store the triangle turned (C, A, B).
  S3DCollision set;
  AddTriangles(set, {0, 0, 0, 3, 0, 0, 1, 1, 0});
  // Tag 2 means that corner k of the block is corner (k + 2) mod 3 of the mesh, which gives C, A,
  // B. The weights must still come back for B and C as listed.
  ASSERT_EQ(set.GetObjectAt(0)->triangleBlocks[0].tag[0], 2);
  struct Row {
    // For (1.3, 0.4), C alone has height, so its weight is 0.4; then 3 x wb + 1 x 0.4 = 1.3 gives
    // 0.3 for B.
    double x, y;
    float wb, wc;
  } rows[] = {{3, 0, 1, 0}, {1, 1, 0, 1}, {1.3, 0.4, 0.3f, 0.4f}};
  for (const Row &row : rows) {
    Result result;
    const double from[3] = {row.x, row.y, 1}, to[3] = {row.x, row.y, -1};
    // A little radius grows the corners past rounding.
    ASSERT_TRUE(Segment(set, from, to, result, 0.01f)) << row.x;
    ASSERT_EQ(result.GetTriangleWeights(), 0);
    EXPECT_NEAR(result.triangleWeights[0], row.wb, 1e-5) << row.x;
    EXPECT_NEAR(result.triangleWeights[1], row.wc, 1e-5) << row.x;
  }
}

TEST_F(SceneCollisionQuery, FourLanesAndOneLaneAgreeOnARandomMesh) {
  std::mt19937 random(85);
  std::uniform_real_distribution<float> spread(-10.0f, 10.0f), small(-1.5f, 1.5f);
  std::vector<float> xyz;
  for (int t = 0; t < 2000; ++t) {
    const float cx = spread(random), cy = spread(random), cz = spread(random);
    for (int k = 0; k < 3; ++k) {
      xyz.push_back(cx + small(random));
      xyz.push_back(cy + small(random));
      xyz.push_back(cz + small(random));
    }
  }
  S3DCollision set;
  AddTriangles(set, xyz);
  int rayHits = 0, sphereHits = 0;
  for (int i = 0; i < 500; ++i) {
    const double from[3] = {spread(random) * 1.5, spread(random) * 1.5, spread(random) * 1.5};
    const double to[3] = {spread(random) * 1.5, spread(random) * 1.5, spread(random) * 1.5};
    const float radius = i % 2 == 0 ? 0.0f : 0.1f;
    const double centre[3] = {spread(random), spread(random), spread(random)};
    // The sum runs from 0.05 to 1.55, so the spheres range from smaller than most gaps to as large
    // as a triangle's spread about its centre.
    const float sphere = 0.05f + 0.5f * (small(random) + 1.5f);
    Result ray[2], contact[2];
    bool rayHit[2], contactHit[2];
    // Pass 0 uses four lanes and pass 1 one lane, on the same set and the same inputs.
    for (int lanes = 0; lanes < 2; ++lanes) {
      S3DCollision::SetFourWideTriangleTests(lanes == 0);
      rayHit[lanes] = Segment(set, from, to, ray[lanes], radius);
      contact[lanes].Reset();
      contactHit[lanes] = set.HitTestSphere(centre, contact[lanes], sphere);
    }
    ASSERT_EQ(rayHit[0], rayHit[1]) << "ray " << i;
    ASSERT_EQ(contactHit[0], contactHit[1]) << "sphere " << i;
    if (rayHit[0]) {
      ++rayHits;
      EXPECT_EQ(ray[0].index, ray[1].index) << "ray " << i;
      EXPECT_NEAR(ray[0].distance, ray[1].distance, 1e-6) << "ray " << i;
    }
    if (contactHit[0]) {
      ++sphereHits;
      EXPECT_EQ(contact[0].index, contact[1].index) << "sphere " << i;
      // Contact points must agree bit for bit, while ray distances may differ by 1e-6.
      EXPECT_EQ(std::memcmp(contact[0].worldPoint, contact[1].worldPoint, sizeof(float) * 3), 0) << "sphere " << i;
    }
  }
  // Both kinds of answer were exercised.
  EXPECT_GT(rayHits, 50);
  EXPECT_GT(sphereHits, 50);
}

TEST_F(SceneCollisionQuery, DeepAndSharedNestingsEndInBoundedWork) {
  // A chain of 300 sets, each nesting the one before; the first holds a sphere.
  std::vector<std::unique_ptr<S3DCollision>> chain;
  const float origin[3] = {0, 0, 0};
  for (int i = 0; i < 300; ++i) {
    // The sets are held through pointers because each one's address is given to the next; held by
    // value, they would move when the vector grows.
    chain.push_back(std::make_unique<S3DCollision>());
    if (i == 0)
      chain[0]->AddSolidSphere(origin, 0, 1.0f);
    else
      chain[i]->AddColliderObject(chain[i - 1].get(), nullptr, i);
  }
  const double centre[3] = {0, 0, 0}, from[3] = {-5, 0, 0}, to[3] = {5, 0, 0};
  Result result;
  result.Reset();
  EXPECT_TRUE(chain[200]->IsHitSphere(centre, result, 0.1f));
  result.Reset();
  // The same sphere is found 200 levels down but not 299 levels down: nesting past the depth limit
  // counts as no hit, so recursion ends before the stack does.
  EXPECT_FALSE(chain[299]->IsHitSphere(centre, result, 0.1f));
  result.Reset();
  EXPECT_FALSE(chain[299]->HitTestSphere(centre, result, 0.1f));
  EXPECT_FALSE(Segment(*chain[299], from, to, result));
  EXPECT_EQ(result.frameLink, nullptr);

  // Two sets inside each other, asked between the two spheres of one of them.
  S3DCollision a, b;
  const float aside[3] = {10, 0, 0};
  a.AddSolidSphere(origin, 0, 1.0f);
  a.AddSolidSphere(aside, 0, 1.0f);
  b.AddColliderObject(&a, nullptr, 0);
  a.AddColliderObject(&b, nullptr, 0);
  // The spheres cover x from -1 to 1 and from 9 to 11, so a query at x = 5 misses both and would
  // follow the loop of sets for ever if nothing stopped it. The query at the origin below must
  // still find its sphere.
  const double between[3] = {5, 0, 0}, acrossFrom[3] = {5, -3, 0}, acrossTo[3] = {5, 3, 0};
  result.Reset();
  EXPECT_FALSE(b.IsHitSphere(between, result, 0.1f));
  result.Reset();
  EXPECT_FALSE(b.HitTestSphere(between, result, 0.1f));
  EXPECT_FALSE(Segment(b, acrossFrom, acrossTo, result));
  EXPECT_EQ(result.frameLink, nullptr);
  result.Reset();
  EXPECT_TRUE(b.IsHitSphere(centre, result, 0.1f));

  // Forty levels that each nest the level below twice: 2^40 paths without a bound.
  std::vector<std::unique_ptr<S3DCollision>> doubled;
  const float far[3] = {100, 0, 0};
  for (int i = 0; i < 40; ++i) {
    doubled.push_back(std::make_unique<S3DCollision>());
    if (i == 0) {
      doubled[0]->AddSolidSphere(far, 0, 1.0f);
      doubled[0]->AddSolidSphere(origin, 0, 1.0f);
    } else {
      doubled[i]->AddColliderObject(doubled[i - 1].get(), nullptr, 0);
      doubled[i]->AddColliderObject(doubled[i - 1].get(), nullptr, 1);
    }
  }
  // The sphere at the origin ends at z = 1, so a radius of 0.1 at 1.5 misses by 0.4. A miss is the
  // costly case, as no hit can end the search early.
  const double miss[3] = {0, 0, 1.5};
  const auto started = std::chrono::steady_clock::now();
  result.Reset();
  EXPECT_FALSE(doubled[39]->HitTestSphere(miss, result, 0.1f));
  result.Reset();
  EXPECT_FALSE(doubled[39]->IsHitSphere(miss, result, 0.1f));
  const double missFrom[3] = {-5, 0, 1.5}, missTo[3] = {5, 0, 1.5};
  EXPECT_FALSE(Segment(*doubled[39], missFrom, missTo, result));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

}  // namespace

// Every triangle index a filter is asked about, and a rejection of each.
int RecordingFilter(Result &result, const float *, const float *, S3DCollisionObject *, uint64_t index) {
  // Since nothing is accepted, a query with this filter visits every triangle it would consider
  // and then answers no. The context must point to a vector, and the order of its entries is the
  // order of asking.
  static_cast<std::vector<uint64_t> *>(result.filterContext)->push_back(index);
  return 1;
}

TEST_F(SceneCollisionQuery, AnswersDoNotDependOnTheListingOrder) {
  // A bumpy height field of 1,152 triangles, listed row by row and in a shuffled order;
  // listed[j] is the row-by-row index of the triangle the shuffled list names j-th.
  constexpr int kCells = 24;
  std::vector<float> xyz;
  for (int j = 0; j <= kCells; ++j)
    for (int i = 0; i <= kCells; ++i)
      xyz.insert(xyz.end(), {static_cast<float>(i), static_cast<float>(j),
                             std::sin(0.5f * static_cast<float>(i)) * std::cos(0.4f * static_cast<float>(j))});
  std::vector<uint32_t> rows;
  for (uint32_t j = 0; j < kCells; ++j) {
    for (uint32_t i = 0; i < kCells; ++i) {
      // Vertices stand in rows of kCells + 1 = 25. For j = 1 and i = 0 the corners are a = 25, b =
      // 26, c = 50 and d = 51, and the two triangles meet along a to d.
      const uint32_t a = j * (kCells + 1) + i, b = a + 1, c = a + kCells + 1, d = c + 1;
      rows.insert(rows.end(), {a, b, d, a, d, c});
    }
  }
  const uint64_t triangles = rows.size() / 3;
  std::mt19937 random(85);
  std::vector<uint64_t> listed(triangles);
  for (uint64_t t = 0; t < triangles; ++t) listed[t] = t;
  std::shuffle(listed.begin(), listed.end(), random);
  std::vector<uint32_t> shuffled;
  // Triangle j of the shuffled set is thus triangle listed[j] of the other one, and both use the
  // same vertices. An index from inShuffle has to go through listed before it is compared.
  for (uint64_t t : listed) shuffled.insert(shuffled.end(), {rows[3 * t], rows[3 * t + 1], rows[3 * t + 2]});
  S3DCollision inRows, inShuffle;
  AddTriangles(inRows, xyz, rows);
  AddTriangles(inShuffle, xyz, shuffled);
  // Turns indices of the shuffled set into row-by-row ones and sorts them, as the two sets are
  // asked in different orders. It works on a copy, so the caller's list keeps its order and
  // front() stays meaningful.
  auto asRows = [&](std::vector<uint64_t> calls) {
    for (uint64_t &t : calls) t = listed[t];
    std::sort(calls.begin(), calls.end());
    return calls;
  };
  std::uniform_real_distribution<double> across(1.0, kCells - 1.0), drift(-3.0, 3.0), lift(-0.4, 0.4);
  // Run before and after an update that mirrors and tilts the field, which reorders what the
  // sets store.
  for (const char *stage : {"recorded", "updated"}) {
    SCOPED_TRACE(stage);
    int hits = 0, contacts = 0, shared = 0;
    for (int q = 0; q < 300; ++q) {
      S3DCollision::SetFourWideTriangleTests(q % 2 == 0);
      const float radius = q % 3 == 0 ? 0.0f : 0.1f;
      // The field stays within 1 of z = 0, and the tilt adds at most 0.05 x 24 = 1.2, so a segment
      // from z = 3 to -3 passes right through it at either stage.
      const double from[3] = {across(random), across(random), 3.0};
      const double to[3] = {from[0] + drift(random), from[1] + drift(random), -3.0};
      const double centre[3] = {across(random), across(random), lift(random)};
      const float sphere = q % 4 == 0 ? 0.8f : 0.3f;
      Result a, b;
      const bool hitA = Segment(inRows, from, to, a, radius), hitB = Segment(inShuffle, from, to, b, radius);
      ASSERT_EQ(hitA, hitB) << "segment " << q;
      if (hitA) {
        ++hits;
        EXPECT_EQ(a.index, listed[b.index]) << "segment " << q;
        EXPECT_EQ(a.distance, b.distance) << "segment " << q;
        EXPECT_EQ(std::memcmp(a.worldNormal, b.worldNormal, sizeof a.worldNormal), 0) << "segment " << q;
        ASSERT_EQ(a.GetTriangleWeights(), 0);
        ASSERT_EQ(b.GetTriangleWeights(), 0);
        EXPECT_EQ(a.triangleWeights[0], b.triangleWeights[0]) << "segment " << q;
        EXPECT_EQ(a.triangleWeights[1], b.triangleWeights[1]) << "segment " << q;
      }
      // The filter is asked about the same triangles, in listed order.
      std::vector<uint64_t> callsA, callsB;
      a.Reset(), b.Reset();
      for (auto [set, result, calls] : {std::tuple{&inRows, &a, &callsA}, std::tuple{&inShuffle, &b, &callsB}}) {
        // The same limit that Segment sets, put in after the reset and before the filter. Without
        // it the two kinds of query would not cover the same triangles.
        result->distance = static_cast<float>(std::hypot(to[0] - from[0], to[1] - from[1], to[2] - from[2]));
        result->filter = RecordingFilter;
        result->filterContext = calls;
        EXPECT_FALSE(set->HitTestSegment(from, to, *result, radius));
        EXPECT_TRUE(std::is_sorted(calls->begin(), calls->end())) << "segment " << q;
      }
      EXPECT_EQ(callsA, asRows(callsB)) << "segment " << q;
      // The filter is asked at least once exactly when the plain query found a hit, so no triangle
      // is passed over without a question.
      EXPECT_EQ(hitA, !callsA.empty()) << "segment " << q;
      // A contact is the first listed triangle touched, so each listing names its own.
      const bool touchA = (a.Reset(), inRows.HitTestSphere(centre, a, sphere));
      const bool touchB = (b.Reset(), inShuffle.HitTestSphere(centre, b, sphere));
      callsA.clear(), callsB.clear();
      for (auto [set, result, calls] : {std::tuple{&inRows, &a, &callsA}, std::tuple{&inShuffle, &b, &callsB}}) {
        result->Reset();
        result->filter = RecordingFilter;
        result->filterContext = calls;
        EXPECT_FALSE(set->HitTestSphere(centre, *result, sphere));
        EXPECT_TRUE(std::is_sorted(calls->begin(), calls->end())) << "sphere " << q;
      }
      ASSERT_EQ(touchA, !callsA.empty()) << "sphere " << q;
      ASSERT_EQ(touchB, !callsB.empty()) << "sphere " << q;
      EXPECT_EQ(callsA, asRows(callsB)) << "sphere " << q;
      if (touchA) {
        ++contacts;
        shared += callsA.size() > 1;
        Result again;
        again.Reset();
        ASSERT_TRUE(inRows.HitTestSphere(centre, again, sphere));
        // Without a filter the contact is the first triangle that would have been asked about. The
        // calls are in ascending order, so that is the lowest listed index, and the two sets may
        // name different triangles.
        EXPECT_EQ(again.index, callsA.front()) << "sphere " << q;
        again.Reset();
        ASSERT_TRUE(inShuffle.HitTestSphere(centre, again, sphere));
        EXPECT_EQ(again.index, callsB.front()) << "sphere " << q;
      }
    }
    // Hits, contacts and contacts touching several triangles all happened.
    EXPECT_GT(hits, 100);
    EXPECT_GT(contacts, 50);
    EXPECT_GT(shared, 20);
    std::vector<float> moved;
    // Mirrors x as 24 - x and raises z by 0.05 for each unit of y. It works from the original xyz,
    // so the second round produces the same positions again and does not tilt the field further.
    for (size_t v = 0; v < xyz.size(); v += 3)
      moved.insert(moved.end(), {kCells - xyz[v], xyz[v + 1], xyz[v + 2] + 0.05f * xyz[v + 1], 0.0f});
    // No indices are passed, so each set keeps the triangle list it recorded and one vertex buffer
    // serves both. That is why listed still holds in the next stage.
    for (S3DCollision *set : {&inRows, &inShuffle})
      ASSERT_EQ(set->UpdateIndexedPrimitiveList(0, 0, rows.size(), moved.size() / 4, moved.data(), nullptr, nullptr,
                                                nullptr, nullptr),
                0);
  }
}
