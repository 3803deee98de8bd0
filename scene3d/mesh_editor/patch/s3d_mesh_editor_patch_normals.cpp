// The derived data of a patch: face and vertex normals, and the grid vertices a face uses.
#include <cmath>

#include "scene3d/mesh_editor/patch/s3d_mesh_editor_patch.h"

namespace MovenaGL {

namespace {

using Vector3 = S3DMeshEditor::Patch::Vector3;

Vector3 Sub(const Vector3 &a, const Vector3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vector3 Add(const Vector3 &a, const Vector3 &b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vector3 Cross(const Vector3 &a, const Vector3 &b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Length(const Vector3 &a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
// A zero vector comes back unchanged instead of being divided by zero, so collapsed edges and
// vertices without faces stay zero all the way through ComputeNormals.
Vector3 Unit(const Vector3 &a) {
  const float length = Length(a);
  return length > 0.0f ? Vector3{a.x / length, a.y / length, a.z / length} : a;
}

}  // namespace

// With kFixedNormals set, the stored normals stay untouched. Otherwise vertex normals are summed
// afresh on every call, replacing imported ones; only the face normals are kept between calls,
// until geometryChanged is set.
void S3DMeshEditor::Patch::ComputeNormals() {
  if ((flags & kFixedNormals) != 0) return;
  bool valid = false;
  const uint64_t grid = CheckedGridSize(valid);
  const uint32_t vertexCount = GetVertexCount();
  const uint32_t triangleCount = triangles.count / 3;
  if (geometryChanged != 0) {
    // Grid cells take the first slots and triangle t takes slot grid + t. A failed resize returns
    // with geometryChanged still set, so the next call tries again.
    if (faceNormals.count < grid + triangleCount && !faceNormals.SetLength(static_cast<uint32_t>(grid + triangleCount))) {
      return;
    }
    for (uint64_t l = 0; l < (valid ? lines : 0); ++l) {
      const uint64_t below = l + 1 == lines ? 0 : l + 1;
      for (uint64_t c = 0; c < columns; ++c) {
        const uint64_t right = c + 1 == columns ? 0 : c + 1;
        const Vector3 &p00 = positions[static_cast<uint32_t>(l * columns + c)];
        // Edges are made unit length first, so the cross products measure the angle between them
        // and the 0.0001 limit does not depend on the size of the cell.
        const Vector3 a = Unit(Sub(positions[static_cast<uint32_t>(l * columns + right)], p00));
        const Vector3 b = Unit(Sub(positions[static_cast<uint32_t>(below * columns + c)], p00));
        const Vector3 d = Unit(Sub(positions[static_cast<uint32_t>(below * columns + right)], p00));
        // The diagonal splits the cell into two halves. With right along +x and below along +y,
        // both products are (0, 0, -0.707) and the cell normal is (0, 0, -1). If one edge
        // collapses, the other half still gives a direction.
        const Vector3 s = Cross(d, a), r = Cross(b, d);
        faceNormals[static_cast<uint32_t>(l * columns + c)] =
            Length(s) > 0.0001f || Length(r) > 0.0001f ? Unit(Add(s, r)) : s;
      }
    }
    for (uint32_t t = 0; t < triangleCount; ++t) {
      const uint32_t *corner = triangles.items + 3 * t;
      if (corner[0] >= vertexCount || corner[1] >= vertexCount || corner[2] >= vertexCount) continue;
      const Vector3 &a = positions[corner[0]];
      const Vector3 n = Cross(Unit(Sub(positions[corner[1]], a)), Unit(Sub(positions[corner[2]], a)));
      faceNormals[static_cast<uint32_t>(grid + t)] = Length(n) > 0.0001f ? Unit(n) : n;
    }
    geometryChanged = 0;
  }

  for (uint32_t v = 0; v < normals.count; ++v) normals[v] = {0.0f, 0.0f, 0.0f};
  // The ring bits are used as numbers, which needs kLineRing to be 1 and kColumnRing to be 2. Four
  // lines give 3 rows of cells when open and 4 when closed.
  const uint64_t cellLines = lines == 0 ? 0 : lines - 1 + (flags & kLineRing);
  const uint64_t cellColumns = columns == 0 ? 0 : columns - 1 + ((flags & kColumnRing) >> 1);
  if (valid && grid > 0 && faceNormals.count >= grid && normals.count >= grid) {
    for (uint64_t l = 0; l < cellLines; ++l) {
      const uint64_t below = l + 1 == lines ? 0 : l + 1;
      for (uint64_t c = 0; c < cellColumns; ++c) {
        const uint64_t right = c + 1 == columns ? 0 : c + 1;
        const Vector3 n = faceNormals[static_cast<uint32_t>(l * columns + c)];
        for (const uint64_t v : {l * columns + c, l * columns + right, below * columns + c, below * columns + right}) {
          normals[static_cast<uint32_t>(v)] = Add(normals[static_cast<uint32_t>(v)], n);
        }
      }
    }
  }
  for (uint32_t t = 0; t < triangleCount; ++t) {
    const uint64_t face = grid + t;
    if (face >= faceNormals.count || face >= faceMaps.count) break;
    Vector3 n = faceNormals[static_cast<uint32_t>(face)];
    // Only the copy is turned round, so a changed face map takes effect here without the face
    // normals being computed again.
    if (faceMaps[static_cast<uint32_t>(face)] == 255) n = {-n.x, -n.y, -n.z};
    for (int k = 0; k < 3; ++k) {
      const uint32_t v = triangles[3 * t + k];
      if (v < normals.count) normals[v] = Add(normals[v], n);
    }
  }
  const auto &pool = degenerateSet.Pool();
  for (uint32_t s = 0; s < degenerateSet.GetListCount(); ++s) {
    const S3DMeshIndexListEntry &entry = degenerateSet.GetList(s);
    if ((entry.pointFlag & 1) != 0) continue;
    const uint64_t end = std::min<uint64_t>(uint64_t{entry.offset} + entry.length, pool.GetCount());
    Vector3 shared{0.0f, 0.0f, 0.0f};
    for (uint64_t k = entry.offset; k < end; ++k) {
      const uint32_t member = pool[static_cast<uint32_t>(k)];
      // Each member counts equally, however many faces it has: (0, 0, 3) and (2, 0, 0) add up to
      // (1, 0, 1). The sum must be complete before the second loop overwrites the members.
      if (member < normals.count) shared = Add(shared, Unit(normals[member]));
    }
    for (uint64_t k = entry.offset; k < end; ++k) {
      const uint32_t member = pool[static_cast<uint32_t>(k)];
      if (member < normals.count) normals[member] = shared;
    }
  }
  for (uint32_t v = 0; v < normals.count; ++v) normals[v] = Unit(normals[v]);
}

void S3DMeshEditor::Patch::UpdateUsedVertices() {
  if (faceMapsChanged == 0) return;
  bool valid = false;
  const uint64_t grid = CheckedGridSize(valid);
  if (grid == 0) {
    usedVertices.Free();
    usedVertexIndex.Free();
    usedVertexFaceSum.Free();
    faceMapsChanged = 0;
    return;
  }
  const uint32_t size = static_cast<uint32_t>(grid);
  if (!usedVertices.SetLength(size) || !usedVertexIndex.SetLength(size) || !usedVertexFaceSum.SetLength(size)) return;
  const bool lineRing = (flags & kLineRing) != 0, columnRing = (flags & kColumnRing) != 0;
  uint32_t used = 0;
  for (uint64_t i = 0; i < lines; ++i) {
    uint64_t above, below;
    if (i > 0) {
      above = i - 1;
      // The last line of an open grid has no cells below it, so the row above is named twice.
      below = i + 1 == lines && !lineRing ? i - 1 : i;
    } else {
      above = lineRing ? lines - 1 : 0;
      below = 0;
    }
    for (uint64_t k = 0; k < columns; ++k) {
      uint64_t left, right;
      if (k > 0) {
        left = k - 1;
        right = k + 1 == columns && !columnRing ? k - 1 : k;
      } else {
        right = 0;
        left = columnRing ? columns - 1 : 0;
      }
      const uint32_t vertex = static_cast<uint32_t>(i * columns + k);
      // Written for unused vertices too, where it is the slot of the next used one; only
      // usedVertices[usedVertexIndex[v]] == v shows that v is used.
      usedVertexIndex[vertex] = used;
      const uint8_t cells[4] = {faceMaps[static_cast<uint32_t>(below * columns + right)],
                                faceMaps[static_cast<uint32_t>(below * columns + left)],
                                faceMaps[static_cast<uint32_t>(above * columns + right)],
                                faceMaps[static_cast<uint32_t>(above * columns + left)]};
      // Tested with OR because the byte sum can wrap: 1 + 255 is stored as 0 although two cells
      // use the vertex. On open borders repeated cells are added repeatedly, so a corner counts
      // its one cell four times.
      if ((cells[0] | cells[1] | cells[2] | cells[3]) == 0) continue;
      usedVertexFaceSum[used] = static_cast<uint8_t>(cells[0] + cells[1] + cells[2] + cells[3]);
      usedVertices[used++] = vertex;
    }
  }
  // Only the two packed lists shrink; usedVertexIndex keeps one entry per grid vertex.
  usedVertices.count = usedVertexFaceSum.count = used;
  faceMapsChanged = 0;
}

}  // namespace MovenaGL
