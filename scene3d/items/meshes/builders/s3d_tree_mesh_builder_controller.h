// The tree builder: a trunk of tube segments bending a little at every joint, side branches
// splitting off and growing the same way, and clusters of small leaf models where a branch
// has become thinner than the leaf stem. Tubes go to the first slot of the mesh buffer, leaves
// to the second; the generator is seeded again at every build, so a seed always gives the
// same tree.
#pragma once

#include <cstdint>

#include "scene3d/items/meshes/buffer/s3d_mesh_buffer_item_serializer.h"

namespace MovenaGL {

class S3DTreeMeshBuilderController : public S3DMeshBufferItemSerializer::MeshController {
  BSL_DECLARE_RUNTIME_CLASS(S3DTreeMeshBuilderController)

 public:
  using Vector3 = S3DSceneComposer::Vector3;
  enum Index : int64_t {
    indexRandomSeed,
    indexNoBranchMesh,
    indexRootThickness,
    indexLeafThickness,
    indexSegLength,
    indexLeafWidth,
    indexLeafHeight,
    indexLeafSizeRandom,
    indexLeafBaseColor,
    indexTrunkVScale,
    indexTrunkShrink,
    indexBranchShrink,
    indexRootTrunkLength,
    indexTrunkDivCount,
    indexBranchCount,
    indexBranchRandom,
    indexTrunkAngle,
    indexBranchAngle,
    indexBranchAngleRandom,
    indexLeafShape,
    indexTopLeafShape,
    indexLeafSwell,
    indexTopLeafAngle,
    indexTipLeafCount,
    indexTopLeafCount,
    indexLeafHangAngle,
    indexLeafAngleRandom,
    indexLeafFaceAngle,
    indexCount
  };
  enum LeafShape : int32_t { leafPlane, leafPyramid, leafBothPyramid };
  // Segments of one build before growth ends in leaves.
  static constexpr uint64_t kMaxSegments = 100000;
  // Nested segments at most (the growth is recursive).
  static constexpr uint32_t kMaxDepth = 256;
  static constexpr int64_t kMaxBranches = 10;
  // Leaves of one cluster at most ("tip_leaf_count", "top_leaf_count").
  static constexpr int32_t kMaxClusterLeaves = 256;

  // The generator: 251 x + 9685387 on 32 bits, seeded from the scene's seed.
  struct Random {
    uint32_t state = 0;
    static Random Seeded(int32_t seed);
    uint32_t Next() { return state = state * 251u + 9685387u; }
    double Signed() { return static_cast<int32_t>(Next()) * (1.0 / 2147483648.0); }
    double Unsigned() { return (Next() >> 8) * (1.0 / 16777216.0); }
    uint64_t Below(uint64_t m);
  };

  S3DTreeMeshBuilderController();

  Vector3 GetVectorValue(int64_t index) override;
  double GetRealValue(int64_t index) override;
  int32_t GetIntegerValue(int64_t index) override;
  bool GetBooleanValue(int64_t index) override;
  const wchar_t *GetStringValue(int64_t index) override;
  void SetVectorValue(int64_t index, const Vector3 &value) override;
  void SetRealValue(int64_t index, double value) override;
  void SetIntegerValue(int64_t index, int32_t value) override;
  void SetBooleanValue(int64_t index, bool value) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;
  const wchar_t *GetParameterCategoryName(uint32_t category) override;

  void BuildMesh(S3DScene *scene, S3DSceneComposer::ItemCommonSerializer *item,
                 S3DVertexBufferInterface *const *buffers, uint32_t count) override;

 private:
  struct Frame;
  struct Growth;
  void Grow(Growth &g, const Frame &previous, const Frame &frame, const float base[3], uint32_t level, float v,
            float thickness, float length, uint64_t number, uint32_t depth);
  void AddTube(Growth &g, const Frame &previous, const Frame &frame, const float base[3], const float end[3], float v,
               float v2, float r, float r2);
  void AddLeafCluster(Growth &g, const Frame &frame, const float point[3], uint64_t count);
  void AddLeaf(Growth &g, const Frame &frame, const float point[3], int32_t shape);

  double reals_[indexCount] = {};
  int32_t integers_[indexCount] = {};
  bool noBranchMesh_ = false;
  uint32_t leafBaseColor_ = 0x808080;
  int32_t leafShape_ = leafPlane;
  int32_t topLeafShape_ = leafPlane;
};

}  // namespace MovenaGL
