#include "scene3d/mesh_editor/patch/s3d_mesh_editor_patch.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DMeshEditor::Patch, "MovenaGL::S3DMeshEditor::Patch", BSLObject)

namespace {

// Empty source: storage freed. Otherwise the target's block is kept when it is at least the
// source's capacity, else taken to exactly that capacity.
template <class T>
bool CopyPatchArray(SSystem::SArray<T> &target, const SSystem::SArray<T> &source) {
  if (source.count == 0) {
    target.Free();
    return true;
  }
  if (target.capacity < source.capacity) {
    target.count = 0;
    if (!target.ReallocateExactly(source.capacity)) return false;
  }
  std::memcpy(static_cast<void *>(target.items), source.items, sizeof(T) * source.count);
  target.count = source.count;
  return true;
}

// Removes [first, first + n) clipped to the array's own count.
template <class T>
void RemovePatchRange(SSystem::SArray<T> &array, uint64_t first, uint64_t n) {
  if (first >= array.count) return;
  array.RemoveBetween(static_cast<uint32_t>(first), static_cast<uint32_t>(std::min<uint64_t>(n, array.count - first)));
}

template <class T>
void RemovePatchRange(S3DMeshArray<T> &array, uint64_t first, uint64_t n) {
  if (first >= array.GetCount()) return;
  array.Erase(static_cast<uint32_t>(first), static_cast<uint32_t>(std::min<uint64_t>(n, array.GetCount() - first)));
}

// The per-face array with the faces of the dropped triangles taken out. The triangles' faces
// are the last `triangleCount` of the array: a column removal takes out cells line by line, so
// while it runs the grid's cells number fewer than columns x lines.
template <class T>
void DropPatchTriangleFaces(SSystem::SArray<T> &array, uint64_t gridSize, uint64_t triangleCount,
                            const std::vector<bool> &dropped) {
  const uint64_t base = array.count >= triangleCount ? array.count - triangleCount : gridSize;
  if (array.count <= base) return;
  uint32_t write = static_cast<uint32_t>(base);
  for (uint32_t read = write; read < array.count; ++read) {
    const uint64_t t = read - base;
    if (t < dropped.size() && dropped[t]) continue;
    array.items[write++] = array.items[read];
  }
  array.count = write;
}

}  // namespace

uint64_t S3DMeshEditor::Patch::GetGridSize() const {
  // Both sides in 64 bits; a product past 64 bits is larger than any vertex count.
  if (columns != 0 && lines > UINT64_MAX / columns) return UINT64_MAX;
  return columns * lines;
}

bool S3DMeshEditor::Patch::CopyFrom(const Patch &source) {
  if (this == &source) return true;
  name = source.name;
  columns = source.columns;
  lines = source.lines;
  weightMapCount = source.weightMapCount;
  layer = source.layer;
  flags = source.flags;
  const bool copied = CopyPatchArray(positions, source.positions) && CopyPatchArray(normals, source.normals) &&
                      CopyPatchArray(faceNormals, source.faceNormals) && CopyPatchArray(texCoords, source.texCoords) &&
                      CopyPatchArray(colors, source.colors) && CopyPatchArray(weightMaps, source.weightMaps) &&
                      CopyPatchArray(faceMaps, source.faceMaps) && CopyPatchArray(faceShifter, source.faceShifter) &&
                      CopyPatchArray(triangles, source.triangles);
  edges.AssignFrom(source.edges);
  degenerateMap.AssignFrom(source.degenerateMap);
  degenerateSet.Assign(source.degenerateSet);
  MarkChanged();
  return copied;
}

bool S3DMeshEditor::Patch::InsertVertices(uint64_t index, uint64_t count) {
  MarkChanged();
  const uint64_t before = GetVertexCount();
  const uint64_t after = before + count;
  if (count == 0) return true;
  if (count > UINT32_MAX || after > UINT32_MAX) return false;
  if (weightMapCount != 0 && after > UINT32_MAX / weightMapCount) return false;
  // A stored map count that the values present do not bear out would make up maps never stored.
  if (weightMaps.count != weightMapCount * before) return false;
  // Room everywhere first, so that a refusal leaves every array as it was.
  const uint64_t mapValues = weightMaps.count + weightMapCount * count;
  if (mapValues > UINT32_MAX) return false;
  if (!positions.Reserve(after) || !normals.Reserve(after) || !texCoords.Reserve(after) ||
      !colors.Reserve(after) || !weightMaps.Reserve(mapValues)) {
    return false;
  }
  const uint32_t at = static_cast<uint32_t>(std::min(index, before));
  const uint32_t n = static_cast<uint32_t>(count);
  positions.InsertZeroed(at, n);
  normals.InsertZeroed(at, n);
  texCoords.InsertZeroed(at, n);
  colors.InsertZeroed(at, n);
  for (uint32_t v = 0; v < n; ++v) colors[std::min(at, colors.count - n) + v] = kNewVertexColors;

  // The vertex-to-set map opens its own gap, clamped by its own count.
  const uint32_t mapAt = std::min(at, degenerateMap.GetCount());
  const uint32_t mapCount = degenerateMap.GetCount();
  degenerateMap.Resize(mapCount + n);
  std::memmove(degenerateMap.Data() + mapAt + n, degenerateMap.Data() + mapAt, sizeof(uint32_t) * (mapCount - mapAt));
  std::memset(degenerateMap.Data() + mapAt, 0, sizeof(uint32_t) * n);

  // Map m moves to m x after; opening map 0 first leaves the later maps' old values whole.
  for (uint64_t m = 0; m < weightMapCount; ++m) weightMaps.InsertZeroed(m * after + at, n);

  for (uint32_t i = 0; i < edges.GetCount(); ++i) {
    if (edges[i].first >= at) edges[i].first += n;
    if (edges[i].second >= at) edges[i].second += n;
  }
  degenerateSet.ShiftIndices(at, n);
  for (uint32_t i = 0; i < triangles.count; ++i) {
    if (triangles[i] >= at) triangles[i] += n;
  }
  if (seamList != nullptr) {
    const S3DMeshPatchBase *self = this;
    for (uint32_t s = 0; s < seamList->GetLength(); ++s) {
      S3DMeshSeam *seam = seamList->GetSeam(s);
      if (seam == nullptr) continue;
      for (uint32_t p = 0; p < seam->points.GetCount(); ++p) {
        if (seam->points[p].patch == self && seam->points[p].vertex >= at) seam->points[p].vertex += n;
      }
    }
  }
  return true;
}

