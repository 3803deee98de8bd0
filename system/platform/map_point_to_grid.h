// The inverse of a warped grid: in which cell of a lattice of moved points (a lens-distortion
// mesh) does a point lie, and where inside it.
#pragma once

#include <cstdint>

namespace SSystem {

struct SGridPoint {
  float x;
  float y;
};

// grid holds (columns + 1) x (rows + 1) points, row after row. On success writes the cell's
// column and row plus the fractional position inside it (lattice point (c, r) maps to
// (c, r)) and returns true; returns false and leaves the result alone when the point lies in
// none of the triangles around its nearest grid point.
bool MapPointToGrid(const SGridPoint *grid, int32_t columns, int32_t rows, SGridPoint *result,
                    SGridPoint point);

}  // namespace SSystem
