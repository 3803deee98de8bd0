// Free functions over vertex arrays shared by the render buffers, the client-array draw path
// and the scene layers: affine transforms, weighted (skinning) transforms, strip-to-list
// indices, and per-vertex normals and tangent axes. Positions, normals and tangents are 16-byte
// vectors of which x, y, z are read; texture coordinates are (u, v) pairs.
#pragma once

#include <cstdint>
#include <vector>

#include "common/movenagl/pixel/mgl_vertex_functions.h"

namespace MovenaGL {

// Three rows of four floats; the fourth float of each row is not used.
struct MGLMatrix3x4 {
  float m[3][4];
};

// A growable array of vectors that keeps its storage between calls.
class MGLNormalScratch {
 public:
  // Count becomes n; vectors past the old count are zero. Never shrinks the storage.
  void Grow(uint32_t n);
  uint32_t GetCount() const { return count_; }
  MGLVector4 *GetData() { return items_.data(); }
  const MGLVector4 *GetData() const { return items_.data(); }
  void Release();

 private:
  std::vector<MGLVector4> items_;
  uint32_t count_ = 0;
};

class MGLTangentScratch {
 public:
  void Grow(uint32_t n);
  uint32_t GetCount() const { return count_; }
  MGLVector4 *GetTangentU() { return tangentU_.data(); }
  MGLVector4 *GetTangentV() { return tangentV_.data(); }
  uint32_t *GetUseCounts() { return useCounts_.data(); }
  void Release();

 private:
  std::vector<MGLVector4> tangentU_;
  std::vector<MGLVector4> tangentV_;
  std::vector<uint32_t> useCounts_;
  uint32_t count_ = 0;
};

// destination[i] = M x source[i] + t. Source and destination may be the same array.
void mglTransformVertexArray(const MGLMatrix3x4 &m, MGLVector4 *destination,
                             const MGLVector4 *source, uint32_t count, const float t[3]);
// destination[i].xyz += w[i] x (M x source[i] + t) where w[i] is not 0.
void mglAccumulateWeightedTransform(const MGLMatrix3x4 &m, MGLVector4 *destination,
                                    const MGLVector4 *source, const float *weights,
                                    uint32_t count, const float t[3]);
// The 3n indices of a strip's n triangles, one winding for all; the array grows to 3n.
std::vector<uint32_t> &mglMakeStripTriangleIndices(std::vector<uint32_t> &indices, uint32_t n);

// Unit vertex normals (the average of unit face normals). Triangles naming a vertex at or
// past the vertex count are skipped.
void mglCalculateIndexedNormals(MGLNormalScratch &scratch, uint32_t triangleCount,
                                uint32_t vertexCount, const MGLVector4 *positions,
                                const uint32_t *indices);
void mglCalculateStripNormals(MGLNormalScratch &scratch, uint32_t triangleCount,
                              const MGLVector4 *positions);
// The face normal of triangle k on vertices 3k to 3k + 2; vertexCount must be at least 3t.
void mglCalculateFlatNormals(MGLNormalScratch &scratch, uint32_t triangleCount,
                             uint32_t vertexCount, const MGLVector4 *positions);

// Averaged tangent axes U and V per vertex; vertices no triangle uses get zero.
void mglCalculateIndexedTangents(MGLTangentScratch &scratch, uint32_t triangleCount,
                                 uint32_t vertexCount, const MGLVector4 *positions,
                                 const float *texCoords, const uint32_t *indices);
void mglCalculateStripTangents(MGLTangentScratch &scratch, uint32_t triangleCount,
                               const MGLVector4 *positions, const float *texCoords);

// The texture axes of a triangle: from two edges e1, e2 (3D) and their texture-coordinate
// deltas (du1, dv1), (du2, dv2), the vectors dP/du and dP/dv; both zero when the determinant
// du1 dv2 - dv1 du2 is at most 1e-8 in magnitude.
void mglCalculateTextureAxes(float axisU[3], float axisV[3], const float e1[3], const float e2[3], float du1,
                             float dv1, float du2, float dv2);

}  // namespace MovenaGL
