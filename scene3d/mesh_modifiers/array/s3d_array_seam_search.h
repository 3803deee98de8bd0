// Where neighbouring array copies meet: for each vertex of the base mesh placed as copy 1, the
// nearest vertex of the base placed as copy 0 within the seam gap (the first in patch and
// vertex order among equally near ones). A spatial grid of gap-sized cells keeps the search
// near linear; a total budget of comparisons bounds it for crowded inputs.
#pragma once

#include <cstdint>
#include <vector>

#include "scene3d/mesh_modifiers/array/s3d_array_copy_transform.h"

namespace MovenaGL {

class S3DArraySeamSearch {
 public:
  struct Point {
    uint32_t patch;  // index in the base list
    uint32_t vertex;
  };
  // One vertex of copy 0 with the vertices of copy 1 that meet it, in the order found.
  struct Record {
    Point anchor;
    std::vector<Point> items;
  };
  static constexpr uint64_t kDefaultComparisons = uint64_t{1} << 27;

  // Records sorted by anchor (patch, then vertex). Exempt patches take no part.
  static std::vector<Record> Find(const std::vector<const S3DMeshEditor::Patch *> &base,
                                  const S3DArrayCopyTransform &first, const S3DArrayCopyTransform &second, double gap,
                                  uint64_t comparisons = kDefaultComparisons);
};

}  // namespace MovenaGL
