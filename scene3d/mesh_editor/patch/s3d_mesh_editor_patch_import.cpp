// Plain triangle meshes taken into a patch without grid: every vertex free, every face a free
// triangle. The sources are stored blocks and merged buffers, so every count is checked
// against the values present.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "common/movenagl/render/buffer/s3d_primitive_merger.h"
#include "common/movenagl/render/buffer/s3d_vertex_buffer_interface.h"
#include "scene3d/mesh_editor/patch/s3d_mesh_editor_patch.h"

namespace MovenaGL {

namespace {

constexpr uint32_t kImportTriangleList = 4;
constexpr float kImportWeldDistance = 0.00001f;
constexpr float kImportWeldNormalDot = 0.999f;

// The whole triangles of `indices` (at most `triangleCount`) whose indices all lie below
// `vertexCount`; a triangle naming a vertex that is not there would outlive every check.
std::vector<uint32_t> ImportWholeTriangles(const uint32_t *indices, uint64_t indexCount, uint64_t triangleCount,
                                     uint64_t vertexCount) {
  std::vector<uint32_t> kept;
  const uint64_t present = std::min<uint64_t>(indexCount / 3, triangleCount);
  kept.reserve(static_cast<size_t>(present * 3));
  for (uint64_t t = 0; t < present; ++t) {
    const uint32_t *corner = indices + 3 * t;
    if (corner[0] < vertexCount && corner[1] < vertexCount && corner[2] < vertexCount) {
      kept.insert(kept.end(), corner, corner + 3);
    }
  }
  return kept;
}

struct ImportCellKey {
  int64_t x, y, z;
  bool operator==(const ImportCellKey &other) const { return x == other.x && y == other.y && z == other.z; }
};
struct ImportCellHash {
  size_t operator()(const ImportCellKey &k) const {
    // Unsigned: far cells overflow the product, which must wrap rather than be undefined.
    const auto x = static_cast<uint64_t>(k.x), y = static_cast<uint64_t>(k.y), z = static_cast<uint64_t>(k.z);
    return static_cast<size_t>((x * 73856093u) ^ (y * 19349663u) ^ (z * 83492791u));
  }
};

int64_t ImportCellOf(float value) {
  const double cell = std::floor(static_cast<double>(value) / kImportWeldDistance);
  constexpr double kLimit = 4.0e18;
  return static_cast<int64_t>(cell < -kLimit ? -kLimit : (cell > kLimit ? kLimit : cell));
}

// Vertex j in no set takes every later vertex near it with a like normal; a vertex taken from
// an earlier set dissolves that whole set, as joining points always does. Neighbours are
// looked up in cells of the weld distance, so a large block costs its size, not its square.
// Many vertices on one spot with scattered normals would still compare pair by pair: the
// comparisons have a budget in proportion to the vertices, past which nothing more is welded.
void ImportWeldCoincidentVertices(S3DMeshEditor::Patch &patch) {
  const uint32_t n = patch.GetVertexCount();
  std::unordered_map<ImportCellKey, std::vector<uint32_t>, ImportCellHash> cells;
  std::vector<bool> weldable(n, false);
  for (uint32_t v = 0; v < n; ++v) {
    const auto &p = patch.positions[v];
    const auto &q = patch.normals[v];
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) || !(q.x * q.x + q.y * q.y + q.z * q.z > 0.0f)) {
      continue;
    }
    weldable[v] = true;
    cells[ImportCellKey{ImportCellOf(p.x), ImportCellOf(p.y), ImportCellOf(p.z)}].push_back(v);
  }
  std::vector<int64_t> owner(n, -1);
  std::vector<std::vector<uint32_t>> sets;
  std::vector<bool> alive;
  std::vector<uint32_t> found;
  uint64_t budget = 64 * uint64_t{n} + (uint64_t{1} << 20);
  for (uint32_t j = 0; j < n && budget != 0; ++j) {
    if (!weldable[j] || owner[j] >= 0) continue;
    const auto &p = patch.positions[j];
    const auto &q = patch.normals[j];
    found.clear();
    const ImportCellKey home{ImportCellOf(p.x), ImportCellOf(p.y), ImportCellOf(p.z)};
    for (int64_t dx = -1; dx <= 1; ++dx) {
      for (int64_t dy = -1; dy <= 1; ++dy) {
        for (int64_t dz = -1; dz <= 1; ++dz) {
          auto cell = cells.find(ImportCellKey{home.x + dx, home.y + dy, home.z + dz});
          if (cell == cells.end()) continue;
          for (uint32_t k : cell->second) {
            if (k <= j) continue;
            if (budget == 0) break;
            --budget;
            const auto &pk = patch.positions[k];
            const auto &qk = patch.normals[k];
            const float ex = pk.x - p.x, ey = pk.y - p.y, ez = pk.z - p.z;
            if (std::sqrt(ex * ex + ey * ey + ez * ez) < kImportWeldDistance &&
                q.x * qk.x + q.y * qk.y + q.z * qk.z > kImportWeldNormalDot) {
              found.push_back(k);
            }
          }
        }
      }
    }
    if (found.empty() || budget == 0) continue;
    std::sort(found.begin(), found.end());
    for (uint32_t k : found) {
      if (owner[k] < 0) continue;
      const int64_t old = owner[k];
      alive[old] = false;
      for (uint32_t member : sets[old]) owner[member] = -1;
    }
    const int64_t set = static_cast<int64_t>(sets.size());
    sets.emplace_back();
    alive.push_back(true);
    sets.back().push_back(j);
    sets.back().insert(sets.back().end(), found.begin(), found.end());
    for (uint32_t member : sets.back()) owner[member] = set;
  }
  for (size_t s = 0; s < sets.size(); ++s) {
    if (!alive[s]) continue;
    const uint32_t number = patch.degenerateSet.AppendList(0, sets[s].data(), static_cast<uint32_t>(sets[s].size())) + 1;
    for (uint32_t member : sets[s]) patch.degenerateMap[member] = number;
  }
}
}  // namespace

