// The icosahedral sphere: its subdivision, adjacency and truncation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "common/movenaglx/sprite/mesh/s3d_mesh_shaper.h"

namespace {

using Icosphere = MovenaGL::S3DMeshShaper::Icosphere;
using IcosphereTestPoint = Icosphere::Point;

// Returns a minus b, so the edge from a to b is written with b first.
IcosphereTestPoint IcosphereTestSub(IcosphereTestPoint a, IcosphereTestPoint b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
// ((b - a) x (c - a)) . outward: positive when a, b, c turn counter-clockwise seen from outside.
double IcosphereTestTurn(IcosphereTestPoint a, IcosphereTestPoint b, IcosphereTestPoint c,
                         IcosphereTestPoint outward) {
  // The differences are floats, but the products are formed in double, where the product of two
  // floats is exact. This keeps the sign dependable for the small triangles of finer levels. For a
  // (0, 0, 1), b (1, 0, 1), c (0, 1, 1) and outward (0, 0, 1) the result is 1.
  const IcosphereTestPoint u = IcosphereTestSub(b, a), v = IcosphereTestSub(c, a);
  const double x = static_cast<double>(u.y) * v.z - static_cast<double>(u.z) * v.y;
  const double y = static_cast<double>(u.z) * v.x - static_cast<double>(u.x) * v.z;
  const double z = static_cast<double>(u.x) * v.y - static_cast<double>(u.y) * v.x;
  return x * outward.x + y * outward.y + z * outward.z;
}

TEST(Icosphere, SubdivisionCountsAdjacencyAndWinding) {
  Icosphere sphere;
  ASSERT_TRUE(sphere.MakeIcosahedron());
  // A subdivision adds one vertex per edge and splits a face into four. The icosahedron has 30
  // edges, giving 12 + 30 = 42 and 20 * 4 = 80; the next level has 120 edges, giving 42 + 120 =
  // 162 and 320.
  const struct {
    uint32_t vertices, faces;
  } levels[] = {{12, 20}, {42, 80}, {162, 320}};
  for (int level = 0; level < 3; ++level) {
    SCOPED_TRACE(level);
    // The same sphere is refined from level to level, so the table must be walked in order.
    if (level > 0) { ASSERT_TRUE(sphere.Subdivide()); }
    ASSERT_EQ(sphere.vertices.count, levels[level].vertices);
    ASSERT_EQ(sphere.faces.count, levels[level].faces);
    ASSERT_EQ(sphere.neighbors.count, levels[level].vertices);
    uint64_t ends = 0;
    for (uint32_t i = 0; i < sphere.vertices.count; ++i) {
      const IcosphereTestPoint p = sphere.vertices.items[i];
      EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), 1.0, 1e-6) << i;
      // Relies on new vertices being appended: the original twelve keep their indices and five
      // neighbours, while every midpoint has six.
      EXPECT_EQ(sphere.neighbors.items[i].count, i < 12 ? 5u : 6u) << i;
      // An edge is listed by both of its end vertices, so the sum is twice the number of edges. At
      // level 0 it is 60, hence 30 edges, and 12 + 20 = 30 + 2.
      ends += sphere.neighbors.items[i].count;
    }
    // Euler's formula for a sphere: V - E + F = 2.
    EXPECT_EQ(levels[level].vertices + levels[level].faces, ends / 2 + 2);
    for (uint32_t f = 0; f < sphere.faces.count; ++f) {
      const uint64_t *index = sphere.faces.items[f].index;
      const IcosphereTestPoint a = sphere.vertices.items[index[0]],
                               b = sphere.vertices.items[index[1]],
                               c = sphere.vertices.items[index[2]];
      // The sphere is centred on the origin, so the sum of a face's corners points outward.
      // Dividing by three is not needed, as it would not change the sign.
      EXPECT_GT(IcosphereTestTurn(a, b, c, {a.x + b.x + c.x, a.y + b.y + c.y, a.z + b.z + c.z}), 0)
          << "face " << f;
    }
  }
}

TEST(Icosphere, NeighboursAndFirstMidpoint) {
  Icosphere sphere;
  ASSERT_TRUE(sphere.MakeIcosahedron());
  // Pins the order as well as the set, because the order of the midpoints after a subdivision
  // follows from it.
  const uint64_t expected[5] = {1, 2, 3, 4, 5};
  ASSERT_EQ(sphere.neighbors.items[0].count, 5u);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(sphere.neighbors.items[0].items[k], expected[k]);

  ASSERT_TRUE(sphere.Subdivide());
  // Vertex 12 is the midpoint of edge 0-1, (0.866025388, -1.5, 0), pushed onto the sphere.
  const double length = std::sqrt(0.866025388 * 0.866025388 + 1.5 * 1.5);
  // The length is the square root of 0.75 + 2.25, about 1.732, so the vertex lies near (0.5,
  // -0.866, 0).
  EXPECT_NEAR(sphere.vertices.items[12].x, 0.866025388 / length, 1e-6);
  EXPECT_NEAR(sphere.vertices.items[12].y, -1.5 / length, 1e-6);
  EXPECT_NEAR(sphere.vertices.items[12].z, 0.0, 1e-6);
  // An old vertex's new neighbours are its edge midpoints in the old order: vertex 0's
  // first one is vertex 12, and 12 lists 0 and 1 among its own.
  EXPECT_EQ(sphere.neighbors.items[0].items[0], 12u);
  const Icosphere::NeighborList &twelve = sphere.neighbors.items[12];
  // Looks for membership and not for positions, so the order of a midpoint's own neighbours is
  // left open here.
  bool hasZero = false, hasOne = false;
  for (uint64_t k = 0; k < twelve.count; ++k) {
    hasZero |= twelve.items[k] == 0;
    hasOne |= twelve.items[k] == 1;
  }
  EXPECT_TRUE(hasZero && hasOne);
}

