// A patch of the mesh editor: a grid of columns x lines vertices whose cells are quads,
// optionally closed into a ring either way, followed by free vertices and free triangles.
//
// Vertex v < columns x lines is line v / columns, column v % columns; the later ones are free.
// Face f < columns x lines is the cell whose first corner is vertex f, corners (l, c),
// (l, c + 1), (l + 1, c), (l + 1, c + 1) wrapping at the grid's ends; face columns x lines + t
// is free triangle t (`triangles` 3t .. 3t + 2). Per-vertex arrays all hold the vertex count,
// `weightMaps` map-major (map m at vertex v is element m x vertexCount + v), per-face arrays
// the face count. Degenerated-point sets, the vertex-to-set map and the marked edges are the
// seam-facing base's (`degenerateSet`, `degenerateMap`, `edges`).
#pragma once

#include <cstdint>

#include "base/bsl_object.h"
#include "scene3d/composer/mesh_lists/s3d_mesh_index_lists.h"
#include "scene3d/items/meshes/data/s3d_mesh_data_block_list.h"
#include "scene3d/mesh_editor/editor/s3d_mesh_editor.h"
#include "system/object/s_array.h"
#include "system/string/s_string.h"

namespace MovenaGL {

class S3DPrimitiveMerger;

class S3DMeshEditor::Patch : public BSLObject, public S3DMeshPatchBase {
  BSL_DECLARE_RUNTIME_CLASS(Patch)

 public:
  struct Vector3 {
    float x, y, z;
  };
  struct TexCoord {
    float u, v;
  };
  struct ColorPair {
    uint32_t first, second;  // four 8-bit channels each
  };

  enum : uint32_t {
    kLineRing = 1u << 0,    // the last line joins line 0
    kColumnRing = 1u << 1,  // the last column joins column 0
    kBuildExcluded = 1u << 2,
    kBuildFlagged = 1u << 3,
    kBuildLeftOut = 1u << 4,
    kFixedNormals = 1u << 16,
  };
  // A new vertex's colours.
  static constexpr ColorPair kNewVertexColors{0xFFFFFFFFu, 0x00000000u};

  Patch() = default;
  Patch(const Patch &) = delete;
  Patch &operator=(const Patch &) = delete;

  uint32_t GetVertexCount() const { return positions.count; }
  uint32_t GetFaceCount() const { return faceMaps.count; }
  // columns x lines, in 64 bits: a stored header may claim any size.
  uint64_t GetGridSize() const;

  // Makes this patch a copy of the source's name, grid, maps, layer, flags and every array
  // from the positions through the triangles; the seams and the data block stay this patch's.
  // The derived used-vertex data is left to be rebuilt. False when memory ran out.
  bool CopyFrom(const Patch &source);

  // Opens `count` new vertices at `index` (clamped to the vertex count) in every per-vertex
  // array and map, and renumbers every stored vertex index at or above it, this patch's seam
  // points included. False, nothing changed, when the new count does not fit in 32 bits.
  bool InsertVertices(uint64_t index, uint64_t count);
  // Removes vertices [first, first + count), clipped to the vertex count; edges, set members,
  // seam points and free triangles on them go (a triangle with its face), later ones move down.
  void RemoveVertices(uint64_t first, uint64_t count);
  // Opens `count` faces with face-map byte 1 at `index` (clamped); the triangles stay as they
  // are. False, nothing changed, when the new count does not fit in 32 bits.
  bool InsertFaces(uint64_t index, uint64_t count);
  // Removes faces [first, first + count), clipped; the triangles stay as they are.
  void RemoveFaces(uint64_t first, uint64_t count);

  // Binds the listed vertices into one new set (appended last) with `setFlags`, dissolving
  // every set that held one of them first; returns 1 + the new set's number. 0, nothing
  // changed, for fewer than two vertices, a vertex past the vertex count or one listed twice.
  uint32_t ShrinkPoints(uint32_t setFlags, const uint32_t *vertices, uint64_t count);
  // Dissolves the whole set holding `vertex`; later sets move down one number. A vertex in no
  // set changes nothing, not even the change flags.
  void UntiShrinkPoint(uint64_t vertex);
  // Appends {this, member} for every member of the set holding `vertex`, itself included, in
  // pool order; false when it is in no set or its set is empty.
  bool CollectDegeneratedPoints(uint64_t vertex, SSystem::SArray<PatchPoint> &points) const;

  // Grid edits by whole lines and columns. A new line or column at `index` (0 to the count) is
  // interpolated by t between its neighbours, wrapping at the grid's ends whatever the flags,
  // copies the face maps of a neighbouring line or column and joins the sets its neighbours
  // share. A removal drops the sets left with fewer than two members. An index out of range,
  // a grid too small to lose one, or a grid larger than the vertices leaves everything as it
  // was, the change flags included.
  void InsertLine(uint64_t index, float t);
  void InsertColumn(uint64_t index, float t);
  void RemoveLine(uint64_t index);
  void RemoveColumn(uint64_t index);
  // The vertex and face work of InsertColumn and RemoveColumn in one pass: a vertex and a cell
  // on every line opened at column `index` (as InsertVertices and InsertFaces open them) or
  // closed (as RemoveVertices and RemoveFaces close them), every stored index renumbered and
  // `columns` changed. False, nothing changed, when the arrays do not agree with the counts.
  bool OpenColumn(uint64_t index);
  bool CloseColumn(uint64_t index);
  // Exchanges two lines' vertices and cells, with every stored reference to them.
  void SwapLine(uint64_t a, uint64_t b);

