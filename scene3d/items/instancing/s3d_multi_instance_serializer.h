// An item that owns instances but draws nothing itself: each frame it moves its instances into
// the space of its drawing target, an instancing item, and hands them to it.
#pragma once

#include <cstdint>
#include <vector>

#include "scene3d/composer/particles/s3d_particle_serializer.h"
#include "scene3d/composer/serializer/s3d_item_basic_serializer.h"
#include "scene3d/items/instancing/s3d_instancing_interfaces.h"
#include "scene3d/items/instancing/s3d_item_instancing_serializer.h"
#include "system/object/s_reference.h"
#include "system/string/s_string.h"

namespace MovenaGL {

class S3DMultiInstanceSerializer : public S3DSceneComposer::ItemBasicSerializer, public S3DInstancingItemInterface {
  BSL_DECLARE_RUNTIME_CLASS(S3DMultiInstanceSerializer)

 public:
  enum Index : int64_t {
    indexInstancingTarget = 19,
    indexInstancing,
    indexInstanceRotate,
    indexInstanceZoom,
  };
  static const S3DSceneComposer::ParameterDescriptorTable kMultiInstanceTable;

  S3DMultiInstanceSerializer();
  ~S3DMultiInstanceSerializer() override;

  bool IsParameterActive(int64_t index) override;
  const wchar_t *GetParameterCategoryName(uint32_t category) override;
  S3DSceneComposer::Matrix3 GetMatrixValue(int64_t index) override;
  void SetMatrixValue(int64_t index, const S3DSceneComposer::Matrix3 &value) override;
  S3DSceneComposer::Vector3 GetVectorValue(int64_t index) override;
  void SetVectorValue(int64_t index, const S3DSceneComposer::Vector3 &value) override;
  const wchar_t *GetStringValue(int64_t index) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  uint32_t GetValue(void *buffer, uint32_t size, int64_t index) override;
  uint32_t SetValue(int64_t index, const void *buffer, uint32_t size) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;
  void ProgressFrame(int32_t mode, double position) override;
  uint32_t CollectSequenceFlags(int32_t frame, uint32_t mask) override;

  void UpdateInScene(S3DScene *scene, double elapsed) override;
  void OnRenderPhase(S3DScene *scene, int32_t phase) override;

  S3DItemInstancingSerializer *GetInstancingRecord() override { return &instancing_; }

  // The item's own answer, else its target's; a chain of multi-instance targets is followed
  // until it comes back to an item already asked.
  S3DSceneComposer::Controller *FindControllerByID(const wchar_t *className) override;
  Calmeth::CMObject *FindControllerObjectByID(const wchar_t *className) override;
  // What the target draws and collides with: the item has neither of its own.
  S3DModelBuffer *GetModelData() override;
  S3DCollision *GetItemCollision() override;
  S3DSceneComposer::ItemSerializer *GetTarget() const;
  // This frame's instances moved into the target's space, as last pushed.
  uint32_t GetTargetCount() const { return targetMatrices_.count; }
  const S3DInstanceMatrix *GetTargetMatrices() const { return targetMatrices_.items; }
  const Color3D *GetTargetColours() const { return targetColours_.items; }
  // The particle form last handed to a particle-rendering target: positions (x, y, z, 0),
  // 3x3 parts (rows of four), directions with roll angle, sizes.
  const std::vector<float> &GetParticlePositions() const { return particlePositions_; }
  const std::vector<float> &GetParticleParts() const { return particleParts_; }
  const std::vector<float> &GetParticleDirections() const { return particleDirections_; }
  const std::vector<float> &GetParticleSizes() const { return particleSizes_; }

  // The colour pair an instance takes through the item's colour effect.
  static Color3D CombineColour(const S3DSceneColorPair &effect, const Color3D &instance);

 private:
  // False when the path is set but nothing was found.
  bool ResolveTarget();
  void CollectFrameInstances();
  void BuildSourceList();
  void PushToTarget();
  // Target colours from the source list and the item's colour effect; false when they do not fit.
  bool CombineTargetColours();
  void PushParticles(S3DParticleSerializer::RenderTarget &target);
  // The target's answer to ask, or the empty answer without a target, when the target is this
  // item or when this item is already being asked further up the chain.
  template <class Answer, class Ask>
  Answer AskTarget(Ask ask);

  SSystem::SString targetPath_;
  SSystem::SSyncReference target_;
  SSystem::SArray<S3DInstanceMatrix> sourceMatrices_;
  SSystem::SArray<Color3D> sourceColours_;
  SSystem::SArray<S3DInstanceMatrix> targetMatrices_;
  SSystem::SArray<Color3D> targetColours_;
  std::vector<float> particleParts_;
  std::vector<float> particlePositions_;
  std::vector<float> particleDirections_;
  std::vector<float> particleSizes_;
  std::vector<S3DParticleSerializer::ParticleInstance> particleIndex_;
  S3DItemInstancingSerializer instancing_;
};

}  // namespace MovenaGL
