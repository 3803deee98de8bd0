// The base of the screen-effect items: an item that draws nothing itself and, each frame it is
// visible, puts its effector into one of the scene's two lists or into its parent space's
// list, ordered by the effector's layer.
#pragma once

#include <cstdint>

#include "scene3d/composer/serializer/s3d_item_basic_serializer.h"
#include "scene3d/scene/effectors/s3d_scene_effector.h"
#include "system/object/s_reference.h"

namespace MovenaGL {

class S3DCommonEffectorItemSerializer : public S3DSceneComposer::ItemBasicSerializer {
  BSL_DECLARE_RUNTIME_CLASS(S3DCommonEffectorItemSerializer)

 public:
  using ParameterDescriptor = S3DSceneComposer::ParameterDescriptor;
  using ParameterDescriptorTable = S3DSceneComposer::ParameterDescriptorTable;
  using Vector3 = S3DSceneComposer::Vector3;

  enum Placement : int32_t { placeAbove = 0, placeBelow = 1, placeLocalSpace = 2 };
  enum Index : int64_t { indexEffectorClass = 19, indexEffectorPriority = 20, indexFirstOwn = 21 };
  // The render class every effect item starts in: "prerender", where it registers.
  static constexpr int32_t kRegistrationPhase = 2;

  // "effector_class" and "effector_priority", chained after the item table: indices 19-20.
  static const ParameterDescriptorTable kEffectorTable;
  // The placement's name, null for another value.
  static const wchar_t *GetPlacementName(int32_t placement);

  // The effector is the concrete class's own base, not yet built here: the class sets its layer.
  S3DCommonEffectorItemSerializer(const wchar_t *tagName, const ParameterDescriptorTable *table,
                                  S3DScene::Effector *effector, int32_t placement);
  ~S3DCommonEffectorItemSerializer() override;

  bool IsParameterActive(int64_t index) override;
  int32_t GetIntegerValue(int64_t index) override;
  void SetIntegerValue(int64_t index, int32_t value) override;
  const wchar_t *GetStringValue(int64_t index) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;

  // The controllers' pass, then, in the registration phase, the effector's registration.
  void OnRenderPhase(S3DScene *scene, int32_t phase) override;

  S3DScene::Effector *GetEffector() const { return effector_; }
  int32_t GetPlacement() const { return placement_; }

 protected:
  // Puts the effector where the placement says when the item is visible.
  void RegisterEffector(S3DScene *scene);

 private:
  // Where the effector went this frame: a list of an entry that outlives the item would be
  // left pointing at freed memory.
  void WithdrawEffector();

  S3DScene::Effector *effector_;
  int32_t placement_;
  SSystem::SSyncReference registeredScene_;
  SSystem::SSyncReference registeredSpace_;
};

}  // namespace MovenaGL
