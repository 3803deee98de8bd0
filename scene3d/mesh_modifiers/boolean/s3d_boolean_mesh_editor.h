// The Boolean (CSG) engine of the mesh modifiers. Two operands, each the triangle lists a mesh
// editor records per material slot, are crossed edge by edge against each other's collision
// set; every crossing leaves cut points on the faces of both sides and marks the edge's ends as
// inside or outside the other operand. Rebuilding a slot then keeps the faces of one side and
// splits the cut faces along their chains of cut points. The engine has no policy: its owner
// decides which operand keeps which side.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "base/bsl_object.h"
#include "common/movenagl/render/buffer/s3d_primitive_merger.h"
#include "media/s_stack_buffer.h"
#include "scene3d/mesh_editor/editor/s3d_mesh_editor.h"
#include "system/object/s_array.h"

namespace MovenaGL {

class S3DCollision;
class S3DMaterial;
class S3DRenderBuffer;

class S3DBooleanMeshEditor {
 public:
  struct CutPoint;
  class MeshWorkBuffer;
  struct Vec3 {
    double x, y, z;
  };

  struct EdgeRecord {
    uint64_t lower;
    uint64_t higher;
    int64_t faces[2];  // the second -1 while the edge has one face
  };

  struct SegmentHit {
    double distance;  // from the segment's start
    MeshWorkBuffer *buffer;
    uint64_t face;
    float point[3];
    float normal[3];
    float u, v;  // weights of the face's second and third corner
  };

  struct CutPoint {
    CutPoint *next;
    int64_t kind;  // 0-2: on that edge of its face (corner k to k + 1); -1 interior
    MeshWorkBuffer *partnerBuffer;
    int64_t partnerFace;  // the crossed face of an edge point; -1 for an interior point
    uint64_t piercingLower, piercingHigher;
    const int64_t *piercingFaces;  // the face pair of the piercing edge; interior points only
    float position[3];
    float u, v;
  };

  struct CutChain {
    CutChain *next;
    CutPoint *head;
    CutPoint *tail;
  };

  // One material slot of one operand.
  class MeshWorkBuffer : public BSLObject {
    BSL_DECLARE_RUNTIME_CLASS(MeshWorkBuffer)

   public:
    MeshWorkBuffer() = default;
    MeshWorkBuffer(const MeshWorkBuffer &) = delete;
    MeshWorkBuffer &operator=(const MeshWorkBuffer &) = delete;
    ~MeshWorkBuffer() override;

    uint64_t FaceCount() const { return merged.indexCount / 3; }

    S3DPrimitiveMerger merged;
    std::vector<EdgeRecord *> edges;  // by lower, then higher vertex
    std::vector<CutChain> chains;     // each face's first chain
    std::vector<int8_t> sides;        // 1 outside the other operand, -1 inside, 0 unknown
    uint64_t slot = 0;
  };

  // One operand: four work buffers per build and the collision their triangles are in.
  struct OperandSet {
    OperandSet() = default;
    OperandSet(const OperandSet &) = delete;
    OperandSet &operator=(const OperandSet &) = delete;
    ~OperandSet() { Release(); }
    void Release();
    // The box over the recorded triangles; false when there are none.
    bool GetBox(float minimum[3], float maximum[3]) const;

    std::vector<MeshWorkBuffer *> buffers;
    S3DCollision *collision = nullptr;
  };

  // Cut points one run may make in all; past it the run fails rather than take gigabytes.
  static constexpr uint64_t kMaxCutPoints = uint64_t{1} << 22;
  // Steps the chain searches of one run may take in all (a face crossed by many separate
  // chains would otherwise cost the square of their count).
  static constexpr uint64_t kMaxChainSteps = uint64_t{1} << 28;

  S3DBooleanMeshEditor() = default;
  S3DBooleanMeshEditor(const S3DBooleanMeshEditor &) = delete;
  S3DBooleanMeshEditor &operator=(const S3DBooleanMeshEditor &) = delete;
  ~S3DBooleanMeshEditor() = default;

  // Empties the pool and the budgets; every run starts with it.
  void BeginRun();
  // Whether the run went past a budget; its results are then not to be used.
  bool Failed() const { return failed_; }

