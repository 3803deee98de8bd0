// A collision set: a render buffer whose shapes, nested colliders and recorded meshes become
// collider objects in one bounding-sphere tree, queried through the collider interface. A
// current thickness, user data and class word are stamped on every object made while they
// hold; they are saved and restored with the transformation stack.
#pragma once

#include <cstdint>
#include <vector>

#include "common/movenagl/render/buffer/s3d_render_buffer.h"
#include "media/s_stack_buffer.h"
#include "scene3d/scene/collision/s3d_collider.h"
#include "scene3d/scene/collision/s3d_collision_array.h"
#include "scene3d/scene/collision/s3d_collision_object.h"
#include "scene3d/scene/collision/s3d_collision_user_objects.h"

namespace MovenaGL {

class S3DCollision : public S3DRenderBuffer, public S3DCollider {
  BSL_DECLARE_RUNTIME_CLASS(S3DCollision)

 public:
  using Node = S3DCollisionNode;
  using TriangleBlock = S3DCollisionTriangleBlock;
  using GroupSphereBlock = S3DCollisionGroupSphereBlock;
  using TriangleBox = S3DCollisionTriangleBox;
  struct SavedState {
    void *userData;
    float thickness;
    uint64_t classWord;
  };
  static constexpr uint64_t kInitialClassWord = 0x400000;
  static constexpr uint64_t kSceneClassMask = 0x3FFFFF;

  // Where a hit object sits in the queried set's space, and the outermost object of its chain.
  struct HitObjectFrame {
    float frame[12];  // rows of four, the fourth unused
    float translation[3];
    float spare;
    void *userData;
    uint64_t userValue;
    S3DCollisionObject *object;
  };

  S3DCollision() = default;
  ~S3DCollision() override = default;

  // Recording: every committed primitive list also becomes one collider object (points,
  // tubes or a triangle mesh). Another collision set given whole is nested once per instance;
  // any other render buffer is replayed primitive by primitive.
  int32_t AddIndexedPrimitiveList(S3DMaterial *material, uint32_t flags, int32_t type, uint64_t indexCount,
                                  uint64_t vertexCount, const float *positions, const float *normals,
                                  const float *texCoords, const uint32_t *colours, const uint32_t *indices) override;
  int32_t AddVertexBuffer(S3DMaterial *material, uint32_t flags, S3DVertexBufferInterface *buffer, int64_t firstMesh,
                          int64_t endMesh, uint64_t instanceCount, const float *instanceMatrices,
                          const Color3D *instanceColours) override;
  // Storage of the caller's own: one heap block of 48 bytes a vertex and an index array.
  int32_t AllocatePrimitiveBuffer(PrimitiveBuffer *out, int32_t type, uint64_t indexCount,
                                  uint64_t vertexCount) override;
  int32_t AddPrimitiveBuffer(S3DMaterial *material, uint32_t flags, int32_t type, const PrimitiveBuffer *storage,
                             uint64_t indexCount, uint64_t vertexCount) override;
  int32_t FreePrimitiveBuffer(const PrimitiveBuffer *storage) override;
  // Also rebuilds the triangle blocks of the mesh made from that primitive.
  int32_t UpdateIndexedPrimitiveList(int64_t mesh, uint32_t flags, uint64_t indexCount, uint64_t vertexCount,
                                     const float *positions, const float *normals, const float *texCoords,
                                     const uint32_t *colours, const uint32_t *indices) override;
  // A tube strip of the radius through the points; 1 for a radius not above 0.
  virtual int32_t AddSolidTubeList(const float points[][3], uint64_t count, float radius);

  // The state saved with the transformation stack.
  int32_t PushTransformation() override;
  // Restores the saved state even when no transformation is left to pop (then 1).
  int32_t PopTransformation() override;
  int32_t ResetTransformation() override;
  // Drops every object and node; thickness, class word, state stack and batch depth stay.
  int32_t ClearBuffer() override;
  void ReleaseAllDeviceResources() override {}

  // The queries.
  bool GetBoundingSphere(double centre[3], double &radius) override;
  bool IsHitSphere(const double point[3], Result &result, float radius) override;
  bool HitTestSphere(const double point[3], Result &result, float radius) override;
  bool HitTestSegment(const double start[3], const double end[3], Result &result, float radius) override;

  // Shapes and nested colliders: 0, or 1 for refused input (nothing is added).
  virtual int32_t AddSolidSphere(const float centre[3], uint64_t userValue, float radius);
  // The local box [-1, 1]^3 scaled by the half size and moved to the centre.
  virtual int32_t AddSolidCube(const float centre[3], const float halfSize[3], uint64_t userValue);
  // matrix: a row-major 4x4 (translation in elements 3, 7, 11, divided by element 15), or null
  // for the current transformation.
  int32_t AddColliderObject(S3DCollider *collider, const float matrix[16], uint64_t userValue);

