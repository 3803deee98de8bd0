// The "mesh_editor" item: owns an editable mesh with the settings that make it drawable
// (primitive kind, normal splitting, subdivision, four material slots, colliders, bone
// deformation, freezing), lets its mesh controllers rework the mesh on each rebuild, and
// draws the result once per instance. In scene files the mesh and the instances travel as
// base64 text parameters.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "scene3d/composer/particles/s3d_particle_serializer.h"
#include "scene3d/composer/serializer/s3d_item_basic_serializer.h"
#include "scene3d/items/instancing/s3d_item_instancing_serializer.h"
#include "scene3d/items/meshes/data/s3d_mesh_data_block_list.h"
#include "scene3d/mesh_editor/editor/s3d_mesh_controller.h"
#include "scene3d/mesh_editor/editor/s3d_mesh_editor.h"
#include "scene3d/mesh_editor/editor/s3d_mesh_editor_bridge.h"
#include "scene3d/mesh_editor/editor/s3d_mesh_editor_object.h"
#include "system/object/s_reference.h"
#include "system/object/s_smart_reference.h"
#include "system/string/s_string.h"
#include "system/thread/s_critical_section.h"

namespace MovenaGL {

class S3DCollision;
class S3DMaterial;
class S3DVertexBuffer;

class S3DMeshEditorSerializer : public S3DSceneComposer::ItemBasicSerializer,
                                public S3DMeshEditorBridge,
                                public S3DParticleSerializer::RenderTarget,
                                public S3DInstancingItemInterface {
  BSL_DECLARE_RUNTIME_CLASS(S3DMeshEditorSerializer)

 public:
  using ParameterDescriptorTable = S3DSceneComposer::ParameterDescriptorTable;
  using BuildOptions = S3DMeshEditor::BuildOptions;
  using MeshController = S3DMeshController;
  using Patch = S3DMeshEditor::Patch;
  using Matrix3 = S3DSceneComposer::Matrix3;
  using Vector3 = S3DSceneComposer::Vector3;
  using ItemBasicSerializer::GetGlobalTransformation;

  enum Index : int64_t {
    indexMeshEditor = 19,
    indexPrimitiveType,
    indexEdgeMethod,
    indexEdgeByAngle,
    indexEdgeAngle,
    indexDivAhead,
    indexDivMethod,
    indexDivHorz,
    indexDivVert,
    indexMaterial0,
    indexMaterial3 = indexMaterial0 + 3,
    indexEnableCollider,
    indexEnableColliderAll,
    indexColliderClasses,
    indexCollisionAlpha,
    indexColDivHorz,
    indexColDivVert,
    indexFreezeMesh,
    indexEnableBone,
    indexBoneRef,
    indexBoneAutoMap,
    indexBoneClearMap,
    indexBoneMatrixMap,
    indexBoneNormalizeWeight,
    indexBoneOptimizeWeight,
    indexInstancing,
    indexSortInstance,
    indexBakeInstanceToMesh,
    indexEnd
  };
  static constexpr uint32_t kSlots = S3DMeshEditor::kLayerCount;
  static constexpr int32_t kMaxDivision = 8;
  // Instances handed in by emitters and other items during one frame at most.
  static constexpr uint64_t kMaxFrameInstances = uint64_t{1} << 20;
  // Vertices baking instances into the mesh may add at most; past it the bake does nothing.
  static constexpr uint64_t kMaxBakedVertices = uint64_t{1} << 22;

  static const ParameterDescriptorTable kMeshEditorTable;

  S3DMeshEditorSerializer();
  ~S3DMeshEditorSerializer() override;

  // Parameters.
  double GetRealValue(int64_t index) override;
  void SetRealValue(int64_t index, double value) override;
  int32_t GetIntegerValue(int64_t index) override;
  void SetIntegerValue(int64_t index, int32_t value) override;
  bool GetBooleanValue(int64_t index) override;
  void SetBooleanValue(int64_t index, bool value) override;
  const wchar_t *GetStringValue(int64_t index) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;
  uint32_t GetValue(void *buffer, uint32_t size, int64_t index) override;
  uint32_t SetValue(int64_t index, const void *buffer, uint32_t size) override;
  const wchar_t *GetParameterCategoryName(uint32_t category) override;
  uint32_t CollectSequenceFlags(int32_t frame, uint32_t mask) override;
  void ExtendNotifyControllers(const wchar_t *text, void *x, void *y, void *z) override;

  // The bridge: the item's own mesh (never a copy), what it draws it with, and its frame.
  const S3DMeshEditor *GetMeshEditor() const override { return &mesh_; }
  S3DMeshEditor *GetMeshEditor() override { return &mesh_; }
  S3DMeshEditorObject &GetMeshObject() { return mesh_; }
  // Rebuilds the model the composition's scene shows; without a scene nothing happens.
  uint64_t RefreshOutput(uint64_t first, uint64_t second) override;
  S3DVertexBufferInterface *GetLayerVertexBuffer(uint64_t slot) override;
  // The default material, the library's or null; null past slot 3.
  S3DMaterial *GetMaterial(uint64_t slot) override { return slot < kSlots ? materials_[slot] : nullptr; }
  void GetEditTransformation(Matrix3 &matrix, Vector3 &translation) override;
  S3DSceneComposer::ItemSerializer *GetLinkOwner() override { return this; }
  bool IsLinkEnabled() override { return true; }

  S3DVertexBuffer *GetSlotBuffer(uint64_t slot) const;
  // Slot 0's collider object.
  S3DCollision *GetItemCollision() override { return colliders_[0].get(); }
  S3DCollision *GetLayerCollision(uint64_t slot) const;
  uint64_t GetRenderCount(uint32_t slot) const { return slot < kSlots ? renderCounts_[slot] : 0; }
  uint64_t GetColliderCount(uint32_t slot) const { return slot < kSlots ? colliderCounts_[slot] : 0; }
  const BuildOptions &GetBuildOptions() const { return mesh_.buildOptions; }
  bool IsCollisionDirty() const { return collisionDirty_; }
  bool IsRebuildRequested() const { return rebuildRequested_; }
  S3DSceneComposer::ItemSerializer *GetBoneItem() const;

  // The drawn geometry from the editable mesh (through the controllers, subdivision and bones),
  // when something changed; the editable mesh itself is never changed by it.
  void RebuildRenderMesh(S3DScene *scene);
  // The four collider meshes from the given mesh.
  void RebuildColliders(S3DMeshEditor &mesh);

  // Frame path.
  void ApplySequencers(int32_t mode, double position) override;
  void PrepareInScene(S3DScene *scene) override;
  void OnCollectRenderResources(S3DRenderDevice *device, uint64_t flags) override;
  void OnRenderPhase(S3DScene *scene, int32_t phase) override;
  // The collision pass: each collider mesh once per instance opaque enough.
  void OnPreRender(S3DScene *scene, S3DRenderBufferInterface *buffer) override;
  // Slots whose material carries a shading flag of drawFlags are left out of this draw.
  void OnDraw(S3DScene *scene, S3DRenderContextInterface *context, uint64_t drawFlags) override;

  // Instancing.
  S3DItemInstancingSerializer *GetInstancingRecord() override { return &instancing_; }
  void AddTemporaryInstances(const S3DInstanceMatrix *matrices, const Color3D *colours, uint64_t count,
                             S3DSceneComposer::ItemSerializer *source) override;

  // Particles drawn as instances of the mesh, in the item's own space.
  bool GetAnimationDuration(double *seconds) override;
  int32_t GetAnimationFrameCount() override { return 1; }
  void GetInverseTransformation(double matrix[9], double translation[3]) override;
  void AddParticleSprites(uint64_t count, const float *positions, const int64_t *frames, const uint32_t *colours,
                          const float *sizes, const float *orientations, const float *aspects) override;
  bool IsInstanceTarget() override { return true; }
  void AddParticleInstances(uint64_t count, const float *positions, const S3DParticleSerializer::ParticleInstance *instances,
                            const int64_t *frames, const uint32_t *colours, const float *matrices) override;

 private:
  void MarkMeshChanged() { mesh_.MarkEdited(); }
  static bool IsBakedMeshController(const S3DSceneComposer::Controller *controller);
  // Runs a mesh controller of the chain on the working mesh (made private first); false for
  // any other controller.
  bool ApplyMeshController(S3DSceneComposer::Controller *controller, S3DMeshEditor *&work,
                           std::unique_ptr<S3DMeshEditor> &own);
  void MakePrivate(S3DMeshEditor *&work, std::unique_ptr<S3DMeshEditor> &own);
  // Moves the vertices by the bones their bone weight maps name; false when no map applied.
  bool SkinByBones(S3DMeshEditor &work, S3DScene *scene);
  void ResolveMaterials();
  // The mesh from the stored blocks, read as the editor reads them.
  void LoadStoredMesh();
  bool LinkBone(const SSystem::SString &id);
  void DeleteBoneWeightMaps();
  void AutoMapBones();
  void MatchBoneMatrices();
  void BakeInstancesToMesh();
  void StartupCheck();
  // The options with subdivision counts below 1 dividing as 1.
  BuildOptions DivisionOptions(int32_t horizontal, int32_t vertical) const;
  bool SortsInstances() const { return instancing_.sortingMode != 0 || instancing_.cullingMode != 0; }
  void CollectFrameInstances();
  void AppendFrameInstances(const S3DInstanceMatrix *matrices, const Color3D *colours, uint64_t count,
                            S3DSceneComposer::ItemSerializer *owner);

  // Holds the build settings, the stored blocks and the selected weight map too.
  S3DMeshEditorObject mesh_;
  int32_t divHorz_ = 1;
  int32_t divVert_ = 1;

  S3DItemInstancingSerializer instancing_;

  // Resolved from the composer's library; a script may remove one while the item draws it.
  SSystem::SSmartReference<S3DMaterial> materials_[kSlots];
  SSystem::SString materialIDs_[kSlots];
  std::unique_ptr<S3DVertexBuffer> buffers_[kSlots];
  uint64_t renderCounts_[kSlots] = {};

  bool enableCollider_ = false;
  bool enableColliderAll_ = false;
  bool collisionDirty_ = false;
  int32_t colliderClasses_ = 1;
  int32_t collisionAlpha_ = 255;
  int32_t colDivHorz_ = 1;
  int32_t colDivVert_ = 1;
  std::unique_ptr<S3DCollision> colliders_[kSlots];
  uint64_t colliderCounts_[kSlots] = {};

  bool divAhead_ = false;
  bool freeze_ = false;
  bool frozenBuilt_ = false;
  bool rebuildRequested_ = false;
  bool enableBone_ = false;

  SSystem::SString boneRef_;
  SSystem::SSyncReference boneLink_;
  S3DSceneComposer::ItemSerializer *boneItem_ = nullptr;

  std::vector<S3DInstanceMatrix> particleMatrices_;
  std::vector<Color3D> particleColours_;
  SSystem::SCriticalSection itemLock_;
  SSystem::SString choiceText_;
};

}  // namespace MovenaGL
