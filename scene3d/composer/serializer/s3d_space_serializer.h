// A space of the scene that is also its element of the scene file: the common parameters, the
// layered drawing settings, and the child spaces and items nested in its "children".
#pragma once

#include <cstdint>
#include <vector>

#include "scene3d/composer/serializer/s3d_common_serializer.h"
#include "scene3d/scene/graph/s3d_scene_space.h"

namespace MovenaGL {

class S3DSceneComposer::SpaceSerializer : public S3DScene::Space, public S3DSceneComposer::CommonSerializer {
  BSL_DECLARE_RUNTIME_CLASS(SpaceSerializer)

 public:
  enum SpaceIndex : int64_t {
    indexSpaceIgnore = 17,
    indexLayeredSpace = 18,
    indexLayeredPriority = 19,
    indexLayeredParam = 20,
    indexLayeredReflMap = 21,
    indexLayeredRefrMap = 22,
    indexLayeredField = 23,
    indexLayeredEffectItem = 29,
  };
  // Bits of the space's flags word.
  static constexpr uint32_t kHiddenBit = 0x800;
  static constexpr uint32_t kIgnoredBit = 0x1000;
  // "layered_space" is this render class.
  static constexpr int32_t kLayeredSpaceClass = 15;

  // The 13 space parameters, chained before the common table: indices 17-29.
  static const ParameterDescriptorTable kSpaceTable;

  SpaceSerializer();
  // For the spaces built on this one, with their own tag and table chained to kSpaceTable.
  SpaceSerializer(const wchar_t *tagName, const ParameterDescriptorTable *table);
  ~SpaceSerializer() override;

  // Detaches every item and child space, then destroys the owned children.
  virtual void RemoveAllChildren();

  // The nearest composition this space lies in (itself included), as its space; null outside
  // one.
  SpaceSerializer *GetCompositionSpace();
  // Compositions answer true.
  virtual bool IsCompositionRoot() const { return false; }
  // Adds a new child of `parent` to the tree this space roots: a plain space keeps it in the
  // parent's owned list under its id, a composition indexes an id (it overrides this), then
  // the child is attached to the parent as child space or item. The tree owns it from here.
  virtual void AddChildObject(SpaceSerializer *parent, ItemSerializer *object, const wchar_t *id);

  // The children without id, owned by this space.
  uint64_t GetOwnedChildCount() const { return owned_.size(); }
  ItemSerializer *GetOwnedChildAt(uint64_t index) const { return index < owned_.size() ? owned_[index] : nullptr; }
  void AppendOwnedChild(ItemSerializer *object);
  // Takes the object out of the owned list without destroying it; false when absent.
  bool ReleaseOwnedChild(ItemSerializer *object);

  // Also the serializer's: the scene of the composition, or the scene the space hangs in.
  S3DScene *GetScene() override;
  Composition *GetComposition() override;
  // The composition's composer; compositions answer their own.
  S3DSceneComposer *GetComposer() override;
  ItemSerializer *GetParentSpaceItem() override;
  void GetItemLinkTransformation(Matrix3 &m, Vector3 &v) override;
  void GetGlobalTransformation(Matrix3 &m, Vector3 &v) override;
  uint32_t GetGlobalColorEffect(S3DSceneColorPair &pair) override;
  uint64_t GetChildItemCount() override;
  ItemSerializer *GetChildItemAt(int64_t index) override;
  void SetID(const wchar_t *id) override;

  // Reads "children"; every other unknown element fails the read and is not kept.
  uint32_t KeepUnknownElement(S3DSceneComposer *composer, void *x, void *y,
                              const SSystem::SXMLDocument &element) override;
  // Whether child ids beginning with "@" are skipped while reading.
  virtual bool SkipsReservedChildIDs() const { return false; }
  // The item element followed by "children": child spaces, then items. A child's failure is
  // the result; its element is left out.
  uint32_t WriteXML(void *x, SSystem::SXMLDocument &element, bool withSequence) override;
  // The owned children's tracks, then the space's own; an ignored space stays so while its
  // "space_ignore" track holds.
  virtual void ApplySpaceSequencers(int32_t mode, double position);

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

  const S3DScene::SpaceInfo *GetColorEffect() const override { return this; }
  S3DScene::SpaceInfo *GetColorEffect() override { return this; }
  bool IsVisible() override { return (ownFlags_ & kHiddenBit) == 0; }
  void SetVisible(bool visible) override;
  uint32_t GetItemFlags() override { return ownFlags_; }
  void SetItemFlags(uint32_t flags) override { ownFlags_ = flags; }
  void CommitTransformation() override;
  virtual bool IsIgnored() const { return (ownFlags_ & kIgnoredBit) != 0; }
  virtual void SetIgnored(bool ignored);

  uint32_t CollectSequenceFlags(int32_t frame, uint32_t mask) override;
  int32_t InitializeControllers(void *x, void *y, void *z) override;
  void FinishControllers(void *x, void *y) override;
  void ExtendNotifyControllers(const wchar_t *text, void *x, void *y, void *z) override;
  void AttachSecondaryView(S3DScene *scene, uint64_t key, MGLSecondaryViewProducer *producer) override;
  void DetachSecondaryView(S3DScene *scene, MGLSecondaryViewProducer *producer) override;
  void ProgressFrame(int32_t mode, double position) override;
  // The scene's update of the space, then its controllers' frame hooks.
  void Update(S3DScene *scene, uint32_t elapsed) override;
  void PrepareFrameControllers(S3DScene *scene, double elapsedMs) override;

  // Both bases name these.
  using CommonSerializer::GetGlobalColorEffect;
  using S3DScene::Space::GetGlobalColorEffect;
  using CommonSerializer::GetViewTransformation;
  using S3DScene::Space::GetViewTransformation;
  // The parameter's index; the local shader's values stay reachable through the space.
  using CommonSerializer::FindParameter;
  // Not overridden: the space's pass reaches the controllers through its listener, the
  // serializer's part of the same name.
  using S3DScene::Space::OnRenderPhase;

  const wchar_t *GetScriptClassName() const override { return L"RuxalTez4.SceneSpace"; }

 private:
  // Destroys the owned children, each detached from this space first.
  void DestroyOwnedChildren();

  std::vector<ItemSerializer *> owned_;  // owned, never null
};

}  // namespace MovenaGL
