// Beam ribbons: the vertex rows, bands, colours and texture coordinates a vertex buffer
// receives, and the grid that joins the rows.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/movenagl/render/buffer/s3d_render_types.h"
#include "common/movenaglx/sprite/mesh/s3d_mesh_shaper.h"
#include "mesh/mesh_vertex_buffer.h"

namespace {

using MovenaGL::S3DMeshShaper;

struct RibbonFixture {
  std::vector<float> points;  // four floats a point
  std::vector<float> widths;
  void Add(float x, float y, float z, float w, float width) {
    points.insert(points.end(), {x, y, z, w});
    widths.push_back(width);
  }
};

void ExpectRibbonVertex(const mesh_test::MeshPrimitiveBuffer::Primitive &p, uint64_t vertex,
                        float x, float y, float z) {
  EXPECT_NEAR(p.positions[vertex * 4], x, 1e-5f) << "vertex " << vertex;
  EXPECT_NEAR(p.positions[vertex * 4 + 1], y, 1e-5f) << "vertex " << vertex;
  EXPECT_NEAR(p.positions[vertex * 4 + 2], z, 1e-5f) << "vertex " << vertex;
}

TEST(BeamRibbon, TwoPointsTwoBands) {
  const uint32_t bands[4] = {0xFF112233u, 1, 0x80445566u, 2};
  S3DMeshShaper::RibbonParams params{0, 1.0f, 0.1f, 0.25f, 0.5f, bands, 2, nullptr};
  RibbonFixture path;
  path.Add(0, 0, 0, 7.0f, 2);
  path.Add(10, 0, 0, 8.0f, 4);
  const float view[3] = {0, 0, 3};  // normalised to +Z
  const uint32_t alphas[2] = {256, 10};
  mesh_test::MeshPrimitiveBuffer buffer;
  ASSERT_EQ(S3DMeshShaper::AddBeamRibbon(&buffer, view, params, 2, path.points.data(),
                                         path.widths.data(), alphas),
            0);
  ASSERT_EQ(buffer.added.size(), 1u);
  const auto &p = buffer.added[0];
  EXPECT_EQ(p.type, MovenaGL::primitiveTriangle);
  EXPECT_EQ(p.material, nullptr);
  EXPECT_EQ(p.flags, 0u);
  EXPECT_EQ(p.vertexCount, 6u);
  EXPECT_EQ(p.indices, (std::vector<uint32_t>{0, 1, 3, 1, 4, 3, 1, 2, 4, 2, 5, 4}));
  // Centres 1 and 4 at the points pushed by zBias along the view; the side is view x tangent.
  ExpectRibbonVertex(p, 1, 0, 0, 0.5f);
  ExpectRibbonVertex(p, 4, 10, 0, 0.5f);
  ExpectRibbonVertex(p, 2, 0, 1, 0.5f);  // level 1/2 of width 2
  ExpectRibbonVertex(p, 0, 0, -1, 0.5f);
  ExpectRibbonVertex(p, 5, 10, 2, 0.5f);
  ExpectRibbonVertex(p, 3, 10, -2, 0.5f);
  // The centre carries its point's fourth float, the edges 0.
  EXPECT_EQ(p.positions[1 * 4 + 3], 7.0f);
  EXPECT_EQ(p.positions[4 * 4 + 3], 8.0f);
  EXPECT_EQ(p.positions[0 * 4 + 3], 0.0f);
  for (uint64_t v = 0; v < 6; ++v) {
    EXPECT_EQ(p.normals[v * 4 + 2], -1.0f);
    EXPECT_EQ(p.normals[v * 4 + 3], 0.0f);
  }
  // u across the row, v along the path.
  const float u[3] = {0, 0.5f, 1};
  for (uint64_t v = 0; v < 6; ++v) {
    EXPECT_FLOAT_EQ(p.texCoords[v * 2], u[v % 3]) << v;
    EXPECT_FLOAT_EQ(p.texCoords[v * 2 + 1], v < 3 ? 0.25f : 1.25f) << v;
  }
  // Band colours with each row's alpha (256 counts as 255).
  EXPECT_EQ(p.colours, (std::vector<uint32_t>{0xFF445566u, 2, 0xFF112233u, 1, 0xFF445566u, 2,
                                              0x0A445566u, 2, 0x0A112233u, 1, 0x0A445566u, 2}));

  // Without alphas the bands keep their own.
  mesh_test::MeshPrimitiveBuffer plain;
  S3DMeshShaper::AddBeamRibbon(&plain, view, params, 2, path.points.data(), path.widths.data(),
                               nullptr);
  EXPECT_EQ(plain.added[0].colours[0], 0x80445566u);
  EXPECT_EQ(plain.added[0].colours[2], 0xFF112233u);
}

TEST(BeamRibbon, BandLevels) {
  const uint32_t bands[6] = {0xFFFFFFFFu, 0, 0xFFFFFFFFu, 0, 0xFFFFFFFFu, 0};
  RibbonFixture path;
  path.Add(0, 0, 0, 0, 3);
  path.Add(0, 5, 0, 0, 3);
  const float view[3] = {0, 0, 1};
  static const float kRibbonLevels[3] = {99.0f, 0.5f, 1.0f};  // entry 0 is not read
  const struct {
    const char *name;
    const float *levels;
    float inner, outer;
  } cases[] = {
      {"without levels: j / b of the width", nullptr, 1.0f, 2.0f},
      {"given levels", kRibbonLevels, 1.5f, 3.0f},
  };
  for (const auto &row : cases) {
    SCOPED_TRACE(row.name);
    S3DMeshShaper::RibbonParams params{0, 1, 1, 0, 0, bands, 3, row.levels};
    mesh_test::MeshPrimitiveBuffer buffer;
    ASSERT_EQ(S3DMeshShaper::AddBeamRibbon(&buffer, view, params, 2, path.points.data(),
                                           path.widths.data(), nullptr),
              0);
    const auto &p = buffer.added[0];
    ASSERT_EQ(p.vertexCount, 10u);
    EXPECT_EQ(p.indexCount, 24u);  // one strip of 4 columns
    // Path along +Y seen from +Z: the side vector is -X.
    const float x[5] = {row.outer, row.inner, 0, -row.inner, -row.outer};
    for (uint64_t k = 0; k < 5; ++k) ExpectRibbonVertex(p, k, x[k], 0, 0);
  }
}

TEST(BeamRibbon, ClosedLoopJoinsTheLastRowToTheFirst) {
  const uint32_t bands[4] = {0xFFFFFFFFu, 0, 0xFFFFFFFFu, 0};
  RibbonFixture square;
  square.Add(0, 0, 0, 0, 1);
  square.Add(4, 0, 0, 0, 1);
  square.Add(4, 4, 0, 0, 1);
  square.Add(0, 4, 0, 0, 1);
  const float view[3] = {0, 0, 1};
  S3DMeshShaper::RibbonParams params{S3DMeshShaper::RibbonClosedLoop, 1, 1, 0, 0, bands, 2,
                                     nullptr};
  mesh_test::MeshPrimitiveBuffer buffer;
  ASSERT_EQ(S3DMeshShaper::AddBeamRibbon(&buffer, view, params, 4, square.points.data(),
                                         square.widths.data(), nullptr),
            0);
  const auto &p = buffer.added[0];
  EXPECT_EQ(p.vertexCount, 12u);
  ASSERT_EQ(p.indexCount, 4u * 4 * 3);
  EXPECT_EQ(std::vector<uint32_t>(p.indices.end() - 12, p.indices.end()),
            (std::vector<uint32_t>{9, 10, 0, 10, 1, 0, 10, 11, 1, 11, 2, 1}));
  // The first point's direction before it is the mean of the closing edge (0, -1) and the
  // first edge (1, 0); its tangent is that plus the first edge, (1.5, -0.5) normalised, and
  // the side is view x tangent.
  const float norm = std::sqrt(2.5f);
  ExpectRibbonVertex(p, 2, 0.5f * 0.5f / norm, 0.5f * 1.5f / norm, 0);

  // Open, the same points give three strips.
  params.ribbonFlags = 0;
  mesh_test::MeshPrimitiveBuffer open;
  S3DMeshShaper::AddBeamRibbon(&open, view, params, 4, square.points.data(),
                               square.widths.data(), nullptr);
  EXPECT_EQ(open.added[0].indexCount, 3u * 4 * 3);
}

TEST(BeamRibbon, RepeatedPointsAndAViewAlongThePath) {
  const uint32_t bands[4] = {0xFFFFFFFFu, 0, 0xFFFFFFFFu, 0};
  RibbonFixture path;
  path.Add(0, 0, 0, 0, 2);
  path.Add(5, 0, 0, 0, 2);
  path.Add(5, 0, 0, 0, 2);
  path.Add(10, 0, 0, 0, 2);
  S3DMeshShaper::RibbonParams params{0, 1, 1, 0, 0, bands, 2, nullptr};
  const float fromAbove[3] = {0, 0, 1};
  mesh_test::MeshPrimitiveBuffer buffer;
  ASSERT_EQ(S3DMeshShaper::AddBeamRibbon(&buffer, fromAbove, params, 4, path.points.data(),
                                         path.widths.data(), nullptr),
            0);
  const auto &p = buffer.added[0];
  // The repeated point keeps the direction before it and does not advance v.
  ExpectRibbonVertex(p, 1 * 3 + 2, 5, 1, 0);
  ExpectRibbonVertex(p, 2 * 3 + 2, 5, 1, 0);
  EXPECT_EQ(p.texCoords[(1 * 3) * 2 + 1], 5.0f);
  EXPECT_EQ(p.texCoords[(2 * 3) * 2 + 1], 5.0f);
  EXPECT_EQ(p.texCoords[(3 * 3) * 2 + 1], 10.0f);

  // Looking along the path there is no side: each row collapses onto its centre.
  const float alongPath[3] = {1, 0, 0};
  mesh_test::MeshPrimitiveBuffer collapsed;
  S3DMeshShaper::AddBeamRibbon(&collapsed, alongPath, params, 2, path.points.data(),
                               path.widths.data(), nullptr);
  for (uint64_t v = 0; v < 3; ++v) ExpectRibbonVertex(collapsed.added[0], v, 0, 0, 0);
  for (uint64_t v = 3; v < 6; ++v) ExpectRibbonVertex(collapsed.added[0], v, 5, 0, 0);
}

TEST(BeamRibbon, NothingToBuildOrRefused) {
  const uint32_t bands[4] = {0xFFFFFFFFu, 0, 0xFFFFFFFFu, 0};
  RibbonFixture path;
  path.Add(0, 0, 0, 0, 1);
  path.Add(1, 0, 0, 0, 1);
  const float view[3] = {0, 0, 1};
  const struct {
    const char *name;
    uint64_t count, bandCount;
    int32_t answer;
  } cases[] = {
      {"one point", 1, 2, 1},
      {"one band", 2, 1, 1},
      {"vertices past 32 bits", uint64_t{1} << 31, 2, 1},
      {"bands past 64 bits", 2, uint64_t{1} << 63, 1},
  };
  for (const auto &row : cases) {
    SCOPED_TRACE(row.name);
    S3DMeshShaper::RibbonParams params{0, 1, 1, 0, 0, bands, row.bandCount, nullptr};
    mesh_test::MeshPrimitiveBuffer buffer;
    EXPECT_EQ(S3DMeshShaper::AddBeamRibbon(&buffer, view, params, row.count, path.points.data(),
                                           path.widths.data(), nullptr),
              row.answer);
    EXPECT_EQ(buffer.allocations, 0);
    EXPECT_TRUE(buffer.added.empty());
  }
  S3DMeshShaper::RibbonParams params{0, 1, 1, 0, 0, bands, 2, nullptr};
  mesh_test::MeshPrimitiveBuffer refusing;
  refusing.allocateAnswer = 5;
  EXPECT_EQ(S3DMeshShaper::AddBeamRibbon(&refusing, view, params, 2, path.points.data(),
                                         path.widths.data(), nullptr),
            5);
  EXPECT_TRUE(refusing.added.empty());
}

}  // namespace