  // Objects made between the first begin and the last end join the tree in one build.
  void BeginBatchBuild();
  void EndBatchBuild();

  // State (no lock: the owner does not build from two threads).
  float GetCurrentThickness() const { return thickness_; }
  void SetCurrentThickness(float thickness) { thickness_ = thickness; }
  void *GetMeshUserData() const { return userData_; }
  void AttachMeshUserData(void *userData) { userData_ = userData; }
  // User data that is an engine object: it is followed, so that GetLiveUserObject of a hit
  // made under it reads null once it died. Saved and restored with the state stack.
  void AttachMeshUserObject(SSystem::SObject *object) {
    S3DCollisionUserObjects::Follow(object);
    userData_ = object;
  }
  // The object behind user data attached with AttachMeshUserObject while it lives, else null
  // (plain addresses included), whichever set made the hit object. Hold SSystem::ReferenceLock
  // while using the answer.
  static SSystem::SObject *GetLiveUserObject(const void *userData) { return S3DCollisionUserObjects::FindLive(userData); }
  void SetSceneClassesMask(uint64_t classes) {
    classWord_ = (classWord_ & ~kSceneClassMask) | (classes & kSceneClassMask);
  }
  uint64_t GetSceneClassesMask() const { return classWord_ & kSceneClassMask; }
  void SetUserClassesMask(uint32_t classes) {
    classWord_ = (classWord_ & kSceneClassMask) | (uint64_t{classes} << 22);
  }
  uint32_t GetUserClassesMask() const { return static_cast<uint32_t>(classWord_ >> 22); }
  // All 42 user class bits above the scene classes; bits past 63 are lost.
  void SetUserClassesWord(uint64_t classes) { classWord_ = (classWord_ & kSceneClassMask) | (classes << 22); }
  uint64_t GetClassWord() const { return classWord_; }

  // For readers of the tree (queries, tests).
  const Node *GetRootNode() const { return root_; }
  uint64_t GetObjectCount() const { return objects_.count; }
  S3DCollisionObject *GetObjectAt(uint64_t index) const {
    return index < objects_.count ? objects_.items[index] : nullptr;
  }
  uint64_t GetIdCount() const { return idMap_.count; }
  // The index in the object list of the first object made under the id; -1 for none.
  int64_t GetObjectIndexOfId(uint64_t id) const {
    return id < idMap_.count ? static_cast<int64_t>(idMap_.items[id]) : -1;
  }

  // The frame that maps the object's local space to the space of the set queried first,
  // following the result's chain of nested colliders outwards; identity for a null object.
  static void GetHitObjectFrame(HitObjectFrame &out, const Result &result, const S3DCollisionObject *object);

  // Triangle tests four lanes at a time (where the processor has them) or one lane at a time;
  // both give the same answers. Process-wide, for every set.
  static void SetFourWideTriangleTests(bool enabled);
  static bool IsFourWideTriangleTests();

  // Nested colliders a query descends through at most, and nested queries one outermost
  // query makes at most (a nesting shared many times over multiplies).
  static constexpr int32_t kMaxNestedDepth = 256;
  static constexpr uint64_t kMaxNestedQueries = uint64_t{1} << 16;

  // Pieces of the queries (s3d_collision_sphere.cpp, s3d_collision_segment.cpp).
  static bool SegmentTouchesSphere(const float a[3], const float b[3], const float p[3], float r);
  // Writes point, normal, index and triangle block of the contact.
  static bool SphereSegmentContact(const float a[3], const float b[3], const float p[3], Result &result, float r);
  // The contact test of one object at a local point and radius.
  static bool SphereHitInObject(S3DCollisionObject *object, const float point[3], Result &result, uint64_t first,
                                float radius);
  // Carries a contact found in the object out to the set's space.
  static void ObjectContactToParent(Result &result, const S3DCollisionObject *object);
  // 0 no hit, 1 a hit recorded, 2 the filter stopped the object.
  static int32_t RaySphere(double length, S3DCollisionObject *object, const float start[3], const float direction[3],
                           const float centre[3], Result &result, float radius);
  static int32_t RayCapsule(double length, S3DCollisionObject *object, const float start[3],
                            const float direction[3], const float a[3], const float b[3], Result &result,
                            float radius);
  // The triangle lanes of a mesh (s3d_collision_lanes.cpp), answering as if the triangles
  // were tried in listed order. Contact: the first accepted triangle the sphere touches,
  // recorded. Segment: every accepted nearer crossing lowers the result's distance; true
  // when one was recorded.
  static bool SphereTouchesTriangles(S3DCollisionObject *object, const float point[3], Result &result, float radius);
  static bool SegmentCrossesTriangles(S3DCollisionObject *object, const float start[3], const float direction[3],
                                      float length, Result &result, float radius);

