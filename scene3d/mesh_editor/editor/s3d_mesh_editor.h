// The mesh editor: an ordered list of patches joined by seams. For now it names the types its
// patches are made of; the patch itself is in patch/s3d_mesh_editor_patch.h.
#pragma once

#include <cstdint>

#include "scene3d/composer/mesh_lists/s3d_mesh_seams.h"

namespace MovenaGL {

class S3DMeshEditor {
 public:
  class Patch;
  struct VertexSample;
  struct PatchTessellation;

  // The mesh settings of the item that owns the editor.
  struct BuildOptions {
    uint32_t flags = 0;       // bits 0-1 the edge method, bit 2 creases and welds by angle
    float edgeAngle = 0.0f;   // degrees
    uint32_t horizontalDivision = 0;
    uint32_t verticalDivision = 0;
    uint32_t divisionMethod = 0;  // 0 straight, 1 curved
    uint32_t primitiveMode = 0;
  };
  enum : uint32_t {
    kEdgePartial = 0,      // shared vertices split along creases and marked edges
    kEdgeAllSmooth = 1,    // shared vertices, never split
    kEdgeAllDivPoints = 2, // four vertices a cell, with the vertex normals
    kEdgeAllFlat = 3,      // four vertices a cell, with the cell's normal
    kEdgeMethodMask = 3,
    kEdgeByAngle = 1u << 2,
  };
  // A seam is a group of patch points that are one point of the surface.
  using PatchPoint = S3DMeshSeamPoint;
  using PatchSeam = S3DMeshSeam;
};

// Selections of points are sets ordered by patch, then vertex.
inline bool operator<(const S3DMeshSeamPoint &a, const S3DMeshSeamPoint &b) {
  return a.patch != b.patch ? a.patch < b.patch : a.vertex < b.vertex;
}

}  // namespace MovenaGL
