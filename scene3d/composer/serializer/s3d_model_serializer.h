// The model item of a composition: the model to draw and the model to collide with, both named
// by asset id and found among the composer's assets, and the pose names its tracks use.
#pragma once

#include <cstdint>

#include "scene3d/composer/serializer/s3d_item_common_serializer.h"
#include "scene3d/scene/items/s3d_model_item.h"
#include "system/object/s_reference.h"
#include "system/string/s_string.h"

namespace MovenaGL {

class S3DSceneComposer::ModelSerializer : public S3DScene::ModelItem, public S3DSceneComposer::ItemCommonSerializer {
  BSL_DECLARE_RUNTIME_CLASS(ModelSerializer)

 public:
  enum ModelIndex : int64_t { indexModel = 19, indexColliderModel = 20, indexColliderFlag = 21 };

  static const ParameterDescriptorTable kModelTable;

  ModelSerializer();
  ~ModelSerializer() override;

  void UpdateInScene(S3DScene *scene, double elapsed) override;
  // Only stores the model: visibility is the "visible" parameter's.
  void SetModel(S3DVertexBufferInterface *model) override;

  bool IsParameterActive(int64_t index) override;
  S3DModelPose *GetPoseAs(const wchar_t *name) override;
  bool GetPoseIdentityOf(SSystem::SString &text, const S3DModelPose *pose) override;
  S3DModelBuffer *GetModelData() override { return modelData_; }
  S3DCollision *GetItemCollision() override;
  int32_t GetIntegerValue(int64_t index) override;
  const wchar_t *GetStringValue(int64_t index) override;
  void SetIntegerValue(int64_t index, int32_t value) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;
  S3DModelPoseLibrary *GetPoseLibrary() override;
  // With bit 0 of the mask, both ids are looked up again first, so that changed assets reach
  // the item.
  uint32_t CollectSequenceFlags(int32_t frame, uint32_t mask) override;

  uint32_t GetItemFlags() override { return S3DScene::Item::GetItemFlags(); }
  void SetItemFlags(uint32_t flags) override { S3DScene::Item::SetItemFlags(flags); }
  using ItemCommonSerializer::GetGlobalTransformation;
  using S3DScene::Item::GetGlobalTransformation;
  using ItemCommonSerializer::GetViewTransformation;
  using S3DScene::Item::GetViewTransformation;
  using ItemCommonSerializer::GetGlobalColorEffect;
  using S3DScene::Item::GetGlobalColorEffect;
  using ItemCommonSerializer::OnRenderPhase;
  using ItemCommonSerializer::FindParameter;

  const wchar_t *GetScriptClassName() const override { return L"RuxalTez4.SceneCommon"; }

 protected:
  S3DModelPose *GetOwnerPoseAs(const wchar_t *name) override;
  const wchar_t *GetOwnerPoseIdentityOf(const S3DModelPose *pose) override;

 private:
  // Looks the id up in the composer's assets: false without a composer. The asset's smart
  // object is held while the item uses it, so a replaced or cleared asset stays alive.
  bool ResolveModel(const SSystem::SString &id, SSystem::SSyncReference &hold, S3DModelBuffer *&found);
  void ApplyModel();
  void ApplyColliderModel();
  S3DModelPoseLibrary *ModelPoseLibrary() const;

  SSystem::SString modelID_;
  SSystem::SString colliderID_;
  S3DModelBuffer *modelData_ = nullptr;
  S3DModelBuffer *colliderData_ = nullptr;
  SSystem::SSyncReference modelHold_;
  SSystem::SSyncReference colliderHold_;
};

}  // namespace MovenaGL
