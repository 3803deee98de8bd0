// The "dynamic_model" item of a composition: a private model buffer that refers to a shared
// model resource (its own bones, shared geometry, textures and poses), posed every frame by its
// own "pose", its pose controllers in order and its pose animators, with collision kept in step
// with the bones; it may hand its drawing to another item that draws it as an instance variant.
#pragma once

#include <cstdint>

#include "base/bsl_object.h"
#include "scene3d/composer/parameter/s3d_held_pose_value.h"
#include "scene3d/composer/serializer/s3d_item_common_serializer.h"
#include "scene3d/model/animator/s3d_dynamic_model_item.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "system/object/s_reference.h"
#include "system/string/s_string.h"

namespace MovenaGL {

class S3DDynamicModelSerializer : public S3DDynamicModelItem, public S3DSceneComposer::ItemCommonSerializer {
  BSL_DECLARE_RUNTIME_CLASS(S3DDynamicModelSerializer)

 public:
  using C = S3DSceneComposer;

  // What the item drives in its pose controllers.
  class PoseInterface : public BSLObject {
    BSL_DECLARE_RUNTIME_CLASS(PoseInterface)

   public:
    // Lays this controller's effect onto the model's bones for the current frame.
    virtual void ApplyPose(S3DDynamicModelSerializer *item, S3DModelBuffer *model) = 0;
    // The item's model changed; null when it was detached.
    virtual void OnModelAttached(S3DDynamicModelSerializer *item, S3DModelBuffer *model) = 0;
  };
  class PoseConntoller;
  class PoseTrack;
  class IKBoneTrack;

  enum ModelIndex : int64_t {
    indexModel = 19,
    indexCollision = 20,
    indexColliderFlag = 21,
    indexMarkerCollision = 22,
    indexDynamicCollision = 23,
    indexPose = 24,
    indexVariantTarget = 25,
    indexBorderSettings = 26,
    indexBorderColor = 27,
    indexBorderThicknessA = 28,
    indexBorderThicknessB = 29,
  };
  static constexpr int32_t kMarkerKindCount = 5;
  // The marker-kind names, index order; "nothing" stands for none.
  static const wchar_t *const kMarkerKindNames[kMarkerKindCount];

  static const C::ParameterDescriptorTable kDynamicModelTable;
  // The class whose items "vdraw_target" offers; the item class that draws variants sets it.
  static inline const BSLClassRecord *variantTargetClass = nullptr;

  S3DDynamicModelSerializer();
  // For derived items with tables of their own chained behind this one.
  S3DDynamicModelSerializer(const wchar_t *tagName, const C::ParameterDescriptorTable *table);
  ~S3DDynamicModelSerializer() override;

  // The shared model (null detaches); the assets' pose library, when given, joins the model's.
  void AttachModelRef(S3DModelBuffer *model, C::ResourceAssets *assets);
  void SetModelID(const wchar_t *id);
  void SetCollisionID(const wchar_t *id);
  void SetVariantDrawTarget(const wchar_t *id);
  // A model or collision model a script hands in (null detaches): the item holds it through
  // holder, the reference the script's own object is held by, so that it stays alive while
  // the item draws or collides with it, whoever lets go first.
  void AttachHeldModel(S3DModelBuffer *model, const SSystem::SSyncReference &holder);
  void AttachHeldCollisionModel(S3DVertexBufferInterface *model, const SSystem::SSyncReference &holder);
  void NotifyModelChanged(S3DModelBuffer *model);
  // A pose controller that joins an item with a model hears of the model at once: files name the
  // model before the controllers.
  void NotifyControllerAttached(C::Controller *controller, void *argument) override;

  S3DModelBuffer &GetEmbeddedModel() { return model_; }
  const SSystem::SString &GetModelID() const { return modelID_; }
  int32_t GetMarkerCollisionKind() const { return markerKind_; }
  bool IsDynamicCollision() const { return dynamicCollision_; }
  C::PoseValue GetPose() const { return pose_.Get(); }
  BSLObject *GetVariantDrawTarget() const;

