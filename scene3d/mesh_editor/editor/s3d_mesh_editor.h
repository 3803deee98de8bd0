// The mesh editor: an ordered list of patches joined by seams, with the named weight maps every
// patch keeps values of. Points are joined inside a patch by its degenerated-point sets and
// across patches by seams; the update recomputes the patches and welds the seams.
#pragma once

#include <cstdint>

#include "base/bsl_object.h"
#include "scene3d/composer/mesh_lists/s3d_mesh_seams.h"
#include "scene3d/items/meshes/data/s3d_mesh_data_block_list.h"
#include "system/object/s_array.h"
#include "system/object/s_array_set.h"
#include "system/string/s_string.h"

namespace MovenaGL {

class S3DMaterial;
class S3DMeshEditorJoinBatch;
class S3DVertexBufferInterface;
struct MGLMatrix3x4;

class S3DMeshEditor : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(S3DMeshEditor)

 public:
  class Patch;
  struct VertexSample;
  struct PatchTessellation;
  struct SelectPoint;  // s3d_mesh_editor_selection.h
  struct PatchFace;
  // Scratch of SubdivideFrom: a source edge joined to other patches' edges, one of those edges,
  // and a new vertex lying on a joined edge.
  struct JoinedEdge;
  struct EdgePartner;
  struct EdgePoint;
  // A seam is a group of patch points that are one point of the surface.
  using PatchPoint = S3DMeshSeamPoint;
  using PatchSeam = S3DMeshSeam;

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
    kOtherPrimitives = 1u << 4,  // draw `primitiveMode` rather than triangles
    kEveryEdgeOnce = 1u << 5,    // line mode draws each edge once
  };
  enum : uint32_t { kPrimitivePoints = 0, kPrimitiveLines = 2 };
  // Selection flags of BuildLayerMeshes.
  enum : uint32_t {
    kSelectAll = 1u << 0,
    kSelectFlagged = 1u << 1,   // only patches with kBuildFlagged, else those without kBuildExcluded
    kSelectNotLeftOut = 1u << 2, // leaves out patches with kBuildLeftOut
  };
  static constexpr uint32_t kLayerCount = 4;

  // One weight map's record, stored byte for byte.
  struct WeightMapInfo {
    uint64_t flags = 0;  // bit 0: a bone weight map, normalised with the other bone maps
    uint64_t reserved = 0;
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  };
  static constexpr uint64_t kBoneWeightMap = 1;
  // A seam's flag bit 0 keeps it out of welding.
  static constexpr uint32_t kSeamNotWelded = 1;

  S3DMeshEditor() = default;
  S3DMeshEditor(const S3DMeshEditor &) = delete;
  S3DMeshEditor &operator=(const S3DMeshEditor &) = delete;
  ~S3DMeshEditor() override;

  // Deletes every patch, seam and weight map; clears the update mark.
  void Clear();
  // A deep copy of the other editor, its seams naming the new patches. False when memory ran
  // out copying a patch.
  bool CopyFrom(const S3DMeshEditor &other);

  uint32_t GetPatchCount() const { return patches.count; }
  Patch *GetPatch(uint64_t index) const { return index < patches.count ? patches.items[index] : nullptr; }
  // The patch of this editor that `patch` is, or null: points from outside name any address.
  Patch *FindPatch(const S3DMeshPatchBase *patch) const;
  uint64_t GetWeightMapCount() const { return weightMapNames.count; }

  // Takes the patch, brings its weight maps to the editor's count and inserts it at
  // min(index, count); returns that place. -1 when its maps cannot be held (the patch is
  // deleted) or it is in the list already (it stays where it is).
  int64_t InsertPatchAt(uint64_t index, Patch *patch);
  // Deletes the patch with every seam entry that names it; its seams stay, maybe empty.
  void RemovePatchAt(uint64_t index);
  void RemoveAllPatches();

  // When marked: every patch's normals and used vertices, then the seams welded.
  virtual void UpdateMesh(const BuildOptions &options);
  // A new map of zeros in every patch at min(index, count), named from 4-byte characters
  // (null-terminated). False, nothing changed, when a patch could not hold it.
  virtual bool InsertWeightMap(uint64_t index, const char32_t *name);
  // Removes the maps [index, index + count), clipped to those present.
  virtual void RemoveWeightMaps(uint64_t index, uint64_t count);
  // Exchanges two maps; an index past the count changes nothing and marks nothing.
  virtual void SwapWeightMaps(uint64_t a, uint64_t b);
  // Each vertex's bone weights scaled to sum 1 (all zero stays).
  void NormalizeWeights();
  // Each vertex keeps its four strongest bone weights, scaled to sum 1; the others become 0.
  void NormalizeStrongestWeights();

  // The first seam holding each point, and the point's set, take the flag word.
  void ChangeDegeneratedPointFlag(const PatchPoint *points, uint64_t count, uint32_t flag);
  // Appends the points joined to (patch, vertex): its seam's, each through its set, or else its
  // own set's. False when it is joined to nothing.
  bool CollectJoinedPoints(SSystem::SArray<PatchPoint> &points, const Patch *patch, uint64_t vertex) const;
  // Joins the points, and all joined to them, into one point: a set in each patch, a seam
  // across patches. Points of other editors or past their patch's vertices are left out.
  void ShrinkPoints(const SSystem::SArraySet<PatchPoint> &points, uint32_t flag);
  // Dissolves the point's set and deletes the first seam holding it.
  void UntiShrinkPoints(const PatchPoint &point);
  // Whether a seam has an entry standing for the point.
  bool IsHeldBySeam(const PatchPoint &point) const { return FirstSeamHolding(point) < seams.GetLength(); }

  // Each seam's points take their mean position; their normals the mean normal, with bit 2 of
  // `flags` only those within angle / 2 degrees of it.
  void WeldSeams(uint32_t flags, float angle);

  // Replaces everything with a finer copy of the source: each grid step of every patch split into
  // the options' divisions, straight or along the normals, sets and seams carried over onto the
  // new vertices; then updated with the options. The source is only read. Divisions are any
  // number a script passes: a patch that would pass 2^22 vertices, or take all new patches
  // together past `vertexBudget` vertices (or four times that in weight values), is copied.
  static constexpr uint64_t kSubdivideVertices = uint64_t{1} << 24;
  void SubdivideFrom(const S3DMeshEditor &source, const BuildOptions &options,
                     uint64_t vertexBudget = kSubdivideVertices);

  // Updates the editor, then adds each selected patch's grid mesh and free mesh to the buffer
  // of its layer with that layer's material, counting the patches drawn in `counts`.
  void BuildLayerMeshes(S3DVertexBufferInterface *const buffers[kLayerCount], S3DMaterial *const materials[kLayerCount],
                        uint64_t counts[kLayerCount], const BuildOptions &options, uint32_t selection);
  // The built quads of the scratch as one mesh.
  static void AddGridMesh(S3DVertexBufferInterface &buffer, S3DMaterial *material, const MGLMatrix3x4 &matrix,
                          const float translation[3], PatchTessellation &scratch, const BuildOptions &options);
  // The patch's free vertices and free triangles as one mesh; a triangle on a grid vertex or
  // past the vertices is left out.
  static void AddFreeMesh(S3DVertexBufferInterface &buffer, S3DMaterial *material, const MGLMatrix3x4 &matrix,
                          const float translation[3], const Patch &patch, PatchTessellation &scratch,
                          const BuildOptions &options);

  void MarkEdited() { updateMark = unsavedMark = 1; }

  // The stored form: one block a patch, in patch order (blocks linked to patches are reused,
  // the others made or deleted); the first also carries the weight maps and seams. An editor
  // without patches is one empty block with those. Clears the unsaved mark.
  void WriteMeshData(S3DMeshDataBlockList &list);
  // All meshes of the buffer into the new patch as one block: every vertex, the triangles of
  // its triangle lists with their indices raised by the vertices before them.
  static void LoadPatchFromVertexBuffer(Patch &patch, S3DVertexBufferInterface *buffer);
  // "mesh_info" and "seams_set" of the editor into the block.
  void WriteMeshInfo(S3DMeshDataBlockList::Block &block) const;
  // Replaces everything with what the list holds (tag 0x210, or 0x200 plain meshes; any other
  // tag leaves the editor empty). Whatever the bytes, the editor keeps its own rules.
  // `weightValues` bounds the weight-map values of all patches together (every patch gets the
  // editor's map count, so a long map list over many vertices would otherwise take gigabytes);
  // a patch past it is left out.
  static constexpr uint64_t kReadWeightValues = uint64_t{1} << 28;
  void ReadMeshData(S3DMeshDataBlockList &list, uint64_t weightValues = kReadWeightValues);

  SSystem::SObjectArray<Patch> patches;
  S3DMeshSeamList seams;  // every patch's seamList points here
  SSystem::SObjectArray<SSystem::SString> weightMapNames;
  SSystem::SObjectArray<WeightMapInfo> weightMapInfos;
  uint8_t updateMark = 0;   // normals, used vertices and welding are due
  uint8_t unsavedMark = 0;  // the stored blocks are stale

 private:
  friend class S3DMeshEditorJoinBatch;
  // The slot of the first seam holding the point, or the seam count.
  uint32_t FirstSeamHolding(const PatchPoint &point) const;
  void RemoveSeamAt(uint32_t slot);

  S3DMeshEditorJoinBatch *joinBatch_ = nullptr;  // not owned; set while one lives
};
static_assert(sizeof(S3DMeshEditor::WeightMapInfo) == 80);

// Selections of points are sets ordered by patch, then vertex.
inline bool operator<(const S3DMeshSeamPoint &a, const S3DMeshSeamPoint &b) {
  return a.patch != b.patch ? a.patch < b.patch : a.vertex < b.vertex;
}

}  // namespace MovenaGL
