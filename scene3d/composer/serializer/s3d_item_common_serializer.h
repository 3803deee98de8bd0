// The common parameters mapped onto the fields of a scene item, and the two that only items
// have: the render class and the render priority.
#pragma once

#include <cstdint>

#include "scene3d/composer/serializer/s3d_common_serializer.h"

namespace MovenaGL {

class S3DSceneComposer::ItemCommonSerializer : public S3DSceneComposer::CommonSerializer {
  BSL_DECLARE_RUNTIME_CLASS(ItemCommonSerializer)

 public:
  enum ItemIndex : int64_t { indexItemClass = 17, indexRenderPriority = 18 };
  static constexpr int32_t kRenderClassCount = 22;

  // "item_class" and "render_priority", chained before the common table: indices 17-18.
  static const ParameterDescriptorTable kItemTable;
  // The name of a render class number, null out of range.
  static const wchar_t *GetRenderClassName(int32_t renderClass);

  ItemCommonSerializer(const wchar_t *tagName, const ParameterDescriptorTable *table, S3DScene::Item *item);

  S3DScene::Item *GetDescribedItem() const { return item_; }

  const S3DScene::SpaceInfo *GetColorEffect() const override;
  S3DScene::SpaceInfo *GetColorEffect() override;
  bool IsVisible() override;
  void SetVisible(bool visible) override;
  uint32_t GetItemFlags() override;
  void SetItemFlags(uint32_t flags) override;

  int32_t GetIntegerValue(int64_t index) override;
  const wchar_t *GetStringValue(int64_t index) override;
  void SetIntegerValue(int64_t index, int32_t value) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;
  bool IsParameterActive(int64_t index) override;
  const wchar_t *GetParameterCategoryName(uint32_t category) override;

  // Runs the controllers' frame hooks, then lets the item take part in the render classes
  // they ask for.
  void PrepareFrameControllers(S3DScene *scene, double elapsedMs) override;
  void ProgressFrame(int32_t mode, double position) override;
  // The serializer of the parent space, when that space is a serializer.
  ItemSerializer *GetParentSpaceItem() override;
  // The parent space's composition and composer, and the composition's scene.
  Composition *GetComposition() override;
  S3DSceneComposer *GetComposer() override;
  S3DScene *GetScene() override;
  void GetItemLinkTransformation(Matrix3 &m, Vector3 &v) override;
  void GetGlobalTransformation(Matrix3 &m, Vector3 &v) override;
  uint32_t GetGlobalColorEffect(S3DSceneColorPair &pair) override;

 private:
  // The controllers' render-class bits join the item's when they ask for render hooks.
  void AddControllerRenderClasses();

  S3DScene::Item *item_;
};

}  // namespace MovenaGL
