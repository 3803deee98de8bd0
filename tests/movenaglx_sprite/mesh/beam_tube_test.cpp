// Beam tubes: rings, caps, the carried up vector, colours and inside-out tubes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/movenaglx/sprite/mesh/s3d_mesh_shaper.h"
#include "mesh/mesh_vertex_buffer.h"

namespace {

using MovenaGL::S3DMeshShaper;
using TubePrimitive = mesh_test::MeshPrimitiveBuffer::Primitive;

S3DMeshShaper::TubeParams TubeTestParams(uint64_t ringVertices, uint32_t flags, uint64_t capRings) {
  S3DMeshShaper::TubeParams params{};
  params.tubeFlags = flags;
  params.radius = 2;
  params.ringVertexCount = ringVertices;
  params.capRingCount = capRings;
  params.uScale = 1;
  params.vScale = 0.5f;
  params.uStart = 0.5f;
  params.vStart = 3;
  params.capV = 0.75f;
  params.color = 0xFF102030u;
  params.addColor = 0x01020304u;
  return params;
}

struct TubePoint3 {
  float x, y, z;
};

// Positions hold four floats a vertex; the fourth is left out here and checked separately.
TubePoint3 TubeVertex(const TubePrimitive &p, uint64_t vertex) {
  return {p.positions[vertex * 4], p.positions[vertex * 4 + 1], p.positions[vertex * 4 + 2]};
}

// The tolerance absorbs the rounding of the sines and cosines that place the ring.
void ExpectTubeVertex(const TubePrimitive &p, uint64_t vertex, float x, float y, float z) {
  const TubePoint3 got = TubeVertex(p, vertex);
  EXPECT_NEAR(got.x, x, 1e-4f) << "vertex " << vertex;
  EXPECT_NEAR(got.y, y, 1e-4f) << "vertex " << vertex;
  EXPECT_NEAR(got.z, z, 1e-4f) << "vertex " << vertex;
}

TEST(BeamTube, TwoPointsFourRingVertices) {
  const std::vector<float> points = {0, 0, 0, 6.0f, 0, 0, 10, 7.0f};
  // The vector has length 3 on purpose: the rings below still have radius 2, so its length does
  // not scale the tube.
  const float up[3] = {0, 3, 0};
  mesh_test::MeshPrimitiveBuffer buffer;
  // Three cap rings are asked for but no cap flag is set, so the count has no effect and the tube
  // keeps its two body rings.
  ASSERT_EQ(S3DMeshShaper::AddBeamTube(&buffer, TubeTestParams(4, 0, 3), up, 2, points.data(),
                                       nullptr, nullptr, false),
            0);
  ASSERT_EQ(buffer.added.size(), 1u);
  const TubePrimitive &p = buffer.added[0];
  EXPECT_EQ(p.vertexCount, 8u);
  // Each of the four sides is two triangles between ring 0 and ring 1. The last side goes from
  // vertex 3 back to vertex 0, so the seam has no vertices of its own.
  EXPECT_EQ(p.indices, (std::vector<uint32_t>{0, 1, 4, 1, 5, 4, 1, 2, 5, 2, 6, 5, 2, 3, 6, 3, 7,
                                              6, 3, 0, 7, 0, 4, 7}));
  // Quarter turns about the path (+Z) starting from the up vector.
  const float ring[4][2] = {{0, 2}, {-2, 0}, {0, -2}, {2, 0}};
  for (uint64_t j = 0; j < 4; ++j) {
    ExpectTubeVertex(p, j, ring[j][0], ring[j][1], 0);
    ExpectTubeVertex(p, 4 + j, ring[j][0], ring[j][1], 10);
    // A normal points straight out from the path, so it is the ring offset divided by the radius
    // 2.
    EXPECT_NEAR(p.normals[j * 4], ring[j][0] / 2, 1e-5f);
    EXPECT_NEAR(p.normals[j * 4 + 1], ring[j][1] / 2, 1e-5f);
    EXPECT_EQ(p.positions[j * 4 + 3], 6.0f) << "the point's fourth float";
    EXPECT_EQ(p.positions[(4 + j) * 4 + 3], 7.0f);
    // Four vertices share one turn, so u goes 0.5, 0.75, 1, 1.25 and does not wrap at 1.
    EXPECT_FLOAT_EQ(p.texCoords[j * 2], 0.5f + j * 0.25f);
    // The first two rings share v.
    EXPECT_FLOAT_EQ(p.texCoords[j * 2 + 1], 3);
    EXPECT_FLOAT_EQ(p.texCoords[(4 + j) * 2 + 1], 3);
    EXPECT_EQ(p.colours[j * 2], 0xFF102030u);
    EXPECT_EQ(p.colours[j * 2 + 1], 0x01020304u);
  }
}

TEST(BeamTube, CapsCloseBothEnds) {
  const std::vector<float> points = {0, 0, 0, 0, 0, 0, 10, 0};
  const float up[3] = {0, 1, 0};
  mesh_test::MeshPrimitiveBuffer buffer;
  const uint32_t both = S3DMeshShaper::TubeTopCap | S3DMeshShaper::TubeTailCap;
  ASSERT_EQ(S3DMeshShaper::AddBeamTube(&buffer, TubeTestParams(4, both, 3), up, 2, points.data(),
                                       nullptr, nullptr, false),
            0);
  const TubePrimitive &p = buffer.added[0];
  // Three top rings, two body rings and three tail rings make eight rings of four vertices.
  ASSERT_EQ(p.vertexCount, 8u * 4);
  // Eight rings have seven gaps, each with four sides of two triangles, so 168 indices.
  EXPECT_EQ(p.indexCount, 2u * 4 * 7 * 3);
  for (uint64_t j = 0; j < 4; ++j) {
    // A pole is a full ring whose vertices all lie on one point, which lets the caps use the same
    // grid as the body. It sits one radius beyond the end: -2 before the start and 12 after the
    // end at 10.
    ExpectTubeVertex(p, j, 0, 0, -2);       // the top pole
    ExpectTubeVertex(p, 28 + j, 0, 0, 12);  // the tail pole
  }
  // Cap ring k of the top lies at latitude (1 - k / c) x 90 degrees below the first point.
  for (uint64_t k = 0; k < 3; ++k) {
    // With three rings the angles are 90, 60 and 30 degrees. The next step, 0 degrees, is the
    // first body ring, so the cap does not repeat it.
    const double phi = (1.0 - k / 3.0) * M_PI / 2;
    for (uint64_t j = 0; j < 4; ++j) {
      const TubePoint3 v = TubeVertex(p, k * 4 + j);
      EXPECT_NEAR(v.z, -2 * std::sin(phi), 1e-4) << k << " " << j;
      // Every cap vertex is one radius from the first point, which makes the cap a half sphere.
      EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 2, 1e-4);
    }
    // The cap's 0.75 is spread over three steps of 0.25, so v is 3, 3.25 and 3.5 before the body
    // begins at 3.75.
    EXPECT_FLOAT_EQ(p.texCoords[k * 4 * 2 + 1], 3 + 0.25f * k);
  }
  // The body rings follow the caps; the tail rings go up to the pole beyond the last point.
  ExpectTubeVertex(p, 3 * 4, 0, 2, 0);
  ExpectTubeVertex(p, 4 * 4, 0, 2, 10);
  EXPECT_FLOAT_EQ(p.texCoords[3 * 4 * 2 + 1], 3.75f);
  // The first tail ring is already 30 degrees up: its radius is about 1.73 and it lies at z = 11.
  ExpectTubeVertex(p, 5 * 4, 0, 2 * std::cos(M_PI / 6), 10 + 2 * std::sin(M_PI / 6));
  // The sum is the start 3, the top cap's 0.75, ten units of path at 0.5 each, and two steps of
  // 0.25 from the first tail ring to the last, 9.25 in all.
  EXPECT_FLOAT_EQ(p.texCoords[7 * 4 * 2 + 1], 3 + 0.75f + 5 + 0.5f);
}

