/*
 * Applies an instance's row-major 3x4 matrix and colour to a patch in place: positions take the
 * full matrix, normals only its 3x3 part, and both colours of each vertex are scaled.
 */
#include "scene3d/mesh_editor/items/s3d_patch_instance_transform.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "scene3d/mesh_editor/patch/s3d_mesh_editor_patch.h"

namespace MovenaGL {

namespace {

uint32_t Byte(uint32_t word, int j) { return (word >> (8 * j)) & 0xFF; }

// The +1 lets a factor of 255 keep a byte unchanged, while 128 turns 200 into 200 * 129 / 256 =
// 100. Sums are capped at 255 so none carries into the next byte.
uint32_t Multiply(uint32_t c, uint32_t mul, uint32_t add, bool offsetAlpha) {
  uint32_t out = 0;
  for (int j = 0; j < 4; ++j) {
    uint32_t v = Byte(c, j) * (Byte(mul, j) + 1) / 256;
    if (j < 3 || offsetAlpha) v = std::min<uint32_t>(255, v + (add != 0 ? Byte(add, j) : 0));
    out |= v << (8 * j);
  }
  return out;
}

}  // namespace

void S3DApplyInstanceTransform(S3DMeshEditor::Patch &patch, const float matrix[12], const Color3D &colour) {
  const uint32_t vertices = patch.positions.count;
  // Short attribute arrays are completed with zeros first, so every vertex is transformed.
  if (patch.normals.count < vertices && !patch.normals.SetLength(vertices)) return;
  if (patch.colors.count < vertices && !patch.colors.SetLength(vertices)) return;
  const float *m = matrix;
  for (uint32_t i = 0; i < vertices; ++i) {
    S3DMeshEditor::Patch::Vector3 &p = patch.positions.items[i];
    // Copied first, since p.x is overwritten before the y and z rows need it.
    const float x = p.x, y = p.y, z = p.z;
    p.x = m[0] * x + m[1] * y + m[2] * z + m[3];
    p.y = m[4] * x + m[5] * y + m[6] * z + m[7];
    p.z = m[8] * x + m[9] * y + m[10] * z + m[11];

    S3DMeshEditor::Patch::Vector3 &n = patch.normals.items[i];
    float nx = m[0] * n.x + m[1] * n.y + m[2] * n.z;
    float ny = m[4] * n.x + m[5] * n.y + m[6] * n.z;
    float nz = m[8] * n.x + m[9] * n.y + m[10] * n.z;
    const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
    // A zero normal, such as one just filled in, stays zero instead of being divided by 0.
    if (length > 0) nx /= length, ny /= length, nz /= length;
    n = {nx, ny, nz};

    S3DMeshEditor::Patch::ColorPair &c = patch.colors.items[i];
    c.first = Multiply(c.first, colour.rgbMul, 0, false);
    // Only the second colour takes the offset, and its top byte is scaled but not offset.
    c.second = Multiply(c.second, colour.rgbMul, colour.rgbAdd, false);
  }
  patch.geometryChanged = 1;
  patch.changed = 1;
}

}  // namespace MovenaGL
