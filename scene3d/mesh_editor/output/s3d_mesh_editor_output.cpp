// The editor's drawing: each selected patch built into quads, then handed to the vertex buffer
// of its layer as a grid mesh and a mesh of its free vertices and triangles.
#include <cstring>
#include <vector>

#include "common/movenagl/render/buffer/s3d_vertex_buffer_interface.h"
#include "common/movenagl/render/geometry/mgl_vertex_geometry.h"
#include "scene3d/mesh_editor/editor/s3d_mesh_editor.h"
#include "scene3d/mesh_editor/patch/s3d_mesh_editor_patch.h"
#include "scene3d/mesh_editor/patch/s3d_mesh_editor_patch_tessellation.h"

namespace MovenaGL {

namespace {

using Options = S3DMeshEditor::BuildOptions;
using Tessellation = S3DMeshEditor::PatchTessellation;

// These numbers are handed to AllocatePrimitiveBuffer and AddPrimitiveBuffer as the mesh's kind,
// so they must stay the values the vertex buffer takes. The code below also sizes its index lists
// by them.
constexpr int32_t kKindPoints = 0;
constexpr int32_t kKindLines = 2;
constexpr int32_t kKindTriangles = 4;

// Triangles are the answer unless kOtherPrimitives is set and the mode is points or lines; an
// unknown mode falls back to triangles too.
int32_t PrimitiveKind(const Options &options) {
  if ((options.flags & S3DMeshEditor::kOtherPrimitives) == 0) return kKindTriangles;
  if (options.primitiveMode == S3DMeshEditor::kPrimitivePoints) return kKindPoints;
  if (options.primitiveMode == S3DMeshEditor::kPrimitiveLines) return kKindLines;
  return kKindTriangles;
}

// The once-only flag counts for lines alone; with points or triangles it is ignored.
bool DrawsEachEdgeOnce(const Options &options) {
  return PrimitiveKind(options) == kKindLines && (options.flags & S3DMeshEditor::kEveryEdgeOnce) != 0;
}

// Writes the edge unless it was drawn already (in the once-only mode).
uint32_t WriteEdge(uint32_t *out, uint32_t a, uint32_t b, bool once, Tessellation &scratch) {
  // The edge is stored with its lower end first, so both directions compare equal: (5, 2) is kept
  // as {2, 5}, and a neighbour's (2, 5) then writes nothing. The result is the number of indices
  // written, which callers add to their write position.
  if (once) {
    const Tessellation::Edge edge{a < b ? a : b, a < b ? b : a};
    if (scratch.emittedEdges.Contains(edge)) return 0;
    scratch.emittedEdges.Add(edge);
    out[0] = edge.lower;
    out[1] = edge.higher;
    return 2;
  }
  out[0] = a;
  out[1] = b;
  return 2;
}

// The cast relies on both types being four floats in the same layout; a change to either one
// breaks every transform that reads the scratch arrays.
const MGLVector4 *AsVectors(const Tessellation::Vector4 *v) { return reinterpret_cast<const MGLVector4 *>(v); }

// kSelectAll overrides every patch flag. Otherwise kSelectFlagged takes just the patches with
// kBuildFlagged, without looking at kBuildExcluded, and its absence takes those not excluded.
// kSelectNotLeftOut then narrows either choice further.
bool PatchIsSelected(const S3DMeshEditor::Patch &patch, uint32_t selection) {
  if ((selection & S3DMeshEditor::kSelectAll) != 0) return true;
  const bool shown = (selection & S3DMeshEditor::kSelectFlagged) != 0
                         ? (patch.flags & S3DMeshEditor::Patch::kBuildFlagged) != 0
                         : (patch.flags & S3DMeshEditor::Patch::kBuildExcluded) == 0;
  if (!shown) return false;
  return (selection & S3DMeshEditor::kSelectNotLeftOut) == 0 || (patch.flags & S3DMeshEditor::Patch::kBuildLeftOut) == 0;
}

}  // namespace

// One scratch serves all patches: a builder fills it for the current patch, AddGridMesh and
// AddFreeMesh read it, and the next patch refills it. The weight channels are chosen once, before
// the loop. counts goes up once for each patch handed to a layer's buffer, whether it yields two
// meshes, one or none.
void S3DMeshEditor::BuildLayerMeshes(S3DVertexBufferInterface *const buffers[kLayerCount],
                                     S3DMaterial *const materials[kLayerCount], uint64_t counts[kLayerCount],
                                     const BuildOptions &options, uint32_t selection) {
  UpdateMesh(options);
  for (uint32_t k = 0; k < kLayerCount; ++k) counts[k] = 0;
  PatchTessellation scratch;
  // Maps with kBoneWeightMap get no channel, so a channel's position differs from its map number:
  // if map 0 is a bone map, channel 0 holds map 1. A failed Add ends the build with every count at
  // zero.
  for (uint32_t m = 0; m < weightMapInfos.count && m < GetWeightMapCount(); ++m) {
    if ((weightMapInfos.items[m]->flags & kBoneWeightMap) == 0 && scratch.channels.Add(m) < 0) return;
  }
  const MGLMatrix3x4 identity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
  const float translation[3] = {0, 0, 0};
  for (uint32_t i = 0; i < patches.count; ++i) {
    const Patch &patch = *patches.items[i];
    if (!PatchIsSelected(patch, selection)) continue;
    switch (options.flags & kEdgeMethodMask) {
      case kEdgeAllDivPoints:
      case kEdgeAllFlat: patch.BuildFlatQuads(scratch, options); break;
      case kEdgeAllSmooth: patch.BuildQuadIndices(scratch, options); break;
      default: patch.BuildSmoothMesh(scratch, options); break;
    }
    if (patch.layer >= kLayerCount || buffers[patch.layer] == nullptr) continue;
    S3DVertexBufferInterface &buffer = *buffers[patch.layer];
    // Edge numbers begin again with each patch, so edges left from the patch before would suppress
    // unrelated ones here.
    scratch.emittedEdges.Clear();
    AddGridMesh(buffer, materials[patch.layer], identity, translation, scratch, options);
    AddFreeMesh(buffer, materials[patch.layer], identity, translation, patch, scratch, options);
    ++counts[patch.layer];
  }
}

void S3DMeshEditor::AddGridMesh(S3DVertexBufferInterface &buffer, S3DMaterial *material, const MGLMatrix3x4 &matrix,
                                const float translation[3], PatchTessellation &scratch, const BuildOptions &options) {
  // The smaller of the claimed and the held index count is used, and division by four drops an
  // incomplete quad.
  const uint64_t quads = (scratch.indexCount < scratch.indices.count ? scratch.indexCount : scratch.indices.count) / 4;
  if (quads == 0) return;
  const uint64_t vertices = scratch.vertexCount;
  // A scratch whose arrays fall short of its counts is not drawn.
  if (vertices > scratch.positions.count || vertices > scratch.normals.count || vertices > scratch.texCoords.count ||
      vertices > scratch.colors.count) {
    return;
  }
  const int32_t kind = PrimitiveKind(options);
  // Six indices make two triangles, four name the corners as points, and eight are four edges of
  // two ends. This is an upper bound: two quads sharing an edge reserve 16 indices, but once-only
  // mode writes 14.
  const uint64_t perQuad = kind == kKindTriangles ? 6 : kind == kKindPoints ? 4 : 8;
  // The count is read before the mesh is added, because it serves below as the number under which
  // the weights are attached.
  const int64_t mesh = static_cast<int64_t>(buffer.GetMeshCount());
  PrimitiveBuffer out{};
  if (buffer.AllocatePrimitiveBuffer(&out, kind, quads * perQuad, vertices) != 0) return;
  const uint32_t n = static_cast<uint32_t>(vertices);
  // Normals are directions, so they take the matrix with a zero translation.
  const float zero[3] = {0, 0, 0};
  mglTransformVertexArray(matrix, reinterpret_cast<MGLVector4 *>(out.pvVertex), AsVectors(scratch.positions.items), n,
                          translation);
  mglTransformVertexArray(matrix, reinterpret_cast<MGLVector4 *>(out.pvNormal), AsVectors(scratch.normals.items), n, zero);
  if (n != 0) {
    std::memcpy(out.pvUVMap, scratch.texCoords.items, sizeof(Tessellation::TexCoord) * n);
    std::memcpy(out.pColor, scratch.colors.items, sizeof(Tessellation::ColorPair) * n);
  }
  const bool once = DrawsEachEdgeOnce(options);
  uint32_t *index = out.pIndexedList;
  uint64_t written = 0;
  for (uint64_t q = 0; q < quads; ++q) {
    const uint32_t *c = scratch.indices.items + q * 4;
    // A quad naming a vertex past the count is passed over without advancing the write position,
    // so the list stays dense.
    if (c[0] >= vertices || c[1] >= vertices || c[2] >= vertices || c[3] >= vertices) continue;
    uint32_t *at = index + written;
    if (kind == kKindTriangles) {
      // Corners come in row order, 0 and 1 on one line, 2 and 3 on the next, so the quad splits
      // along the diagonal 0-3. The line branch walks 0, 1, 3, 2 for the same reason: 1 to 2 would
      // cross the cell.
      const uint32_t six[6] = {c[0], c[2], c[3], c[0], c[3], c[1]};
      std::memcpy(at, six, sizeof six);
      written += 6;
    } else if (kind == kKindPoints) {
      std::memcpy(at, c, 4 * sizeof(uint32_t));
      written += 4;
    } else {
      written += WriteEdge(index + written, c[0], c[1], once, scratch);
      written += WriteEdge(index + written, c[1], c[3], once, scratch);
      written += WriteEdge(index + written, c[3], c[2], once, scratch);
      written += WriteEdge(index + written, c[2], c[0], once, scratch);
    }
  }
  buffer.AddPrimitiveBuffer(material, 0, kind, &out, written, vertices);
  // Dividing the held weights by the channel count avoids a product that could overflow; the zero
  // test must come first.
  if (scratch.channelCount != 0 && scratch.weights.count / scratch.channelCount >= vertices) {
    buffer.SetExtendVertexAttribute(mesh, scratch.channelCount, vertices, scratch.weights.items);
  }
}

void S3DMeshEditor::AddFreeMesh(S3DVertexBufferInterface &buffer, S3DMaterial *material, const MGLMatrix3x4 &matrix,
                                const float translation[3], const Patch &patch, PatchTessellation &scratch,
                                const BuildOptions &options) {
  const uint64_t triangles = patch.triangles.count / 3;
  if (triangles == 0) return;
  // GetGridSize gives UINT64_MAX when its product overflows, so the test below also turns away
  // such a grid before the subtraction.
  const uint64_t grid = patch.GetGridSize();
  const uint64_t vertexCount = patch.GetVertexCount();
  if (grid >= vertexCount || patch.normals.count < vertexCount || patch.texCoords.count < vertexCount ||
      patch.colors.count < vertexCount) {
    return;  // no free vertex for a triangle to use
  }
  const uint64_t freeCount = vertexCount - grid;
  const int32_t kind = PrimitiveKind(options);
  const int64_t mesh = static_cast<int64_t>(buffer.GetMeshCount());
  PrimitiveBuffer out{};
  // Lines need three edges of two ends for each triangle, the other kinds three indices. Skipped
  // triangles and repeated edges leave part of this unused.
  if (buffer.AllocatePrimitiveBuffer(&out, kind, triangles * (kind == kKindLines ? 6 : 3), freeCount) != 0) return;
  for (uint64_t k = 0; k < freeCount; ++k) {
    const Patch::Vector3 &p = patch.positions[static_cast<uint32_t>(grid + k)];
    const Patch::Vector3 &nv = patch.normals[static_cast<uint32_t>(grid + k)];
    float *position = out.pvVertex + k * 4;
    float *normal = out.pvNormal + k * 4;
    position[0] = p.x, position[1] = p.y, position[2] = p.z, position[3] = 0.0f;
    normal[0] = nv.x, normal[1] = nv.y, normal[2] = nv.z, normal[3] = 0.0f;
  }
  const uint32_t n = static_cast<uint32_t>(freeCount);
  const float zero[3] = {0, 0, 0};
  auto *positions = reinterpret_cast<MGLVector4 *>(out.pvVertex);
  auto *normals = reinterpret_cast<MGLVector4 *>(out.pvNormal);
  // Source and target are the same array: the loop above has already widened the points to four
  // floats in the output buffer.
  mglTransformVertexArray(matrix, positions, positions, n, translation);
  mglTransformVertexArray(matrix, normals, normals, n, zero);
  std::memcpy(out.pvUVMap, patch.texCoords.items + grid, sizeof(Patch::TexCoord) * freeCount);
  std::memcpy(out.pColor, patch.colors.items + grid, sizeof(Patch::ColorPair) * freeCount);

  // Edges of the free mesh are numbered by free vertex, the grid's by output vertex: the two
  // numberings name different edges, so the free mesh does not test the grid's.
  const bool once = DrawsEachEdgeOnce(options);
  if (once) scratch.emittedEdges.Clear();
  uint32_t *index = out.pIndexedList;
  uint64_t written = 0;
  for (uint64_t t = 0; t < triangles; ++t) {
    const uint32_t *v = patch.triangles.items + t * 3;
    // A triangle on a grid vertex has no place among the free vertices.
    if (v[0] < grid || v[1] < grid || v[2] < grid || v[0] >= vertexCount || v[1] >= vertexCount ||
        v[2] >= vertexCount) {
      continue;
    }
    // Indices are moved down to the free vertices: with a grid of 12, triangle 12, 13, 15 becomes
    // 0, 1, 3.
    const uint32_t t0 = static_cast<uint32_t>(v[0] - grid), t1 = static_cast<uint32_t>(v[1] - grid),
                   t2 = static_cast<uint32_t>(v[2] - grid);
    if (kind == kKindLines) {
      written += WriteEdge(index + written, t0, t1, once, scratch);
      written += WriteEdge(index + written, t1, t2, once, scratch);
      written += WriteEdge(index + written, t2, t0, once, scratch);
      continue;
    }
    // Faces of free triangles follow the grid's cells. A triangle with no stored byte counts as 0,
    // no face, and is left out here; 0xFF swaps the last two corners to reverse the winding.
    const uint64_t face = grid + t;
    const uint8_t faceMap = face < patch.faceMaps.count ? patch.faceMaps[static_cast<uint32_t>(face)] : 0;
    if (faceMap != 1 && faceMap != 0xFF) continue;
    index[written++] = t0;
    index[written++] = faceMap == 1 ? t1 : t2;
    index[written++] = faceMap == 1 ? t2 : t1;
  }
  // With nothing to draw, the allocated buffer is given back instead of added, and no weights are
  // attached because no mesh took the number read above.
  if (written == 0) {
    buffer.FreePrimitiveBuffer(&out);
    return;
  }
  buffer.AddPrimitiveBuffer(material, 0, kind, &out, written, freeCount);
  const uint64_t channels = scratch.channels.count;
  if (channels == 0) return;
  std::vector<float> values(freeCount * channels, 0.0f);
  for (uint64_t k = 0; k < freeCount; ++k) {
    for (uint64_t c = 0; c < channels; ++c) {
      const uint64_t map = scratch.channels[static_cast<uint32_t>(c)];
      // The patch keeps its weights map by map, the output vertex by vertex. With 20 vertices and
      // a grid of 12, map 2 at free vertex 3 is read from 2 x 20 + 12 + 3 = 55; as channel 1 of 2
      // it goes to 3 x 2 + 1 = 7. Values the patch does not hold stay zero.
      const uint64_t at = map * vertexCount + grid + k;
      if (map < patch.weightMapCount && at < patch.weightMaps.count) {
        values[k * channels + c] = patch.weightMaps[static_cast<uint32_t>(at)];
      }
    }
  }
  buffer.SetExtendVertexAttribute(mesh, channels, freeCount, values.data());
}

}  // namespace MovenaGL