TEST(BeamTube, TheUpVectorIsCarriedWithoutTwist) {
  const float up[3] = {0, 1, 0};
  // All three paths stay at right angles to the up vector, so a frame carried without twist must
  // keep it unchanged at each point.
  const struct {
    const char *name;
    std::vector<float> points;
  } cases[] = {
      {"straight", {0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 7, 0, 0, 0, 8, 0}},
      {"right-angle bend across the up vector", {0, 0, 0, 0, 0, 0, 10, 0, 10, 0, 10, 0}},
      {"bends in the plane", {0, 0, 0, 0, 0, 0, 5, 0, 5, 0, 5, 0, 5, 0, 0, 0}},
  };
  for (const auto &row : cases) {
    SCOPED_TRACE(row.name);
    const uint64_t count = row.points.size() / 4;
    mesh_test::MeshPrimitiveBuffer buffer;
    ASSERT_EQ(S3DMeshShaper::AddBeamTube(&buffer, TubeTestParams(6, 0, 0), up, count,
                                         row.points.data(), nullptr, nullptr, false),
              0);
    const TubePrimitive &p = buffer.added[0];
    for (uint64_t i = 0; i < count; ++i) {
      // The first vertex of a ring lies along the carried up vector, so it is always the point
      // itself raised by the radius 2 in y.
      ExpectTubeVertex(p, i * 6, row.points[i * 4], row.points[i * 4 + 1] + 2,
                       row.points[i * 4 + 2]);
    }
  }
  // At the bend the ring is perpendicular to the mean of the two directions.
  const std::vector<float> bend = {0, 0, 0, 0, 0, 0, 10, 0, 10, 0, 10, 0};
  mesh_test::MeshPrimitiveBuffer buffer;
  S3DMeshShaper::AddBeamTube(&buffer, TubeTestParams(6, 0, 0), up, 3, bend.data(), nullptr,
                             nullptr, false);
  for (uint64_t j = 0; j < 6; ++j) {
    const TubePoint3 v = TubeVertex(buffer.added[0], 6 + j);
    // The directions +Z and +X have the mean direction (1, 0, 1). A vertex lies in the plane
    // across it when its offset from (0, 0, 10) gives x + z = 0.
    EXPECT_NEAR((v.x - 0) + (v.z - 10), 0, 1e-4) << j;
  }
}