  // Imports into a new patch (vertices and faces open at 0, triangles appended). A block of
  // kind 4 gives its name, vertices and whole triangles whose indices lie below its vertices;
  // normals are made unit, coincident vertices of like normals welded into sets. Attributes
  // the source does not hold for every vertex keep what inserting gave them.
  void LoadMeshDataBlock(const S3DMeshDataBlockList::Block &block);
  // A merged list of kind 4, with as many weights a vertex as the patch has maps.
  void LoadWorkBuffer(const S3DPrimitiveMerger &buffer);

  // The block as the stored form holds the patch: free triangles, then the grid cells with a
  // face, and the patch's sub-blocks. One-member sets are removed and the normals and used
  // vertices recomputed first.
  void WriteBlock(S3DMeshDataBlockList::Block &block);
  // This new patch becomes what a stored block holds, with `maps` weight maps whatever the
  // block names. Every count is checked against the bytes present; what does not fit is left
  // out (a grid larger than the vertices, runs that do not tile the pool, indices past the
  // vertices). False when the patch cannot hold `maps` maps.
  bool ReadBlock(const S3DMeshDataBlockList::Block &block, uint64_t maps);

  // Face normals (when the geometry changed) and vertex normals; nothing with fixed normals.
  void ComputeNormals();
  // The grid vertices that touch a face, when the face maps changed.
  void UpdateUsedVertices();

  // The drawable quads of the grid, after ComputeNormals and UpdateUsedVertices: the shared
  // used vertices; those indexed by quads; those split along creases and marked edges; or four
  // vertices of its own to each cell. Derived data that does not describe the grid gives none.
  void FillUsedVertices(PatchTessellation &output) const;
  void BuildQuadIndices(PatchTessellation &output, const BuildOptions &options) const;
  void BuildSmoothMesh(PatchTessellation &output, const BuildOptions &options) const;
  void BuildFlatQuads(PatchTessellation &output, const BuildOptions &options) const;

  S3DMeshSeamList *seamList = nullptr;       // the editor's; not owned
  S3DMeshDataBlockList::Block *dataBlock = nullptr;  // last written for this patch; not owned
  SSystem::SString name;
  uint64_t columns = 0;
  uint64_t lines = 0;
  uint64_t weightMapCount = 0;
  uint64_t layer = 0;  // 0 to 3; larger keeps the patch out of every layer
  uint8_t geometryChanged = 0;
  uint8_t faceMapsChanged = 0;
  uint8_t changed = 0;
  uint32_t flags = 0;
  SSystem::SArray<Vector3> positions;
  SSystem::SArray<Vector3> normals;
  SSystem::SArray<Vector3> faceNormals;
  SSystem::SArray<TexCoord> texCoords;
  SSystem::SArray<ColorPair> colors;
  SSystem::SArray<float> weightMaps;
  SSystem::SArray<uint8_t> faceMaps;     // 0 no face, 1 normal winding, 255 reversed
  SSystem::SArray<uint8_t> faceShifter;  // low two bits rotate a cell's corners
  SSystem::SArray<uint32_t> usedVertices;
  SSystem::SArray<uint32_t> usedVertexIndex;
  SSystem::SArray<uint8_t> usedVertexFaceSum;
  SSystem::SArray<uint32_t> triangles;

 private:
  void MarkChanged() { geometryChanged = faceMapsChanged = changed = 1; }
  // The grid's size when the vertices and faces hold it, else 0 with `valid` false.
  uint64_t CheckedGridSize(bool &valid) const;
  // Deletes every set of fewer than two members, renumbering the map.
  void DeleteSetsBelowTwoMembers();
  // The number of the set holding `vertex` (1 + its index), 0 for none or a stale number.
  uint32_t SetNumberOf(uint64_t vertex) const;
  // Vertex `target` becomes the blend of `from` and `to` by t (normal zero).
  void InterpolateVertex(uint64_t target, uint64_t from, uint64_t to, float t);
  // After a new line or column: its vertices join what their neighbours share.
  void JoinNewVertexSets(const uint64_t *newVertices, const uint64_t *previous, const uint64_t *next, uint64_t n);
  // Whether every per-vertex and per-face array holds exactly the counts, the maps included.
  bool ArraysAgree() const;
  // Whether the marked edges hold the pair, either way round.
  bool HasMarkedEdge(uint64_t first, uint64_t second) const;
  void WeldNewEnds(uint64_t previousFirst, uint64_t previousLast, uint64_t nextFirst, uint64_t nextLast,
                   uint64_t newFirst, uint64_t newLast);
};

}  // namespace MovenaGL
