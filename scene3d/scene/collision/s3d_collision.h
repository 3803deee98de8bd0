// A collision set: a render buffer whose shapes, nested colliders and recorded meshes become
// collider objects in one bounding-sphere tree, queried through the collider interface. A
// current thickness, user data and class word are stamped on every object made while they
// hold; they are saved and restored with the transformation stack.
#pragma once

#include <cstdint>

#include "common/movenagl/render/buffer/s3d_render_buffer.h"
#include "media/s_stack_buffer.h"
#include "scene3d/scene/collision/s3d_collider.h"
#include "scene3d/scene/collision/s3d_collision_array.h"
#include "scene3d/scene/collision/s3d_collision_object.h"

namespace MovenaGL {

class S3DCollision : public S3DRenderBuffer, public S3DCollider {
  BSL_DECLARE_RUNTIME_CLASS(S3DCollision)

 public:
  using Node = S3DCollisionNode;
  using TriangleBlock = S3DCollisionTriangleBlock;
  using GroupSphereBlock = S3DCollisionGroupSphereBlock;
  struct SavedState {
    void *userData;
    float thickness;
    uint64_t classWord;
  };
  static constexpr uint64_t kInitialClassWord = 0x400000;
  static constexpr uint64_t kSceneClassMask = 0x3FFFFF;

  S3DCollision() = default;
  ~S3DCollision() override = default;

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
  void SetSceneClassesMask(uint64_t classes) {
    classWord_ = (classWord_ & ~kSceneClassMask) | (classes & kSceneClassMask);
  }
  uint64_t GetSceneClassesMask() const { return classWord_ & kSceneClassMask; }
  void SetUserClassesMask(uint32_t classes) {
    classWord_ = (classWord_ & kSceneClassMask) | (uint64_t{classes} << 22);
  }
  uint32_t GetUserClassesMask() const { return static_cast<uint32_t>(classWord_ >> 22); }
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

  // The tree (s3d_collision_tree.cpp).
  // Inserts a node, or the root of a built tree, and refits it and its ancestors.
  void AttachNodeTree(Node *node);
  // Pairs the nodes into one tree and answers its root; the array ends with 1 or 0 nodes.
  Node *BuildNodeTree(S3DCollisionArray<Node *> &pending);
  // The node's sphere from its object and children.
  static void RefitNode(Node *node);
  static void SortNodesByRadius(Node **nodes, uint64_t count);

  // Triangle meshes (s3d_collision_triangles.cpp): groups of 2^(level + 2) triangles.
  static constexpr int64_t kSmallestGroupLevel = -2;
  static constexpr int64_t kLargestGroupLevel = 28;
  static int64_t GroupLevelOf(uint64_t triangleCount);
  static uint64_t GroupSphereBlockCount(int64_t level, uint64_t triangleCount);
  // Fills both arrays; vertices are rows of four floats, indices three per triangle, all in
  // range (the recorder checked them).
  static void BuildTriangleBlocks(GroupSphereBlock *spheres, TriangleBlock *blocks, int64_t level,
                                  uint64_t triangleCount, const float vertices[][4], const uint32_t indices[]);

 protected:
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

  Node *root_ = nullptr;
  S3DCollisionArray<S3DCollisionObject *> objects_;
  S3DCollisionArray<uint64_t> idMap_;
  S3DCollisionArray<uint32_t> scratchIndices_;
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
