// A plain scene item joined with its serializer: the base of most item types of a composition.
#pragma once

#include <cstdint>

#include "scene3d/composer/serializer/s3d_item_common_serializer.h"
#include "scene3d/scene/graph/s3d_scene_item.h"

namespace MovenaGL {

class S3DSceneComposer::ItemBasicSerializer : public S3DScene::Item,
                                              public S3DSceneComposer::ItemCommonSerializer {
  BSL_DECLARE_RUNTIME_CLASS(ItemBasicSerializer)

 public:
  ItemBasicSerializer(const wchar_t *tagName, const ParameterDescriptorTable *table);
  ~ItemBasicSerializer() override;

  // The scene's update of the item runs the controllers' frame pass.
  void UpdateInScene(S3DScene *scene, double elapsed) override;

  // Both bases name these; the item's fields answer.
  uint32_t GetItemFlags() override { return S3DScene::Item::GetItemFlags(); }
  void SetItemFlags(uint32_t flags) override { S3DScene::Item::SetItemFlags(flags); }
  using ItemCommonSerializer::GetGlobalTransformation;
  using S3DScene::Item::GetGlobalTransformation;
  using ItemCommonSerializer::GetViewTransformation;
  using S3DScene::Item::GetViewTransformation;
  using ItemCommonSerializer::GetGlobalColorEffect;
  using S3DScene::Item::GetGlobalColorEffect;
  using ItemCommonSerializer::OnRenderPhase;

  const wchar_t *GetScriptClassName() const override { return L"RuxalTez4.SceneCommon"; }
};

}  // namespace MovenaGL
