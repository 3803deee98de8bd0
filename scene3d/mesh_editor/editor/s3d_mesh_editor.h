// The mesh editor: an ordered list of patches joined by seams. For now it names the types its
// patches are made of; the patch itself is in patch/s3d_mesh_editor_patch.h.
#pragma once

#include <cstdint>

#include "scene3d/composer/mesh_lists/s3d_mesh_seams.h"

namespace MovenaGL {

class S3DMeshEditor {
 public:
  class Patch;
  // A seam is a group of patch points that are one point of the surface.
  using PatchPoint = S3DMeshSeamPoint;
  using PatchSeam = S3DMeshSeam;
};

// Selections of points are sets ordered by patch, then vertex.
inline bool operator<(const S3DMeshSeamPoint &a, const S3DMeshSeamPoint &b) {
  return a.patch != b.patch ? a.patch < b.patch : a.vertex < b.vertex;
}

}  // namespace MovenaGL
