/*
 * Checks a mesh reduction that collapses cheap inner vertices into their neighbours and leaves the
 * outline of an open mesh alone. Analyze takes the mesh and works out the costs, Reduce collapses
 * what its level allows and returns the number of vertices removed, and GetIndices holds the
 * triangles that remain. A further pass needs Reanalyze before the next Reduce.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "scene3d/model/reduction/s3d_simple_mesh_reduction.h"

namespace {

using MovenaGL::S3DSimpleMeshReduction;

// An open n × n grid of vertices in the z = 0 plane (the centre raised by `bump`), two
// triangles a cell.
struct Grid {
  // An odd n puts a vertex exactly in the middle: for n = 3 that is vertex 4, the only one off the
  // outline.
  explicit Grid(uint32_t n, float bump = 0) : n(n) {
    for (uint32_t y = 0; y < n; ++y) {
      for (uint32_t x = 0; x < n; ++x) {
        const bool centre = x == n / 2 && y == n / 2;
        positions.insert(positions.end(), {float(x), float(y), centre ? bump : 0.0f, 1});
      }
    }
    for (uint32_t y = 0; y + 1 < n; ++y) {
      for (uint32_t x = 0; x + 1 < n; ++x) {
        // The diagonal runs from a to d. The first cell of a 3 × 3 grid has corners 0, 1, 3 and 4
        // and gives {0, 1, 4, 0, 4, 3}.
        const uint32_t a = y * n + x, b = a + 1, c = a + n, d = c + 1;
        indices.insert(indices.end(), {a, b, d, a, d, c});
      }
    }
  }
  // The result only points into the grid's vectors, so the grid must outlive its use.
  S3DSimpleMeshReduction::Mesh Mesh() const {
    return {4, positions.size() / 4, indices.size(), positions.data(), indices.data()};
  }
  std::set<uint32_t> Outline() const {
    std::set<uint32_t> out;
    for (uint32_t y = 0; y < n; ++y) {
      for (uint32_t x = 0; x < n; ++x) {
        if (x == 0 || y == 0 || x == n - 1 || y == n - 1) out.insert(y * n + x);
      }
    }
    return out;
  }
  uint32_t n;
  std::vector<float> positions;
  std::vector<uint32_t> indices;
};

TEST(SimpleMeshReduction, FlatInteriorVerticesCollapseAndTheOutlineStays) {
  struct Row {
    const char *name;
    float bump;
    double level;
  };
  // One candidate: zero variance, so every level's threshold is its cost.
  for (const Row row : {Row{"flat at 0.5", 0, 0.5}, Row{"flat at 0", 0, 0}, Row{"bent at 0", 0.5f, 0},
                        Row{"bent at 1", 0.5f, 1}}) {
    Grid grid(3, row.bump);
    S3DSimpleMeshReduction reduction;
    ASSERT_EQ(reduction.Analyze(grid.Mesh()), 0) << row.name;
    EXPECT_EQ(reduction.GetCostVariance(), 0) << row.name;
    // The cost equals the threshold and the vertex still goes, so the comparison has to include
    // equality.
    EXPECT_EQ(reduction.Reduce(row.level), 1u) << row.name;
    const std::vector<uint32_t> &out = reduction.GetIndices();
    EXPECT_EQ(out.size(), 18u) << row.name;  // 8 triangles less the two along the collapsed edge
    const std::set<uint32_t> used(out.begin(), out.end());
    EXPECT_EQ(used, grid.Outline()) << row.name;
  }
}

TEST(SimpleMeshReduction, FurtherPassesGoOnWhereTheFirstLockedNeighbours) {
  Grid grid(5);
  S3DSimpleMeshReduction reduction;
  ASSERT_EQ(reduction.Analyze(grid.Mesh()), 0);
  const uint64_t first = reduction.Reduce(0.5);
  EXPECT_GT(first, 0u);
  EXPECT_LT(first, 9u);  // the neighbours that received a collapse wait for the next pass
  uint64_t total = first;
  // Nine vertices lie inside the outline. The first pass takes at least one, so eight more are
  // enough even if each takes a single vertex.
  for (int pass = 0; pass < 8; ++pass) {
    reduction.Reanalyze();
    total += reduction.Reduce(0.5);
  }
  EXPECT_EQ(total, 9u);
  const std::vector<uint32_t> &out = reduction.GetIndices();
  const std::set<uint32_t> used(out.begin(), out.end());
  EXPECT_EQ(used, grid.Outline());
  for (size_t i = 0; i + 2 < out.size(); i += 3) {
    EXPECT_TRUE(out[i] != out[i + 1] && out[i + 1] != out[i + 2] && out[i] != out[i + 2]) << i;
  }
}

TEST(SimpleMeshReduction, VerticesCostingMoreThanTheThresholdStay) {
  // Two separate patches: a flat one (centre 4, cost 0) and a bent one (centre 13, cost c).
  // Mean c / 2 and deviation c / 2: level 0.5 takes the flat centre only, level 1 both.
  Grid flat(3), bent(3, 0.5f);
  // Both patches cover the same x and y and their outlines coincide. They are separate only
  // because they share no index, so the bent patch's indices must be shifted by 9.
  std::vector<float> positions = flat.positions;
  positions.insert(positions.end(), bent.positions.begin(), bent.positions.end());
  std::vector<uint32_t> indices = flat.indices;
  for (uint32_t i : bent.indices) indices.push_back(i + 9);
  for (const double level : {0.5, 1.0}) {
    S3DSimpleMeshReduction reduction;
    ASSERT_EQ(reduction.Analyze({4, 18, indices.size(), positions.data(), indices.data()}), 0);
    EXPECT_EQ(reduction.Reduce(level), level < 1 ? 1u : 2u) << level;
    const std::vector<uint32_t> &out = reduction.GetIndices();
    EXPECT_EQ(std::find(out.begin(), out.end(), 4u), out.end()) << level;
    EXPECT_EQ(std::find(out.begin(), out.end(), 13u) != out.end(), level < 1) << level;
  }
}

TEST(SimpleMeshReduction, DegenerateTrianglesVanishAndBadMeshesAreRefused) {
  const std::vector<float> positions = {0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1};
  const std::vector<uint32_t> indices = {0, 1, 2, 0, 0, 1};
  S3DSimpleMeshReduction reduction;
  ASSERT_EQ(reduction.Analyze({4, 3, indices.size(), positions.data(), indices.data()}), 0);
  // Dropping the triangle with corner 0 twice is not a collapse and does not count; the three
  // remaining vertices are all outline.
  EXPECT_EQ(reduction.Reduce(0.5), 0u);
  EXPECT_EQ(reduction.GetIndices(), (std::vector<uint32_t>{0, 1, 2}));

  const std::vector<uint32_t> past = {0, 1, 3};
  struct Row {
    const char *name;
    S3DSimpleMeshReduction::Mesh mesh;
  };
  // Each row breaks one rule and keeps the rest valid. Index 3 with 3 vertices is the first value
  // out of range.
  const Row rows[] = {
      {"a triangle strip", {5, 3, 3, positions.data(), indices.data()}},
      {"a point list", {0, 3, 3, positions.data(), indices.data()}},
      {"an index at the vertex count", {4, 3, 3, positions.data(), past.data()}},
      {"no indices for the count", {4, 3, 3, positions.data(), nullptr}},
  };
  for (const Row &row : rows) {
    S3DSimpleMeshReduction refused;
    EXPECT_EQ(refused.Analyze(row.mesh), 1) << row.name;
    EXPECT_TRUE(refused.GetVertices().empty()) << row.name;
    // A refused mesh leaves the object empty but usable: Reduce finds nothing to do.
    EXPECT_EQ(refused.Reduce(0.5), 0u) << row.name;
  }
}

}  // namespace