void S3DMeshEditor::Patch::LoadMeshDataBlock(const S3DMeshDataBlockList::Block &block) {
  if (block.typePrimitive != kImportTriangleList) return;
  name = block.name;
  changed = 1;
  // The header's counts are only claims: what the arrays hold bounds them.
  const uint32_t n = std::min(block.countVertex, block.positions.GetCount());
  const uint64_t indexCount = std::min(block.countIndex, block.indices.GetCount());
  const std::vector<uint32_t> kept = ImportWholeTriangles(block.indices.Data(), indexCount, indexCount / 3, n);
  const uint32_t firstVertex = 0;
  if (!InsertVertices(firstVertex, n) || !InsertFaces(0, kept.size() / 3)) return;
  for (uint32_t v = 0; v < n; ++v) {
    const float *p = block.positions[v].v;
    positions[v] = Vector3{p[0], p[1], p[2]};
  }
  if (block.normals.GetCount() >= n) {
    for (uint32_t v = 0; v < n; ++v) {
      const float *q = block.normals[v].v;
      Vector3 normal{q[0], q[1], q[2]};
      const float length = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
      if (length > 0.0f) normal = Vector3{normal.x / length, normal.y / length, normal.z / length};
      normals[v] = normal;
    }
  }
  if (block.texCoords.GetCount() >= n) {
    for (uint32_t v = 0; v < n; ++v) texCoords[v] = TexCoord{block.texCoords[v].v[0], block.texCoords[v].v[1]};
  }
  if (block.colours.GetCount() >= n) {
    for (uint32_t v = 0; v < n; ++v) colors[v] = ColorPair{block.colours[v].v[0], block.colours[v].v[1]};
  }
  for (uint32_t i : kept) triangles.Add(i);
  ImportWeldCoincidentVertices(*this);
  geometryChanged = changed = 1;
}