  // The tree (s3d_collision_tree.cpp).
  // Inserts a node, or the root of a built tree, and refits it and its ancestors.
  void AttachNodeTree(Node *node);
  // Pairs the nodes into one tree and answers its root; the array ends with 1 or 0 nodes.
  Node *BuildNodeTree(S3DCollisionArray<Node *> &pending);
  // The node's sphere from its object and children.
  static void RefitNode(Node *node);
  static void SortNodesByRadius(Node **nodes, uint64_t count);

  // Triangle meshes (s3d_collision_triangles.cpp): groups of 2^(level + 2) stored triangles
  // under spheres (the queries walk the box tree, which bounds tighter).
  static constexpr int64_t kSmallestGroupLevel = -2;
  static constexpr int64_t kLargestGroupLevel = 28;
  static int64_t GroupLevelOf(uint64_t triangleCount);
  static uint64_t GroupSphereBlockCount(int64_t level, uint64_t triangleCount);
  // Fills both arrays; vertices are rows of four floats, indices three per triangle, all in
  // range (the recorder checked them).
  static void BuildTriangleBlocks(GroupSphereBlock *spheres, TriangleBlock *blocks, int64_t level,
                                  uint64_t triangleCount, const float vertices[][4], const uint32_t indices[]);
  // The stored order of a mesh's triangles (s3d_collision_triangle_tree.cpp), Morton order
  // of their centres: order[p] is the listed index of the triangle stored at position p;
  // the index list is rewritten in that order. False when no memory can be had.
  static bool SortTrianglesSpatially(uint64_t triangleCount, const float vertices[][4], const uint32_t indices[],
                                     uint32_t order[], uint32_t sortedIndices[]);
  // The box tree over the blocks: runs of blocks in stored order cut in four down to leaves
  // of at most kBlocksPerLeaf blocks. The count is the nodes a mesh of that many triangles
  // needs; the build answers the nodes it made.
  static constexpr uint64_t kBlocksPerLeaf = 2;
  static uint64_t TriangleBoxCount(uint64_t triangleCount);
  static uint64_t BuildTriangleBoxes(TriangleBox *boxes, const TriangleBlock *blocks, uint64_t triangleCount);

 protected:
  bool CommitPrimitive(Primitive *record, const float *positions, const float *normals, const float *texCoords,
                       const uint32_t *colours) override;

  // A zeroed object of the kind with the current state, appended to the list; null when no
  // memory can be had.
  S3DCollisionObject *NewObject(uint32_t kind, uint64_t userValue);
  // The object's frame from the current transformation.
  void SetObjectTransform(S3DCollisionObject *object);
  // A node for the object, into the tree or, during a batch, the pending array.
  void LinkObject(S3DCollisionObject *object);
  Node *NewNode();
  void *AllocateScratch(uint64_t bytes);

 private:
  // Forgets the object appended last (made for input refused after all).
  void DropLastObject() { --objects_.count; }
  // Triangle data of a new mesh object from its record; false when it cannot be had.
  bool SetUpTriangleMesh(S3DCollisionObject *object, Primitive *record);
  // The mesh's blocks, group spheres and box tree from its vertices and index list.
  void StoreTriangles(S3DCollisionObject *object, uint64_t triangles, const float vertices[][4]);
  // The mesh object made from the record, or null.
  S3DCollisionObject *FindMeshOf(int64_t mesh, const Primitive *record) const;
  static bool FirstHitInNode(const Node *root, const double point[3], Result &result, float radius);
  static bool SphereHitInNode(const Node *root, const double point[3], Result &result, float radius);
  static bool SegmentHitInNode(const Node *root, const double start[3], const double end[3],
                               const double direction[3], Result &result, double length, double inverseLength,
                               float radius);

  Node *root_ = nullptr;
  S3DCollisionArray<S3DCollisionObject *> objects_;
  S3DCollisionArray<uint64_t> idMap_;
  S3DCollisionArray<uint32_t> scratchIndices_;
  // Triangle corners of a strip, grown to the longest strip recorded.
  std::vector<uint32_t> stripIndices_;
  // A mesh's index list in stored order, while its blocks are built.
  std::vector<uint32_t> sortedIndices_;
  S3DCollisionArray<Node *> pending_;
  int32_t batchDepth_ = 0;
  void *userData_ = nullptr;
  uint64_t classWord_ = kInitialClassWord;
  float thickness_ = 0.0f;
  S3DCollisionArray<SavedState> states_;
  // Objects and nodes; released at once by ClearBuffer.
  SSystem::SStackBuffer scratch_{16384};
};

}  // namespace MovenaGL
