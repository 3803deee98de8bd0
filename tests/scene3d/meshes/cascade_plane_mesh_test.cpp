/*
 * Checks the meshes built from two integers, a division for the inner grid and a cascade for the
 * number of rings around it. Each case makes a builder, sets the values and, where a mesh is
 * wanted, reads its vertices and indices back. The first test compares counts, corners and index
 * order with known numbers, the second walks the triangles' edges for gaps and winding, and the
 * last covers the position and the values that yield no mesh.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <map>
#include <utility>

#include "scene3d/items/meshes/builders/s3d_cascade_plane_mesh_controller.h"
#include "tests/scene3d/meshes/mesh_readback.h"

namespace {

using MovenaGL::S3DCascadePlaneMeshController;
using B = S3DCascadePlaneMeshController;
using mesh_readback::Mesh;

B *Plane(int32_t division, int32_t cascade) {
  auto *b = new B;
  b->SetIntegerValue(B::indexDivision, division);
  b->SetIntegerValue(B::indexCascade, cascade);
  return b;
}

std::vector<Mesh> Meshes(B *b) { return mesh_readback::Build(b)[0]; }

TEST(CascadePlaneMesh, CountsAndCornersOfTheGridAndItsRings) {
  struct Row {
    int32_t division, cascade;
    uint32_t vertices, triangles;
    float half;  // half size of the outermost square
  };
  // The grid gives (d+1)² vertices and 2d² triangles. The first ring adds 16 vertices and 4(d+4)
  // triangles, a later one 16 and 32: for 3/2 that is 16+32 = 48 vertices and 18+28+32 = 78
  // triangles. The half size doubles with each ring, so 4/4 reaches 16.
  for (const Row &row : {Row{1, 0, 4, 2, 1}, Row{1, 1, 20, 22, 2}, Row{4, 4, 89, 160, 16}, Row{3, 2, 48, 78, 4}}) {
    const std::vector<Mesh> meshes = Meshes(Plane(row.division, row.cascade));
    ASSERT_EQ(meshes.size(), 1u) << row.division << "/" << row.cascade;
    const Mesh &m = meshes[0];
    EXPECT_EQ(m.vertices, row.vertices) << row.division << "/" << row.cascade;
    EXPECT_EQ(m.indices.size(), 3u * row.triangles) << row.division << "/" << row.cascade;
    // The last ring's first vertex is its corner (-half, 0, +half), which maps to (0, 1).
    const uint32_t corner = row.cascade == 0 ? 0 : m.vertices - 16;
    EXPECT_FLOAT_EQ(m.P(corner)[0], -row.half);
    EXPECT_FLOAT_EQ(m.P(corner)[2], row.half);
    EXPECT_FLOAT_EQ(m.uv[2 * corner], 0);
    EXPECT_FLOAT_EQ(m.uv[2 * corner + 1], 1);
    if (row.cascade != 0) {
      // A ring side holds 4 vertices, so 8 further on is two sides round.
      EXPECT_FLOAT_EQ(m.P(corner + 8)[0], row.half) << "the opposite corner";
      EXPECT_FLOAT_EQ(m.uv[2 * (corner + 8)], 1);
      EXPECT_FLOAT_EQ(m.uv[2 * (corner + 8) + 1], 0);
    }
    for (uint32_t k = 0; k < m.vertices; ++k) {
      EXPECT_EQ(m.P(k)[1], 0) << k;
      EXPECT_EQ(m.N(k)[1], -1) << k;
    }
  }
  const Mesh one = Meshes(Plane(1, 0))[0];
  EXPECT_EQ(one.indices, (std::vector<uint32_t>{0, 2, 3, 0, 3, 1}));
  // Division 4, one ring: side 0 stitches row 0 (0..4) to the ring's first side (25..29).
  const Mesh ring = Meshes(Plane(4, 1))[0];
  ASSERT_GE(ring.indices.size(), 3u * (32 + 8));
  // The 4x4 grid's 32 triangles come first, so the ring starts at index 96. Its first side takes 8
  // triangles, one for each of the 4 inner and 4 outer segments.
  const std::vector<uint32_t> side0(ring.indices.begin() + 3 * 32, ring.indices.begin() + 3 * 40);
  EXPECT_EQ(side0, (std::vector<uint32_t>{25, 0, 26, 26, 0, 1, 26, 1, 27, 27, 1, 2, 27, 2, 3, 27, 3, 28, 28, 3, 4, 28, 4, 29}));
}

// Every inner edge is shared by two triangles running it in opposite directions (no seam, no
// T-junction), only the outermost square's edges are used once, and every triangle turns the
// same way: its face normal points to -y like the vertex normals.
TEST(CascadePlaneMesh, RingsCloseOnTheLevelInsideThemWithOneWinding) {
  struct Row {
    int32_t division, cascade;
  };
  for (const Row &row : {Row{4, 4}, Row{3, 2}, Row{5, 1}, Row{1, 3}, Row{7, 0}}) {
    const Mesh m = Meshes(Plane(row.division, row.cascade))[0];
    const float half = row.cascade == 0 ? 1.0f : std::ldexp(2.0f, row.cascade - 1);
    std::map<std::pair<uint32_t, uint32_t>, int> edges;
    for (size_t t = 0; t < m.indices.size(); t += 3) {
      const uint32_t v[3] = {m.indices[t], m.indices[t + 1], m.indices[t + 2]};
      const float *a = m.P(v[0]), *b = m.P(v[1]), *c = m.P(v[2]);
      const float ny = (b[2] - a[2]) * (c[0] - a[0]) - (b[0] - a[0]) * (c[2] - a[2]);
      EXPECT_LT(ny, 0) << row.division << "/" << row.cascade << " triangle " << t / 3;
      // The key keeps the edge's direction, so 1-2 and 2-1 are counted apart.
      for (int e = 0; e < 3; ++e) ++edges[{v[e], v[(e + 1) % 3]}];
    }
    for (const auto &[edge, uses] : edges) {
      EXPECT_EQ(uses, 1) << "an edge run twice the same way";
      const bool reverse = edges.count({edge.second, edge.first}) != 0;
      const float *a = m.P(edge.first), *b = m.P(edge.second);
      // Both ends must lie on the same outer side; an edge that cuts a corner touches two sides
      // but is not an outer edge.
      const bool outer = (std::fabs(a[0]) == half && a[0] == b[0]) || (std::fabs(a[2]) == half && a[2] == b[2]);
      EXPECT_EQ(reverse, !outer) << row.division << "/" << row.cascade << " edge " << edge.first << "-" << edge.second;
    }
  }
}

TEST(CascadePlaneMesh, CountsFromTheSceneFileAreBoundedAndThePositionMovesNothing) {
  const Mesh reference = Meshes(Plane(4, 4))[0];
  B *moved = Plane(4, 4);
  MovenaGL::S3DSceneComposer::Vector3 at;
  at.v[0] = 5, at.v[1] = 6, at.v[2] = 7;
  moved->SetVectorValue(B::indexPosition, at);
  EXPECT_EQ(Meshes(moved)[0].positions, reference.positions);

  struct Row {
    int32_t division, cascade;
  };
  // 4096 is the largest division, but a grid that fine passes what one build may append.
  for (const Row &row : {Row{0, 4}, Row{-1, 4}, Row{INT32_MIN, 0}, Row{4, -1}, Row{4, INT32_MIN}, Row{4096, 0},
                         Row{5000, 0}, Row{INT32_MAX, 0}, Row{1000000000, 1}, Row{1, 1000000000}, Row{1, INT32_MAX}}) {
    // No mesh at all is expected, even where the counts overflow: 1000000000 rings of 16 vertices
    // do not fit 32 bits.
    EXPECT_TRUE(Meshes(Plane(row.division, row.cascade)).empty()) << row.division << "/" << row.cascade;
  }
  B b;
  // The setter does not clamp; the bound only shows when a mesh is built.
  b.SetIntegerValue(B::indexCascade, -7);
  EXPECT_EQ(b.GetIntegerValue(B::indexCascade), -7) << "stored as given";
}

}  // namespace