void S3DMeshEditor::Patch::LoadWorkBuffer(const S3DPrimitiveMerger &buffer) {
  if (buffer.type != static_cast<int32_t>(kImportTriangleList)) return;
  // Each attribute is taken only when the buffer holds it for every vertex.
  const uint64_t n = std::min<uint64_t>(buffer.vertexCount, buffer.positions.size());
  if (!InsertVertices(0, n)) return;
  const uint32_t count = static_cast<uint32_t>(n);
  const bool hasNormals = buffer.normals.size() >= n;
  const bool hasTexCoords = buffer.texCoords.size() / 2 >= n;
  const bool hasColours = buffer.colours.size() / 2 >= n;
  const uint64_t width = buffer.extendWidth;
  const uint64_t maps = std::min<uint64_t>(width, weightMapCount);
  const bool hasWeights = width != 0 && buffer.extendData.size() / width >= n;
  for (uint32_t v = 0; v < count; ++v) {
    positions[v] = Vector3{buffer.positions[v].x, buffer.positions[v].y, buffer.positions[v].z};
    if (hasNormals) normals[v] = Vector3{buffer.normals[v].x, buffer.normals[v].y, buffer.normals[v].z};
    if (hasTexCoords) texCoords[v] = TexCoord{buffer.texCoords[2 * v], buffer.texCoords[2 * v + 1]};
    if (hasColours) colors[v] = ColorPair{buffer.colours[2 * v], buffer.colours[2 * v + 1]};
    if (hasWeights && weightMaps.count >= maps * count) {
      for (uint64_t m = 0; m < maps; ++m) weightMaps[static_cast<uint32_t>(m * count + v)] = buffer.extendData[v * width + m];
    }
  }
  geometryChanged = changed = 1;
  const uint64_t indexCount = std::min<uint64_t>(buffer.indexCount, buffer.indices.size());
  const std::vector<uint32_t> kept = ImportWholeTriangles(buffer.indices.data(), indexCount, indexCount / 3, count);
  if (!InsertFaces(0, kept.size() / 3)) return;
  triangles.Free();
  for (uint32_t i : kept) triangles.Add(i);
}

void S3DMeshEditor::LoadPatchFromVertexBuffer(Patch &patch, S3DVertexBufferInterface *buffer) {
  if (buffer == nullptr) return;
  // Totals first, refused past 32 bits: the buffer's own counts are what it claims.
  const uint64_t meshes = buffer->GetMeshCount();
  uint64_t vertices = 0;
  uint64_t indices = 0;
  for (uint64_t m = 0; m < meshes; ++m) {
    MeshInfo info{};
    if (buffer->GetMeshInfoAt(&info, static_cast<int64_t>(m), 0, 0, 0) != 0) continue;
    vertices += info.countVertex;
    if (info.typeMesh == static_cast<int32_t>(kImportTriangleList)) indices += 3 * uint64_t{info.countPrimitive};
    if (vertices > UINT32_MAX || indices > UINT32_MAX) return;
  }
  S3DMeshDataBlockList::Block block;
  block.typePrimitive = kImportTriangleList;
  block.countVertex = static_cast<uint32_t>(vertices);
  block.countIndex = static_cast<uint32_t>(indices);
  block.countPrimitive = block.countIndex / 3;
  block.positions.Resize(block.countVertex);
  block.normals.Resize(block.countVertex);
  block.texCoords.Resize(block.countVertex);
  block.colours.Resize(block.countVertex);
  block.indices.Resize(block.countIndex);
  uint32_t vertexAt = 0;
  uint32_t indexAt = 0;
  std::vector<uint32_t> otherIndices;
  for (uint64_t m = 0; m < meshes; ++m) {
    MeshInfo info{};
    if (buffer->GetMeshInfoAt(&info, static_cast<int64_t>(m), 0, 0, 0) != 0) continue;
    const uint32_t v = info.countVertex;
    const bool triangleList = info.typeMesh == static_cast<int32_t>(kImportTriangleList);
    const uint64_t count = triangleList ? 3 * uint64_t{info.countPrimitive} : 0;
    // The mesh may report other counts when asked again: never write past the totals.
    if (v == 0 || uint64_t{vertexAt} + v > block.countVertex || indexAt + count > block.countIndex) continue;
    otherIndices.assign(static_cast<size_t>(uint64_t{info.countPrimitive} * 4 + 4), 0u);
    MeshInfo data{};
    data.pvVertex = block.positions[vertexAt].v;
    data.pvNormal = block.normals[vertexAt].v;
    data.pvUVMap = block.texCoords[vertexAt].v;
    data.pColor = block.colours[vertexAt].v;
    data.pIndexedList = triangleList && count != 0 ? block.indices.Data() + indexAt : otherIndices.data();
    if (buffer->GetMeshInfoAt(&data, static_cast<int64_t>(m), v, 0, 0) != 0) continue;
    if (triangleList) {
      for (uint64_t i = 0; i < count; ++i) block.indices[static_cast<uint32_t>(indexAt + i)] += vertexAt;
      indexAt += static_cast<uint32_t>(count);
    }
    vertexAt += v;
  }
  patch.LoadMeshDataBlock(block);
}

}  // namespace MovenaGL
