// The mesh buffer item: up to four mesh slots, each a vertex buffer, a material and the static
// mesh data of the scene file, into which its mesh controllers append generated geometry.
// "dynamic_mesh" says when the buffers are refilled: every frame, or only after a change.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "scene3d/composer/controller/s3d_controller.h"
#include "scene3d/composer/particles/s3d_particle_serializer.h"
#include "scene3d/composer/serializer/s3d_item_basic_serializer.h"
#include "scene3d/items/instancing/s3d_item_instancing_serializer.h"
#include "scene3d/items/meshes/data/s3d_mesh_data_block_list.h"
#include "system/object/s_smart_reference.h"
#include "system/string/s_string.h"
#include "system/thread/s_critical_section.h"

namespace MovenaGL {

class S3DCollision;
class S3DMaterial;
class S3DVertexBuffer;
class S3DVertexBufferInterface;

class S3DMeshBufferItemSerializer : public S3DSceneComposer::ItemBasicSerializer,
                                    public S3DParticleSerializer::RenderTarget,
                                    public S3DInstancingItemInterface {
  BSL_DECLARE_RUNTIME_CLASS(S3DMeshBufferItemSerializer)

 public:
  // What a mesh controller does for the item: append primitive lists to the slot buffers
  // (never clear them, keep pointers into them or draw), under the item's buffer lock.
  class MeshInterface {
   public:
    virtual void BuildMesh(S3DScene *scene, S3DSceneComposer::ItemCommonSerializer *item,
                           S3DVertexBufferInterface *const *buffers, uint32_t count) = 0;
    virtual void UpdateMesh(S3DScene *scene, S3DSceneComposer::ItemCommonSerializer *item,
                            S3DVertexBufferInterface *const *buffers, uint32_t count) = 0;

   protected:
    ~MeshInterface() = default;
  };

  class MeshController : public S3DSceneComposer::Controller, public MeshInterface {
   public:
    explicit MeshController(const wchar_t *tagName) : Controller(tagName) {}
    void UpdateMesh(S3DScene *, S3DSceneComposer::ItemCommonSerializer *, S3DVertexBufferInterface *const *,
                    uint32_t) override {}
  };

  enum Mode : int32_t { modeStatic = 0, modeUpdatable = 1, modeDynamic = 2 };
  enum Index : int64_t {
    indexDynamicMesh = 19,
    indexMaterialCount,
    indexMaterial,
    indexMeshData,
    indexMaterial1,
    indexMeshData1,
    indexMaterial2,
    indexMeshData2,
    indexMaterial3,
    indexMeshData3,
    indexEnableCollider,
    indexColliderClasses,
    indexCollisionAlpha,
    indexVisibleMask,
    indexColliderMask,
    indexEnableInstancing,
    indexInstancing,
    indexInstanceRotate,
    indexInstanceZoom,
    indexSortingMethod,
    indexCullingMethod,
    indexCullingNearZ,
    indexCullingFarZ,
    indexCullingOffset,
    indexCullingAngleGap,
  };
  static constexpr uint32_t kMaxSlots = 4;
  // Instances handed in during one frame at most (particles, bullets, other items).
  static constexpr uint64_t kMaxFrameInstances = uint64_t{1} << 20;

  static const S3DSceneComposer::ParameterDescriptorTable kMeshBufferTable;

  S3DMeshBufferItemSerializer();
  ~S3DMeshBufferItemSerializer() override;

  bool IsParameterActive(int64_t index) override;
  const wchar_t *GetParameterCategoryName(uint32_t category) override;
  S3DSceneComposer::Matrix3 GetMatrixValue(int64_t index) override;
  void SetMatrixValue(int64_t index, const S3DSceneComposer::Matrix3 &value) override;
  S3DSceneComposer::Vector3 GetVectorValue(int64_t index) override;
  double GetRealValue(int64_t index) override;
  int32_t GetIntegerValue(int64_t index) override;
  bool GetBooleanValue(int64_t index) override;
  const wchar_t *GetStringValue(int64_t index) override;
  uint32_t GetValue(void *buffer, uint32_t size, int64_t index) override;
  void SetVectorValue(int64_t index, const S3DSceneComposer::Vector3 &value) override;
  void SetRealValue(int64_t index, double value) override;
  void SetIntegerValue(int64_t index, int32_t value) override;
  void SetBooleanValue(int64_t index, bool value) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  uint32_t SetValue(int64_t index, const void *buffer, uint32_t size) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;
  void NotifyControllerAttached(S3DSceneComposer::Controller *controller, void *argument) override;
  void NotifyControllerDetached(S3DSceneComposer::Controller *controller, void *argument) override;
  void ApplySequencers(int32_t mode, double position) override;
  uint32_t CollectSequenceFlags(int32_t frame, uint32_t mask) override;
  const wchar_t *GetScriptClassName() const override { return L"RuxalTez4.SceneMeshBuffer"; }

  // The scene's collect pass before the render phases: "dynamic" reloads the static data every
  // frame; the other modes rebuild after a change.
  void PrepareInScene(S3DScene *scene) override;
  void OnRenderPhase(S3DScene *scene, int32_t phase) override;
  void OnCollectRenderResources(S3DRenderDevice *device, uint64_t flags) override;
  // Adds the collider of the slots in "collider_mask" to the scene's collision set.
  void OnPreRender(S3DScene *scene, S3DRenderBufferInterface *buffer) override;
  // Slots whose material carries a shading flag of drawFlags are left out of this draw.
  void OnDraw(S3DScene *scene, S3DRenderContextInterface *context, uint64_t drawFlags) override;

  void SetMaterialCount(int64_t n);
  uint32_t GetMaterialCount() const { return materialCount_; }
  int32_t GetMode() const { return mode_; }
  bool IsMeshChanged() const { return meshChanged_; }
  S3DVertexBuffer *GetSlotBuffer(uint32_t slot) const;
  S3DMeshDataBlockList *GetSlotMeshData(uint32_t slot) const;
  S3DVertexBufferInterface *GetItemVertexBuffer();
  SSystem::SCriticalSection &GetBufferLock() { return bufferLock_; }
  S3DCollision &GetCollider() { return *collision_; }
  // Counts the refills of the slot buffers; geometry built from outside goes in once a refill.
  uint64_t GetRefillCount() const { return refills_; }
  // The static instances of "instancing" and this frame's collected ones; under its lock.
  S3DItemInstancingSerializer *GetInstancingRecord() override { return &instancing_; }
  void AddTemporaryInstances(const S3DInstanceMatrix *matrices, const Color3D *colours, uint64_t count,
                             S3DSceneComposer::ItemSerializer *source) override;

  // Particles drawn as instances of the slot meshes, in the item's own space.
  bool GetAnimationDuration(double *seconds) override;
  int32_t GetAnimationFrameCount() override { return 1; }
  void GetInverseTransformation(double matrix[9], double translation[3]) override;
  // positions: 4 floats an entry; orientations: a direction and a roll in radians.
  void AddParticleSprites(uint64_t count, const float *positions, const int64_t *frames, const uint32_t *colours,
                          const float *sizes, const float *orientations, const float *aspects) override;
  bool IsInstanceTarget() override { return true; }
  // Each instance at the first position of its run, turned by its 3 x 4 matrix.
  void AddParticleInstances(uint64_t count, const float *positions, const S3DParticleSerializer::ParticleInstance *instances,
                            const int64_t *frames, const uint32_t *colours, const float *matrices) override;
  // The slot buffers as controllers see them (`materialCount` entries); under the buffer lock.
  S3DVertexBufferInterface *const *PrepareControllerBuffers();

 private:
  struct Slot {
    std::unique_ptr<S3DVertexBuffer> buffer;
    std::unique_ptr<S3DMeshDataBlockList> meshData;
    SSystem::SString materialID;
    // Resolved from the composer's library each frame; a script may remove it before the draw.
    SSystem::SSmartReference<S3DMaterial> material;
  };

  // The slot of a material or mesh-data index, or -1.
  static int32_t SlotOfMaterial(int64_t index);
  static int32_t SlotOfMeshData(int64_t index);
  void ResolveMaterials();
  // Reloads the static data when the mode or a change asks for it; answers whether it did.
  bool RefillStaticMeshes();
  void CallMeshControllers(bool build, S3DScene *scene);
  void MergeSlots();
  void RebuildCollider();
  // This frame's instances from the controllers, the collected list emptied first.
  void CollectFrameInstances();
  bool SortsOrCulls() const { return instancing_.sortingMode != 0 || instancing_.cullingMode != 0; }
  void DrawSlot(S3DRenderContextInterface *context, S3DMaterial *material, S3DVertexBuffer *buffer);
  // Appends to this frame's instances within kMaxFrameInstances; under both locks.
  void AppendFrameInstances(const S3DInstanceMatrix *matrices, const Color3D *colours, uint64_t count,
                            S3DSceneComposer::ItemSerializer *owner);
  std::vector<S3DInstanceMatrix> particleMatrices_;
  std::vector<Color3D> particleColours_;

  int32_t mode_ = modeDynamic;
  bool meshChanged_ = true;
  bool colliderEnabled_ = false;
  bool colliderChanged_ = true;
  bool instancingEnabled_ = false;
  uint32_t materialCount_ = 0;
  uint64_t refills_ = 0;
  int32_t colliderClasses_ = 1;
  int32_t collisionAlpha_ = 255;
  uint32_t visibleMask_ = 15;
  uint32_t colliderMask_ = 15;
  double cullingOffset_ = 0.0;
  double cullingAngleGap_ = 0.0;
  S3DItemInstancingSerializer instancing_;
  std::vector<Slot> slots_;
  // The material ids of the slots past the count: a slot brought back takes its id again.
  SSystem::SString parkedMaterialIds_[kMaxSlots];
  std::vector<S3DVertexBufferInterface *> controllerBuffers_;
  SSystem::SString modeText_;
  std::unique_ptr<S3DCollision> collision_;
  SSystem::SCriticalSection bufferLock_;
};

}  // namespace MovenaGL