TEST(BeamTube, PointAlphasThicknessesAndInsideOut) {
  const std::vector<float> points = {0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 8, 0};
  // A thickness multiplies the radius 2, so the three rings have radii 2, 1 and 4.
  const float thickness[3] = {1, 0.5f, 2};
  const uint32_t alphas[3] = {128, 300, 0x80000000u};
  const float up[3] = {1, 0, 0};
  mesh_test::MeshPrimitiveBuffer outside, inside;
  ASSERT_EQ(S3DMeshShaper::AddBeamTube(&outside, TubeTestParams(4, 0, 0), up, 3, points.data(),
                                       thickness, alphas, false),
            0);
  ASSERT_EQ(S3DMeshShaper::AddBeamTube(&inside, TubeTestParams(4, 0, 0), up, 3, points.data(),
                                       thickness, alphas, true),
            0);
  const TubePrimitive &o = outside.added[0], &i = inside.added[0];
  // Alpha 255 x 128 / 256; 300 counts as 256; 2^31 and above as 0.
  EXPECT_EQ(o.colours[0], 0x7F102030u);
  // Colours take two words a vertex, the colour and the added colour, so ring 1 starts at word 8
  // and ring 2 at word 16.
  EXPECT_EQ(o.colours[4 * 2], 0xFF102030u);
  EXPECT_EQ(o.colours[8 * 2], 0x00102030u);
  ExpectTubeVertex(o, 0, 2, 0, 0);
  ExpectTubeVertex(o, 4, 1, 0, 4);
  ExpectTubeVertex(o, 8, 4, 0, 8);
  // Inside out: the same vertices, normals negated, every triangle the other way round.
  EXPECT_EQ(i.positions, o.positions);
  // The step of 4 passes over the fourth float of each normal, which is not compared.
  for (size_t k = 0; k < o.normals.size(); k += 4) {
    for (size_t a = 0; a < 3; ++a) EXPECT_EQ(i.normals[k + a], -o.normals[k + a]);
  }
  ASSERT_EQ(i.indices.size(), o.indices.size());
  // The first index stays and the other two change places, so (0, 1, 4) becomes (0, 4, 1) and the
  // triangle faces the other way.
  for (size_t t = 0; t < o.indices.size(); t += 3) {
    EXPECT_EQ(i.indices[t], o.indices[t]);
    EXPECT_EQ(i.indices[t + 1], o.indices[t + 2]);
    EXPECT_EQ(i.indices[t + 2], o.indices[t + 1]);
  }
}

TEST(BeamTube, NothingToBuildOrRefused) {
  const std::vector<float> points = {0, 0, 0, 0, 0, 0, 1, 0};
  const float up[3] = {0, 1, 0};
  // The last row is about wrap-around: two caps of 2^64 - 1 rings plus two body rings come to 0 in
  // 64 bits, so a plain sum would look small enough to accept.
  const struct {
    const char *name;
    uint64_t count, ringVertices, capRings;
  } cases[] = {
      {"one point", 1, 4, 0},
      {"one vertex a ring", 2, 1, 0},
      {"rings past 32-bit indices", 2, uint64_t{1} << 20, uint64_t{1} << 20},
      {"cap rings past 64 bits", 2, 4, UINT64_MAX},
  };
  for (const auto &row : cases) {
    SCOPED_TRACE(row.name);
    mesh_test::MeshPrimitiveBuffer buffer;
    const uint32_t both = S3DMeshShaper::TubeTopCap | S3DMeshShaper::TubeTailCap;
    EXPECT_EQ(S3DMeshShaper::AddBeamTube(&buffer, TubeTestParams(row.ringVertices, both, row.capRings),
                                         up, row.count, points.data(), nullptr, nullptr, false),
              1);
    // The sizes are checked before the buffer is asked for memory, so a refused tube leaves the
    // buffer untouched.
    EXPECT_EQ(buffer.allocations, 0);
  }
  mesh_test::MeshPrimitiveBuffer refusing;
  // The answer 3 differs from the tube's own 1, which shows that the buffer's error is passed on
  // as it is.
  refusing.allocateAnswer = 3;
  EXPECT_EQ(S3DMeshShaper::AddBeamTube(&refusing, TubeTestParams(4, 0, 0), up, 2, points.data(),
                                       nullptr, nullptr, false),
            3);
  EXPECT_TRUE(refusing.added.empty());
}

}  // namespace