void S3DMeshEditor::Patch::RemoveVertices(uint64_t first, uint64_t count) {
  MarkChanged();
  const uint64_t before = GetVertexCount();
  if (first >= before || count == 0) return;
  const uint64_t a = first;
  const uint64_t n = std::min(count, before - first);
  const uint64_t d = a + n;

  RemovePatchRange(positions, a, n);
  RemovePatchRange(normals, a, n);
  RemovePatchRange(texCoords, a, n);
  RemovePatchRange(colors, a, n);
  RemovePatchRange(degenerateMap, a, n);
  // Last map first, so the starts m x before stay right while removing. Only maps that start
  // inside the values: a stored map count may be far larger than what is there.
  const uint64_t presentMaps = std::min<uint64_t>(weightMapCount, (uint64_t{weightMaps.count} + before - 1) / before);
  for (uint64_t m = presentMaps; m-- > 0;) RemovePatchRange(weightMaps, m * before + a, n);

  uint32_t kept = 0;
  for (uint32_t i = 0; i < edges.GetCount(); ++i) {
    S3DMeshEdgeEntry edge = edges[i];
    if ((edge.first >= a && edge.first < d) || (edge.second >= a && edge.second < d)) continue;
    if (edge.first >= d) edge.first -= n;
    if (edge.second >= d) edge.second -= n;
    edges[kept++] = edge;
  }
  edges.Resize(kept);

  degenerateSet.RemoveIndexRange(a, static_cast<uint32_t>(n));

  if (seamList != nullptr) {
    for (uint32_t s = 0; s < seamList->GetLength(); ++s) {
      if (S3DMeshSeam *seam = seamList->GetSeam(s)) seam->RemoveVertexRange(this, a, static_cast<uint32_t>(n));
    }
  }

  const uint32_t triangleCount = triangles.count / 3;
  if (triangleCount == 0) return;
  std::vector<bool> dropped(triangleCount, false);
  bool anyDropped = false;
  uint32_t write = 0;
  for (uint32_t t = 0; t < triangleCount; ++t) {
    const uint32_t *corner = triangles.items + 3 * t;
    bool onRemoved = false;
    for (int k = 0; k < 3; ++k) onRemoved = onRemoved || (corner[k] >= a && corner[k] < d);
    if (onRemoved) {
      dropped[t] = anyDropped = true;
      continue;
    }
    for (int k = 0; k < 3; ++k) {
      triangles.items[write++] = corner[k] >= d ? static_cast<uint32_t>(corner[k] - n) : corner[k];
    }
  }
  // Indices past the last whole triangle are kept behind the triangles, unchanged.
  for (uint32_t i = 3 * triangleCount; i < triangles.count; ++i) triangles.items[write++] = triangles.items[i];
  triangles.count = write;
  if (!anyDropped) return;
  const uint64_t grid = GetGridSize();
  DropPatchTriangleFaces(faceNormals, grid, triangleCount, dropped);
  DropPatchTriangleFaces(faceMaps, grid, triangleCount, dropped);
  DropPatchTriangleFaces(faceShifter, grid, triangleCount, dropped);
}

bool S3DMeshEditor::Patch::InsertFaces(uint64_t index, uint64_t count) {
  MarkChanged();
  if (count == 0) return true;
  if (count > UINT32_MAX || faceNormals.count + count > UINT32_MAX || faceMaps.count + count > UINT32_MAX ||
      faceShifter.count + count > UINT32_MAX) {
    return false;
  }
  if (!faceNormals.Reserve(faceNormals.count + count) || !faceMaps.Reserve(faceMaps.count + count) ||
      !faceShifter.Reserve(faceShifter.count + count)) {
    return false;
  }
  const uint32_t mapAt = static_cast<uint32_t>(std::min<uint64_t>(index, faceMaps.count));
  faceNormals.InsertZeroed(index, count);
  faceMaps.InsertZeroed(index, count);
  faceShifter.InsertZeroed(index, count);
  std::memset(faceMaps.items + mapAt, 1, static_cast<size_t>(count));
  return true;
}

void S3DMeshEditor::Patch::RemoveFaces(uint64_t first, uint64_t count) {
  MarkChanged();
  RemovePatchRange(faceMaps, first, count);
  RemovePatchRange(faceNormals, first, count);
  RemovePatchRange(faceShifter, first, count);
}

}  // namespace MovenaGL