  // Appends four work buffers (slots 0-3) made from the source's patches as `selection`
  // picks them (S3DMeshEditor::kSelectFlagged, kSelectNotLeftOut), records their triangles
  // into the set's collision and builds their edge tables. False, and the run failed, when a
  // slot's batches cannot all be merged or a position is not finite.
  bool BuildOperand(OperandSet &set, S3DMeshEditor &source, const S3DMeshEditor::BuildOptions &options,
                    uint32_t selection, S3DMaterial *const materials[S3DMeshEditor::kLayerCount]);
  // Crosses every edge of the edge set with the collision set: cut points on both sides,
  // side marks on the edge set. The box gives the tolerance and the probe length.
  void IntersectEdges(OperandSet &collisionSet, OperandSet &edgeSet, const float boxMinimum[3],
                      const float boxMaximum[3]);
  // Replaces the buffer's triangles by those on the kept side (1 outside, -1 inside, 0 all)
  // and the kept parts of its cut faces; with flip, every triangle reversed and every normal
  // negated.
  void RebuildFaces(MeshWorkBuffer &buffer, int32_t keepSign, bool flip, float tolerance);
  // One new patch per work buffer with triangles, named prefix + its slot, flagged
  // extraFlags | fixed normals, in `slot` (negative: the buffer's own). False when the mesh
  // refused one.
  static bool EmitPatches(S3DMeshEditor &target, const OperandSet &set, const wchar_t *prefix, uint32_t extraFlags,
                          int64_t slot);

  // Every batch recorded in the buffer appended to the merge, in order. False when one cannot
  // be merged (deformation data, no primitive, another material, type or layout): the slot
  // cannot be taken whole.
  static bool MergeRecordedBatches(S3DPrimitiveMerger &merged, S3DRenderBuffer &recorded);
  // A cut vertex's packed colour from its face's corners: each channel the sum of the corners'
  // channels by weights of 256ths, each sum capped at 255.
  static uint32_t BlendCutColour(uint32_t c0, uint32_t c1, uint32_t c2, float u, float v);

  // Pieces of the run, exposed for the tests of chain building.
  void IntersectEdge(S3DCollision &collision, MeshWorkBuffer &buffer, uint64_t start, uint64_t end,
                     const int64_t faces[2], float tolerance, const float boxMinimum[3], const float boxMaximum[3]);
  void AddEdgeCutPoint(MeshWorkBuffer &buffer, uint64_t face, int64_t edge, const float point[3],
                       MeshWorkBuffer *partnerBuffer, int64_t partnerFace);
  void AddPiercingCutPoint(MeshWorkBuffer &buffer, uint64_t face, const float point[3], float u, float v,
                           MeshWorkBuffer *piercingBuffer, uint64_t lower, uint64_t higher,
                           const int64_t *piercingFaces);
  void JoinCutChains(CutChain &first, float tolerance);

 private:
  struct FaceCorners {
    uint32_t c[3];
  };

  CutPoint *NewPoint();
  CutChain *NewChain();
  // Whether the step budget allows `steps` more; marks the run failed when it does not.
  bool Spend(uint64_t steps);
  void SplitFace(MeshWorkBuffer &buffer, CutChain &first, const FaceCorners &corners, int32_t keepSign, bool flip);
  // The closed loops left on a face of which nothing else is kept, each as its own polygon
  // facing the face's way.
  template <typename Emit>
  void EmitIslands(S3DPrimitiveMerger &merged, CutChain &first, const FaceCorners &corners, Emit &emitTriangles);
  // One new vertex per cut point from `first` up to `stop` (not included).
  void AddCutVertices(S3DPrimitiveMerger &merged, const FaceCorners &corners, const CutPoint *first,
                      const CutPoint *stop);
  // The polygon of polygonVertices_ as triangles in polygonTriangles_; false when it gave none.
  bool TriangulatePolygonVertices(const S3DPrimitiveMerger &merged);
  // Whether the triangles face the polygon's way, cover its area once and use every corner.
  bool TrianglesFollowPolygon(const S3DPrimitiveMerger &merged);
  // Ear clipping in the plane the polygon's area faces.
  void ClipEars(const S3DPrimitiveMerger &merged);
  // Twice the area of the polygon through the vertices, as a vector along its facing.
  static Vec3 AreaVector(const S3DPrimitiveMerger &merged, const uint32_t *vertices, uint64_t count);
  // Polygons up to this many corners are clipped again when the shared triangulator's answer
  // does not cover them.
  static constexpr uint64_t kMaxCheckedClipCorners = 1024;
  void FillFaceWeights(const S3DPrimitiveMerger &merged, const FaceCorners &corners);
  static bool SideProbe(S3DCollision &collision, const double a[3], float tolerance, double length, int8_t &side);

  SSystem::SStackBuffer pool_{4096};
  std::vector<SegmentHit> hits_;
  std::vector<uint32_t> savedIndices_;
  std::vector<uint32_t> polygonVertices_;
  SSystem::SArray<float> polygonPoints_;
  SSystem::SArray<uint32_t> polygonTriangles_;
  SSystem::SArray<uint32_t> triangulatorWork_;
  SSystem::SArray<float> holePoints_;
  SSystem::SArray<uint32_t> holeTriangles_;
  std::vector<float> faceWeights_;
  std::vector<std::array<double, 2>> clipPoints_;
  std::vector<uint32_t> clipNext_, clipPrevious_;
  std::vector<uint8_t> clipUsed_;
  uint64_t cutPoints_ = 0;
  uint64_t chainSteps_ = 0;
  bool failed_ = false;
};

}  // namespace MovenaGL