  // The item part.
  void UpdateInScene(S3DScene *scene, double elapsed) override;
  void OnRenderPhase(S3DScene *scene, int32_t phase) override;
  void Draw(S3DScene *scene, S3DRenderContextInterface *context, uint64_t drawFlags) override;
  // Only stores the model: visibility is the "visible" parameter's, the owner link
  // AttachModelRef's.
  void SetModel(S3DVertexBufferInterface *model) override;
  // Options bit 0 rebuilds the collision also without a collision model, for the markers.
  void SetCollisionModel(S3DVertexBufferInterface *model, uint32_t options) override;
  void ResetModelPose(S3DModelBuffer *model) override;
  // The item's own pose, then its pose controllers in order, then the animators.
  void ApplyAnimators(S3DModelBuffer *model) override;

  // The serializer part.
  bool IsVisible() override { return visible_; }
  void SetVisible(bool visible) override;
  C::Vector3 GetVectorValue(int64_t index) override;
  double GetRealValue(int64_t index) override;
  int32_t GetIntegerValue(int64_t index) override;
  bool GetBooleanValue(int64_t index) override;
  const wchar_t *GetStringValue(int64_t index) override;
  C::PoseValue GetPoseValue(int64_t index) override;
  void SetVectorValue(int64_t index, const C::Vector3 &value) override;
  void SetRealValue(int64_t index, double value) override;
  void SetIntegerValue(int64_t index, int32_t value) override;
  void SetBooleanValue(int64_t index, bool value) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  void SetPoseValue(int64_t index, const C::PoseValue &value) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;
  const wchar_t *GetParameterCategoryName(uint32_t category) override;
  bool IsParameterActive(int64_t index) override;
  S3DModelPose *GetPoseAs(const wchar_t *name) override;
  bool GetPoseIdentityOf(SSystem::SString &text, const S3DModelPose *pose) override;
  S3DModelBuffer *GetModelData() override { return &model_; }
  S3DCollision *GetItemCollision() override;
  S3DModelPoseLibrary *GetPoseLibrary() override;
  void ProgressFrame(int32_t mode, double position) override;
  uint32_t CollectSequenceFlags(int32_t frame, uint32_t mask) override;
  const wchar_t *GetScriptClassName() const override { return L"RuxalTez4.SceneDynamicModel"; }

  // The library the model's poses come from: the shared resource's once one is attached.
  S3DModelPoseLibrary *ModelPoseLibrary();

  uint32_t GetItemFlags() override { return S3DScene::Item::GetItemFlags(); }
  void SetItemFlags(uint32_t flags) override { S3DScene::Item::SetItemFlags(flags); }
  using ItemCommonSerializer::GetGlobalTransformation;
  using S3DScene::Item::GetGlobalTransformation;
  using ItemCommonSerializer::GetViewTransformation;
  using S3DScene::Item::GetViewTransformation;
  using ItemCommonSerializer::GetGlobalColorEffect;
  using S3DScene::Item::GetGlobalColorEffect;
  using ItemCommonSerializer::FindParameter;
  using ItemCommonSerializer::GetScene;

 protected:
  S3DModelPose *GetOwnerPoseAs(const wchar_t *name) override;
  const wchar_t *GetOwnerPoseIdentityOf(const S3DModelPose *pose) override;

 private:
  void Construct();
  // The resource of the id among the composer's assets: false without composer.
  bool FindModelResource(const SSystem::SString &id, S3DModelBuffer *&found);
  void ResolveModel();
  void ResolveCollision();
  // False when the id names no item (or there is no composition to look in).
  bool ResolveVariantTarget();
  void SetMarkerCollision(const wchar_t *text);
  void ApplyRenderBit();
  void DrawAsVariant(S3DScene *scene);
  // A multi-model target that culls leaves out a variant outside its view.
  bool IsCulledByTarget(S3DScene *scene, BSLObject *target, const double position[3]);

  S3DModelBuffer model_;
  SSystem::SString modelID_;
  SSystem::SString collisionID_;
  int32_t markerKind_ = -1;
  bool dynamicCollision_ = false;
  S3DHeldPoseValue pose_;
  SSystem::SString poseText_;
  SSystem::SString variantTargetID_;
  SSystem::SSyncReference variantTarget_;
  bool visible_ = true;
  // The shared resources in use, held so that a replaced asset stays alive meanwhile.
  SSystem::SSyncReference modelHold_;
  SSystem::SSyncReference collisionHold_;
};

}  // namespace MovenaGL
