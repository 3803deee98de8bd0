/*
 * Checks that MapPointToGrid turns a point in a possibly distorted grid into column and row
 * coordinates of the undistorted one. Lattice builds the regular grids, and single tests move,
 * fold or collapse points by hand. The search starts from the lattice point nearest to the input,
 * so several cases pin down which cells are then considered and what a miss leaves behind.
 */
#include <gtest/gtest.h>

#include <vector>

#include "system/platform/map_point_to_grid.h"

using namespace SSystem;

namespace {
// Points are stored row by row, one more each way than there are cells: Lattice(4, 3) gives 5 * 4
// = 20, with column c of row r at index r * 5 + c.
std::vector<SGridPoint> Lattice(int columns, int rows, float scale = 1.0f) {
  std::vector<SGridPoint> grid;
  for (int r = 0; r <= rows; ++r) {
    for (int c = 0; c <= columns; ++c) grid.push_back({c * scale, r * scale});
  }
  return grid;
}
}  // namespace

TEST(MapPointToGridTest, UndistortedLatticeGivesThePointBack) {
  std::vector<SGridPoint> grid = Lattice(4, 3);
  // Starting at 0.05 in steps of 0.3 keeps the samples off the cell borders.
  for (float y = 0.05f; y < 3.0f; y += 0.3f) {
    for (float x = 0.05f; x < 4.0f; x += 0.3f) {
      SGridPoint out{-1, -1};
      ASSERT_TRUE(MapPointToGrid(grid.data(), 4, 3, &out, {x, y})) << x << "," << y;
      EXPECT_NEAR(out.x, x, 1e-5);
      EXPECT_NEAR(out.y, y, 1e-5);
    }
  }
  SGridPoint out{};
  // A corner shared by four cells must come out exactly, whichever cell answers.
  ASSERT_TRUE(MapPointToGrid(grid.data(), 4, 3, &out, {2, 1}));
  EXPECT_EQ(out.x, 2.0f);
  EXPECT_EQ(out.y, 1.0f);
}

TEST(MapPointToGridTest, ScaledAndWarpedCells) {
  std::vector<SGridPoint> grid = Lattice(2, 2, 10.0f);
  // Index 4 is column 1, row 1 of the 3 by 3 points, so its new place still maps to (1, 1).
  grid[4] = {12.0f, 11.0f};  // the middle point moved
  SGridPoint out{};
  ASSERT_TRUE(MapPointToGrid(grid.data(), 2, 2, &out, {12.0f, 11.0f}));
  EXPECT_NEAR(out.x, 1.0f, 1e-5);
  EXPECT_NEAR(out.y, 1.0f, 1e-5);
  ASSERT_TRUE(MapPointToGrid(grid.data(), 2, 2, &out, {5.0f, 5.0f}));
  EXPECT_GT(out.x, 0.0f);
  EXPECT_LT(out.x, 1.0f);
}

TEST(MapPointToGridTest, OutsideGivesFalseAndKeepsTheResult) {
  std::vector<SGridPoint> grid = Lattice(1, 1);
  SGridPoint out{7, 7};
  EXPECT_FALSE(MapPointToGrid(grid.data(), 1, 1, &out, {1.5f, 0.5f}));
  EXPECT_FALSE(MapPointToGrid(grid.data(), 1, 1, &out, {-0.2f, -0.2f}));
  EXPECT_EQ(out.x, 7.0f);
  EXPECT_TRUE(MapPointToGrid(grid.data(), 1, 1, &out, {0.5f, 0.5f}));
  // A point inside cell 0 whose nearest lattice point belongs to cells 1 and 2 only.
  std::vector<SGridPoint> folded = {{0, 0}, {10, 0}, {5, 0}, {20, 0},
                                    {0, 1}, {10, 1}, {5, 1}, {20, 1}};
  // Points 2 and 6 at x = 5 are nearest, but cells 1 and 2 cover only x from 5 to 20.
  EXPECT_FALSE(MapPointToGrid(folded.data(), 3, 1, &out, {4.9f, 0.5f}));
  EXPECT_TRUE(MapPointToGrid(folded.data(), 3, 1, &out, {1.0f, 0.5f}));
}

TEST(MapPointToGridTest, TiesGoToTheLowerIndexAndFlatCellsDoNotDivide) {
  // The point is as near to point 0 as to point 5, whose cells do not hold it.
  const std::vector<SGridPoint> grid = {{0, 0}, {2, 0}, {3, 0}, {0, 2}, {2, 2}, {1, 1}};
  SGridPoint out{-1, -1};
  // Both squared distances are 0.5. Index 0 wins, and its cell is 2 wide, so 0.5 maps to 0.25.
  ASSERT_TRUE(MapPointToGrid(grid.data(), 2, 1, &out, {0.5f, 0.5f}));
  EXPECT_NEAR(out.x, 0.25f, 1e-6);
  EXPECT_NEAR(out.y, 0.25f, 1e-6);
  // A cell shrunk to one point: the determinant stands in for its reciprocal.
  const std::vector<SGridPoint> flat(4, SGridPoint{5, 5});
  out = {-1, -1};
  ASSERT_TRUE(MapPointToGrid(flat.data(), 1, 1, &out, {5, 5}));
  EXPECT_EQ(out.x, 0.0f);
  EXPECT_EQ(out.y, 0.0f);
}
