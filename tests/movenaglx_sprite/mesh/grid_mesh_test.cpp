// Grid meshes of the mesh shaper: the triangles a caller's buffer receives.
#include <gtest/gtest.h>

#include <vector>

#include "common/movenaglx/sprite/mesh/s3d_mesh_shaper.h"
#include "mesh/mesh_recording_buffer.h"

namespace {

using MovenaGL::S3DMeshShaper;

// One table row: flags, columns and rows are the input, vertexCount and indices what the buffer
// must receive.
struct GridMeshCase {
  const char *name;
  uint32_t flags;
  uint64_t columns, rows;
  uint32_t vertexCount;
  std::vector<uint32_t> indices;
};

TEST(GridMesh, TrianglesOfEachLayout) {
  const uint32_t wrapC = S3DMeshShaper::GridWrapColumns, wrapR = S3DMeshShaper::GridWrapRows;
  const uint32_t top = S3DMeshShaper::GridTopApex, bottom = S3DMeshShaper::GridBottomApex;
  const uint32_t flip = S3DMeshShaper::GridFlipWinding;
  // Vertices are numbered row by row with columns + 1 in a row, wrapping or not; wrapping adds a
  // closing strip instead of dropping a vertex, so 2x1 has 6 vertices and 3 cells. An apex
  // replaces a whole outer row by one vertex: 3 columns and 1 row with a top apex need 1 + 4 = 5.
  // A cell with a, b above c, d gives (a, b, c) and (b, d, c), and flipping swaps the last two
  // indices of a triangle.
  const std::vector<GridMeshCase> cases = {
      {"plain 1x1", 0, 1, 1, 4, {0, 1, 2, 1, 3, 2}},
      {"2x1 wrapping columns", wrapC, 2, 1, 6,
       {0, 1, 3, 1, 4, 3, 1, 2, 4, 2, 5, 4, 2, 0, 5, 0, 3, 5}},
      {"top apex on one row: the fan only", top, 3, 1, 5, {0, 2, 1, 0, 3, 2, 0, 4, 3}},
      {"top apex fan closed", top | wrapC, 2, 1, 4, {0, 2, 1, 0, 3, 2, 0, 1, 3}},
      {"both apexes on two rows", top | bottom, 2, 2, 5, {0, 2, 1, 0, 3, 2, 1, 2, 4, 2, 3, 4}},
      {"both apexes, closed fans", top | bottom | wrapC, 2, 2, 5,
       {0, 2, 1, 0, 3, 2, 0, 1, 3, 1, 2, 4, 2, 3, 4, 3, 1, 4}},
      {"top apex above a strip", top, 1, 2, 5, {0, 2, 1, 1, 2, 3, 2, 4, 3}},
      {"bottom apex below a strip", bottom, 1, 2, 5, {0, 1, 2, 1, 3, 2, 2, 3, 4}},
      {"wrapping rows with no row: one strip onto itself", wrapR, 1, 0, 2, {0, 1, 0, 1, 1, 0}},
      {"wrapping rows ignores apexes", wrapR | top | bottom, 1, 1, 4,
       {0, 1, 2, 1, 3, 2, 2, 3, 0, 3, 1, 0}},
      {"flipped 1x1", flip, 1, 1, 4, {0, 2, 1, 1, 2, 3}},
      {"flipped fans", flip | top | bottom, 1, 2, 4, {0, 1, 2, 1, 3, 2}},
      {"no column but wrapping: degenerate strip", wrapC, 0, 1, 2, {0, 0, 1, 0, 1, 1}},
  };
  for (const GridMeshCase &row : cases) {
    SCOPED_TRACE(row.name);
    S3DMeshShaper shaper;
    mesh_test::MeshRecordingBuffer buffer;
    // Serves as an address to recognise: the check below compares pointers, not coordinates.
    const float vertices[4] = {};
    ASSERT_EQ(shaper.AddGridMesh(&buffer, nullptr, row.flags, row.columns, row.rows, vertices,
                                 nullptr, nullptr, nullptr),
              0);
    // Has to be an assertion, since the lines below index lists[0].
    ASSERT_EQ(buffer.lists.size(), 1u);
    // The grid flags must not leak into the list's flags; wrapping and winding are already
    // expressed in the indices.
    EXPECT_EQ(buffer.lists[0].flags, 0u);
    EXPECT_EQ(buffer.lists[0].vertexCount, row.vertexCount);
    EXPECT_EQ(buffer.lists[0].triangleCount, row.indices.size() / 3);
    EXPECT_EQ(buffer.lists[0].positions, vertices);
    EXPECT_EQ(buffer.lists[0].indices, row.indices);
  }
}

TEST(GridMesh, GridsWithoutTrianglesOrTooLargeAddNothing) {
  const uint32_t top = S3DMeshShaper::GridTopApex, bottom = S3DMeshShaper::GridBottomApex;
  // 65536 x 65536 cells would need 6 * 2^32 indices. 2047 x 2048 needs 25153536 indices, which fit
  // 32 bits, so its 2048 * 2049 = 4196352 vertices are what rules it out. With UINT64_MAX columns
  // or rows, adding one wraps to 0, so the limits must be checked without relying on that sum.
  const struct {
    const char *name;
    uint32_t flags;
    uint64_t columns, rows;
  } cases[] = {
      {"no column", 0, 0, 3},
      {"no row", 0, 3, 0},
      {"top apex without row", top, 2, 0},
      {"both apexes on one row", top | bottom, 2, 1},
      {"indices past 32 bits", 0, 65536, 65536},
      {"vertices past the largest grid", 0, 2047, 2048},
      {"columns past 64 bits of triangles", S3DMeshShaper::GridWrapColumns, UINT64_MAX, 1},
      {"rows at the 64-bit limit", S3DMeshShaper::GridWrapRows, 1, UINT64_MAX},
  };
  for (const auto &row : cases) {
    SCOPED_TRACE(row.name);
    S3DMeshShaper shaper;
    mesh_test::MeshRecordingBuffer buffer;
    const float vertex[4] = {};
    EXPECT_EQ(shaper.AddGridMesh(&buffer, nullptr, row.flags, row.columns, row.rows, vertex,
                                 nullptr, nullptr, nullptr),
              1);
    EXPECT_TRUE(buffer.lists.empty());
    // The shaper is new for every row, so a null array shows that the grid was refused before
    // index storage was allocated.
    EXPECT_EQ(shaper.indices.items, nullptr);
  }
}

TEST(GridMesh, IndexArrayGrowsInStepsAndIsReused) {
  S3DMeshShaper shaper;
  mesh_test::MeshRecordingBuffer buffer;
  const float vertex[4] = {};
  ASSERT_EQ(shaper.AddGridMesh(&buffer, nullptr, 0, 10, 10, vertex, nullptr, nullptr, nullptr), 0);
  // 100 cells with 6 indices each exceed two steps of 256, so three are taken.
  EXPECT_EQ(shaper.indices.count, 768u);  // 600 indices rounded up to 256
  EXPECT_EQ(shaper.indices.capacity, 768u);
  const uint32_t *block = shaper.indices.items;
  ASSERT_EQ(shaper.AddGridMesh(&buffer, nullptr, 0, 1, 1, vertex, nullptr, nullptr, nullptr), 0);
  // Six indices fit the existing block, so it must stay in place. Its count stays at 768 too and
  // therefore does not tell how many indices the latest mesh uses.
  EXPECT_EQ(shaper.indices.items, block);
  EXPECT_EQ(shaper.indices.count, 768u);
  // The second recorded list must hold the six new indices without leftovers from the 600 before.
  EXPECT_EQ(buffer.lists[1].indices, (std::vector<uint32_t>{0, 1, 2, 1, 3, 2}));
  ASSERT_EQ(shaper.AddGridMesh(&buffer, nullptr, 0, 20, 10, vertex, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(shaper.indices.count, 1280u);  // 1200 rounded up
}

TEST(GridMesh, BufferFailureIsReturned) {
  S3DMeshShaper shaper;
  mesh_test::MeshRecordingBuffer buffer;
  // 7 differs from both the 0 of success and the 1 of a refused grid, so the result can be traced
  // to the buffer.
  buffer.answer = 7;
  const float vertex[4] = {};
  EXPECT_EQ(shaper.AddGridMesh(&buffer, nullptr, 0, 1, 1, vertex, nullptr, nullptr, nullptr), 7);
}

TEST(GridMesh, RuntimeClassName) {
  S3DMeshShaper shaper;
  EXPECT_STREQ(shaper.GetClassName(), "MovenaGL::S3DMeshShaper");
  EXPECT_TRUE(shaper.IsKindOf(BSL_RUNTIME_CLASS(BSLObject)));
}

}  // namespace