TEST(Icosphere, MakingTheIcosahedronAgainRestoresIt) {
  Icosphere fresh, reused;
  ASSERT_TRUE(fresh.MakeIcosahedron());
  ASSERT_TRUE(reused.MakeIcosahedron());
  // Grows the arrays to 42 vertices and 80 faces first, so making the icosahedron again has to
  // shrink them and replace the old adjacency.
  ASSERT_TRUE(reused.Subdivide());
  ASSERT_TRUE(reused.MakeIcosahedron());
  ASSERT_EQ(reused.vertices.count, 12u);
  ASSERT_EQ(reused.faces.count, 20u);
  ASSERT_EQ(reused.neighbors.count, 12u);
  // Compares bytes, so the coordinates must be identical and not merely close. The counts asserted
  // above ensure that both arrays hold the 12 or 20 entries read here and below.
  EXPECT_EQ(std::memcmp(reused.vertices.items, fresh.vertices.items, 12 * sizeof(IcosphereTestPoint)), 0);
  EXPECT_EQ(std::memcmp(reused.faces.items, fresh.faces.items, 20 * sizeof(Icosphere::Face)), 0);
  EXPECT_EQ(std::memcmp(reused.neighbors.items, fresh.neighbors.items,
                        12 * sizeof(Icosphere::NeighborList)),
            0);
}

TEST(Icosphere, TruncationGivesPentagonsThenHexagonsCounterClockwise) {
  for (int subdivisions = 0; subdivisions < 2; ++subdivisions) {
    SCOPED_TRACE(subdivisions);
    Icosphere sphere;
    ASSERT_TRUE(sphere.MakeIcosahedron());
    if (subdivisions > 0) { ASSERT_TRUE(sphere.Subdivide()); }
    SSystem::SArray<Icosphere::TruncatedPolygon> polygons;
    ASSERT_TRUE(Icosphere::MakeTruncatedPolygons(polygons, sphere));
    const uint32_t v = sphere.vertices.count, f = sphere.faces.count;
    // Every vertex is cut off into a polygon and every face leaves a hexagon: 12 + 20 = 32
    // polygons, or 42 + 80 = 122 after one subdivision.
    ASSERT_EQ(polygons.count, v + f);
    for (uint32_t p = 0; p < polygons.count; ++p) {
      const Icosphere::TruncatedPolygon &polygon = polygons.items[p];
      // Vertex polygons come first and have one corner per neighbour, so just the original twelve
      // are pentagons. Later polygons are hexagons, whether they stem from a midpoint or from a
      // face.
      EXPECT_EQ(polygon.cornerCount, p < 12 ? 5u : 6u) << p;
      // Convex and counter-clockwise from outside: every turn goes the same way.
      const uint64_t k = polygon.cornerCount;
      for (uint64_t j = 0; j < k; ++j) {
        // The indices wrap round, so with five corners j = 4 tests corners 4, 0 and 1. The
        // polygon's center, seen from the origin, stands in for the outward direction.
        EXPECT_GT(IcosphereTestTurn(polygon.corners[j], polygon.corners[(j + 1) % k],
                                    polygon.corners[(j + 2) % k], polygon.center),
                  0)
            << "polygon " << p << " corner " << j;
      }
    }
    // A vertex's polygon is centred on the mean of its corners, inside the sphere.
    const Icosphere::TruncatedPolygon &first = polygons.items[0];
    IcosphereTestPoint mean{0, 0, 0};
    for (uint64_t j = 0; j < first.cornerCount; ++j) {
      mean.x += first.corners[j].x / first.cornerCount;
      mean.y += first.corners[j].y / first.cornerCount;
      mean.z += first.corners[j].z / first.cornerCount;
    }
    EXPECT_NEAR(first.center.x, mean.x, 1e-6);
    EXPECT_NEAR(first.center.y, mean.y, 1e-6);
    EXPECT_NEAR(first.center.z, mean.z, 1e-6);
    // The first hexagon cuts face (0, 1, 2) at the thirds of its edges.
    const IcosphereTestPoint a = sphere.vertices.items[sphere.faces.items[0].index[0]],
                             b = sphere.vertices.items[sphere.faces.items[0].index[1]];
    // Face polygons start at index v, after the vertex polygons. The cut is a plain interpolation
    // along the straight edge, one third of the way from a to b, and is not pushed out to the
    // sphere.
    const IcosphereTestPoint corner = polygons.items[v].corners[0];
    EXPECT_FLOAT_EQ(corner.x, a.x + (b.x - a.x) / 3);
    EXPECT_FLOAT_EQ(corner.y, a.y + (b.y - a.y) / 3);
    EXPECT_FLOAT_EQ(corner.z, a.z + (b.z - a.z) / 3);
  }
}

}  // namespace
